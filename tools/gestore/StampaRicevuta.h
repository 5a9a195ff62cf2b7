#pragma once

#include <QString>
#include <QStringList>

class QPrinter;
class QWidget;

namespace zt {

// A receipt's lines on paper: the first as a heading, the others below it.
void stampaRicevuta(const QStringList& righe, QPrinter& stampante);
// The same as a PDF file; false when it could not be written.
bool ricevutaPdf(const QStringList& righe, const QString& file);
// Asks the operator for a desk printer (or a PDF file, the print dialog's own choice) and prints.
void chiediEStampaRicevuta(const QStringList& righe, QWidget* genitore);

} // namespace zt
