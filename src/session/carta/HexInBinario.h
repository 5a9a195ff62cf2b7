#pragma once

#include <QByteArray>
#include <QString>

namespace zt {

// Bytes from hexadecimal text: characters that are not hex digits are skipped, digits are taken
// in pairs from the left, and a last single digit becomes one byte of that digit's value.
QByteArray HexInBinario(const QString& testo);

} // namespace zt
