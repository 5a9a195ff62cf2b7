#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace zt {

// Raised when a file cannot be written.
class ErroreScrittura : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes bytes to a file atomically (temporary file, fsync, rename, fsync of the folder), so
// that a crash leaves either the old file or the new one. The file keeps the permissions of the
// one it replaces (a new one gets 0644) unless `modo` is given. Throws ErroreScrittura.
void scriviFileAtomico(const QString& percorso, const QByteArray& contenuto, int modo = -1);

} // namespace zt
