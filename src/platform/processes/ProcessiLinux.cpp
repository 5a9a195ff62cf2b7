#include "platform/processes/ProcessiLinux.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zt {

namespace {

// Sweeps of SIGKILL after the grace: a process may start another between a look at /proc and
// the signal, so the session is looked at again until nothing of it is left.
constexpr int kPassateFinali = 10;

QString nomeFile(const QString& percorso) {
    return percorso.mid(percorso.lastIndexOf(QLatin1Char('/')) + 1);
}

// The session id of a process from /proc/<pid>/stat, or -1 when it is gone or a zombie. Fields
// after the command name, which may hold blanks and brackets, start after its last ')'.
pid_t sessioneDi(const QString& pid) {
    QFile f(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray riga = f.readAll();
    const auto chiusa = riga.lastIndexOf(')');
    if (chiusa < 0)
        return -1;
    const QList<QByteArray> campi = riga.mid(chiusa + 2).split(' ');
    if (campi.size() < 4 || campi[0] == "Z" || campi[0] == "X")
        return -1;
    return static_cast<pid_t>(campi[3].toInt());
}

void scrivi(int fd, int valore) {
    while (::write(fd, &valore, sizeof valore) < 0 && errno == EINTR) {
    }
}

} // namespace

bool ProcessiLinux::avvia(const QString& percorso) {
    // Everything the child needs is made before fork(): after it only async-signal-safe calls.
    const QByteArray programma = QFile::encodeName(percorso);
    const QByteArray aiuto = QFile::encodeName(m_avvioClienti);
    char* const diretto[] = {const_cast<char*>(programma.constData()), nullptr};
    char* const tramiteAiuto[] = {const_cast<char*>(aiuto.constData()),
                                  const_cast<char*>(programma.constData()), nullptr};
    char* const* argomenti = aiuto.isEmpty() ? diretto : tramiteAiuto;
    int esito[2];
    if (::pipe2(esito, O_CLOEXEC) != 0)
        return false;
    // The first child opens the session and leaves, so the program is nobody's child here and
    // the session id stays reserved by the kernel while any process of it lives.
    const pid_t sessione = ::fork();
    if (sessione < 0) {
        ::close(esito[0]);
        ::close(esito[1]);
        return false;
    }
    if (sessione == 0) {
        ::close(esito[0]);
        ::setsid();
        const pid_t programmaPid = ::fork();
        if (programmaPid == 0) {
            sigset_t nessuno;
            ::sigemptyset(&nessuno);
            ::sigprocmask(SIG_SETMASK, &nessuno, nullptr);
            ::signal(SIGPIPE, SIG_DFL);
            ::execv(argomenti[0], argomenti);
            scrivi(esito[1], errno);
            ::_exit(127);
        }
        if (programmaPid < 0)
            scrivi(esito[1], errno);
        ::_exit(0);
    }
    ::close(esito[1]);
    int errore = 0;
    ssize_t letti = 0;
    do {
        letti = ::read(esito[0], &errore, sizeof errore);
    } while (letti < 0 && errno == EINTR);
    ::close(esito[0]);
    while (::waitpid(sessione, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (letti != 0)
        return false;
    m_avviati.push_back({nomeFile(percorso), sessione});
    return true;
}

std::vector<pid_t> ProcessiLinux::membri(pid_t sessione) {
    std::vector<pid_t> out;
    const uid_t utente = ::getuid();
    const pid_t io = ::getpid();
    const QStringList voci =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& voce : voci) {
        bool numero = false;
        const pid_t pid = voce.toInt(&numero);
        if (!numero || pid == io)
            continue;
        struct stat st {};
        const QByteArray cartella = QFile::encodeName(QStringLiteral("/proc/") + voce);
        if (::stat(cartella.constData(), &st) != 0 || st.st_uid != utente)
            continue;
        if (sessioneDi(voce) == sessione)
            out.push_back(pid);
    }
    return out;
}

std::optional<bool> ProcessiLinux::termina(const QString& nome) {
    std::vector<pid_t> sessioni;
    std::erase_if(m_avviati, [&](const Avviato& a) {
        if (a.nome.compare(nome, Qt::CaseInsensitive) != 0)
            return false;
        sessioni.push_back(a.sessione);
        return true;
    });
    std::optional<bool> esito;
    if (!m_avvioClienti.isEmpty() && !sessioni.empty())
        esito = QProcess::execute(m_avvioClienti, {}) == 0; // quick: one kill(-1)
    for (const pid_t sessione : sessioni)
        for (const pid_t pid : membri(sessione))
            esito = ::kill(pid, SIGTERM) == 0;
    if (esito)
        QTimer::singleShot(m_graziaMs, [sessioni] {
            for (int passata = 0; passata < kPassateFinali; ++passata) {
                bool rimasti = false;
                for (const pid_t sessione : sessioni)
                    for (const pid_t pid : membri(sessione))
                        rimasti = ::kill(pid, SIGKILL) == 0 || rimasti;
                if (!rimasti)
                    break;
            }
        });
    return esito;
}

std::optional<bool> ProcessiLinux::ripulisci() {
    if (m_avvioClienti.isEmpty())
        return std::nullopt;
    // Waits for the helper: the next customer must not find what this one left.
    return QProcess::execute(m_avvioClienti, {}) == 0;
}

} // namespace zt
