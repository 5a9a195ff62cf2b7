#pragma once

#include <QString>
#include <QStringList>

namespace zt::gestore {

// CSV as Italian spreadsheets open it: fields separated by ";", lines ended by CR LF, UTF-8.
// A field is quoted when it holds a separator, a quote or a line break (quotes doubled); a
// field starting with = + - @ (or a tab or CR) gets a leading apostrophe, so that a
// spreadsheet shows it as text and never runs it as a formula.
QString campoCsv(const QString& campo);
QString rigaCsv(const QStringList& campi);

// Writes the text to the file atomically (a temporary file renamed over it), UTF-8 with a byte
// order mark so that spreadsheets read the accents. Throws ErroreDati in Italian.
void salvaCsv(const QString& percorso, const QString& testo);

} // namespace zt::gestore
