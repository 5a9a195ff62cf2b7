/*
 * Gives tests their files, a loopback address and a way to run a check without root's rights.
 * Errors come back differently: scriviFile throws, while the others return an empty value or
 * false, so leggiFile does not tell a missing file from an empty one.
 */
#include "support/Supporto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <ftw.h>
#include <grp.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace zt::test {

void scriviFile(const QString& percorso, const QByteArray& contenuto) {
    QDir().mkpath(QFileInfo(percorso).absolutePath());
    QFile f(percorso);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(contenuto) != contenuto.size())
        throw std::runtime_error("cannot write test file " + percorso.toStdString());
}

QByteArray leggiFile(const QString& percorso) {
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString installazioneStandard() {
    return QStringLiteral(ZT_DIST_DIR "/installazione.ini");
}

QString loopbackLibero(const std::function<bool(const QString& indirizzo)>& ascolta) {
    auto* caso = QRandomGenerator::global();
    for (int i = 0; i < 100; ++i) {
        const QString prova = QStringLiteral("127.%1.%2.%3")
                                  .arg(caso->bounded(1, 255))
                                  .arg(caso->bounded(0, 256))
                                  .arg(caso->bounded(1, 255));
        if (ascolta(prova))
            return prova;
    }
    return {};
}

} // namespace zt::test

namespace zt::test {

bool comeUtenteComune(const QString& cartella, const std::function<bool()>& prova) {
    if (::geteuid() != 0)
        return prova();
    const passwd* nessuno = ::getpwnam("nobody");
    if (!nessuno)
        return false;
    // Only the exit status comes back from the child: variables that `prova` changes there keep
    // their old values in the test.
    const pid_t figlio = ::fork();
    if (figlio < 0)
        return false;
    if (figlio == 0) {
        const QByteArray percorso = QFile::encodeName(cartella);
        // The handover needs root, so it comes before the privileges are dropped. FTW_PHYS and
        // lchown act on symbolic links themselves, so files they point to outside the folder keep
        // their owner.
        const int consegnata = ::nftw(
            percorso.constData(),
            [](const char* p, const struct stat*, int, FTW*) {
                const passwd* n = ::getpwnam("nobody");
                return n ? ::lchown(p, n->pw_uid, n->pw_gid) : -1;
            },
            16, FTW_PHYS);
        // Groups go first and the user last, because after setuid the process may no longer change
        // its groups. The last test refuses an account that would still be root.
        if (consegnata != 0 || ::setgroups(0, nullptr) != 0 || ::setgid(nessuno->pw_gid) != 0 ||
            ::setuid(nessuno->pw_uid) != 0 || ::geteuid() == 0)
            ::_exit(2);
        ::_exit(prova() ? 0 : 1);
    }
    int stato = 0;
    if (::waitpid(figlio, &stato, 0) != figlio)
        return false;
    // Back to root for the test's own cleanup.
    const QByteArray percorso = QFile::encodeName(cartella);
    ::nftw(
        percorso.constData(),
        [](const char* p, const struct stat*, int, FTW*) { return ::lchown(p, 0, 0); }, 16,
        FTW_PHYS);
    // True needs a normal exit with 0; a false `prova` (1), a failed preparation (2) and a death
    // by signal all give false.
    return WIFEXITED(stato) && WEXITSTATUS(stato) == 0;
}

} // namespace zt::test
