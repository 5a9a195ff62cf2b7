#pragma once

#include "gestore/archivio/Statistiche.h"

#include <QString>

class QPagedPaintDevice;

namespace zt::gestore {

// The period's report for the owner on A4 pages: the totals, a bar chart of every series of
// Statistiche::grafici() and the tables (months, days, workstations, customers).

// Draws on a device whose page is already A4. Throws ErroreDati when the device cannot be
// painted on.
void disegnaRapporto(QPagedPaintDevice& dispositivo, const ReportStatistiche& report,
                     const QString& negozio);
// Writes the PDF atomically; throws ErroreDati in Italian.
void salvaPdfRapporto(const QString& percorso, const ReportStatistiche& report,
                      const QString& negozio);

// Figures as the report writes them: euro "1.234,56", hours "h:mm:ss".
QString euroRapporto(double importo);

} // namespace zt::gestore
