#pragma once

#include <QByteArray>
#include <QString>

namespace zt::test {

// Writes bytes to a file, creating folders; fails the test on error.
void scriviFile(const QString& percorso, const QByteArray& contenuto);
QByteArray leggiFile(const QString& percorso);
// The shipped installation settings file.
QString installazioneStandard();

} // namespace zt::test
