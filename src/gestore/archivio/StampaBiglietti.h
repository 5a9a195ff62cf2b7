#pragma once

#include "archive/Biglietti.h"

#include <QList>
#include <QString>

class QPagedPaintDevice;

namespace zt::gestore {

// The printed tickets of a batch: A4 pages of ticketsPerPagina tickets (two columns), each with
// the shop's name, login, password, value and validity. The same drawing goes to a PDF file and
// to a printer of the desk (both are paged paint devices).
inline constexpr int bigliettiPerPagina = 10;

// Draws on a device whose page is already A4 (QPdfWriter, QPrinter). Throws ErroreDati when
// the device cannot be painted on.
void disegnaBiglietti(QPagedPaintDevice& dispositivo, const QList<RigaBiglietto>& biglietti,
                      const QString& negozio);
// Writes the PDF atomically; throws ErroreDati in Italian.
void salvaPdfBiglietti(const QString& percorso, const QList<RigaBiglietto>& biglietti,
                       const QString& negozio);

} // namespace zt::gestore
