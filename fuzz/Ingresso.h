#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// What every fuzzer gets: the input as bytes and as text (invalid UTF-8 becomes U+FFFD, as a
// file read by the program would).
namespace zt::fuzz {

inline QByteArray byte(const uint8_t* dati, size_t n) {
    return QByteArray(reinterpret_cast<const char*>(dati), static_cast<qsizetype>(n));
}

inline QString testo(const uint8_t* dati, size_t n) {
    return QString::fromUtf8(byte(dati, n));
}

// Stops the program the way libFuzzer records as a finding.
[[noreturn]] inline void violazione(const char* cosa) {
    fprintf(stderr, "invariante violata: %s\n", cosa);
    abort();
}

} // namespace zt::fuzz
