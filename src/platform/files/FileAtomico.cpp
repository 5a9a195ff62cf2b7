/*
 * Replaces a file by filling a temporary one, syncing it and renaming it over the target. A failed
 * write, sync or rename deletes the temporary and throws, leaving the target as it was.
 */
#include "platform/files/FileAtomico.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zt {
namespace {

// Takes the reason from errno, so callers must restore it after any cleanup call.
[[noreturn]] void errore(const QString& percorso, const char* cosa) {
    throw ErroreScrittura(QStringLiteral("Impossibile scrivere il file %1 (%2: %3)")
                              .arg(QDir::toNativeSeparators(percorso), QString::fromUtf8(cosa),
                                   QString::fromLocal8Bit(std::strerror(errno)))
                              .toStdString());
}

} // namespace

void scriviFileAtomico(const QString& percorso, const QByteArray& contenuto, int modo) {
    const QFileInfo info(percorso);
    const QByteArray finale = QFile::encodeName(info.absoluteFilePath());
    const QByteArray cartella = QFile::encodeName(info.absolutePath());
    // Sits in the target's folder because rename cannot cross file systems.
    QByteArray temp = finale + ".tmpXXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        errore(percorso, "creazione");
    // Keep the permissions of the file being replaced; a new file gets the usual 0644. The
    // temporary file is 0600 (mkstemp) until then, so a secret is never readable by others.
    struct stat st {};
    // The mask drops the file type from st_mode: 0100640 becomes 0640.
    if (modo >= 0)
        fchmod(fd, static_cast<mode_t>(modo));
    else
        fchmod(fd, ::stat(finale.constData(), &st) == 0 ? (st.st_mode & 07777) : 0644);
    const char* p = contenuto.constData();
    qsizetype resto = contenuto.size();
    while (resto > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(resto));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // close and unlink may overwrite errno before errore reads it.
            const int e = errno;
            ::close(fd);
            ::unlink(temp.constData());
            errno = e;
            errore(percorso, "scrittura");
        }
        // write may accept fewer bytes than asked; the loop continues with the rest.
        p += n;
        resto -= n;
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int e = errno;
        ::unlink(temp.constData());
        errno = e;
        errore(percorso, "sincronizzazione");
    }
    if (::rename(temp.constData(), finale.constData()) != 0) {
        const int e = errno;
        ::unlink(temp.constData());
        errno = e;
        errore(percorso, "rinomina");
    }
    // Makes the rename itself survive a power loss. A failure here is not reported, since the new
    // file is already in place.
    const int dir = ::open(cartella.constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace zt
