#include "platform/processes/ProcessiLinux.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace zt {

namespace {

QString nomeFile(const QString& percorso) {
    return percorso.mid(percorso.lastIndexOf(QLatin1Char('/')) + 1);
}

// Field 22 of /proc/<pid>/stat; 0 when the process is gone. Fields after the command name,
// which may hold blanks and brackets, start after its last ')'.
quint64 tempoAvvio(pid_t pid, bool* zombie = nullptr) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray riga = f.readAll();
    const auto chiusa = riga.lastIndexOf(')');
    if (chiusa < 0)
        return 0;
    const QList<QByteArray> campi = riga.mid(chiusa + 2).split(' ');
    if (campi.size() < 20)
        return 0;
    if (zombie)
        *zombie = campi[0] == "Z" || campi[0] == "X";
    return campi[19].toULongLong();
}

} // namespace

bool ProcessiLinux::avvia(const QString& percorso) {
    if (!m_avvioClienti.isEmpty())
        return QProcess::startDetached(m_avvioClienti, {percorso});
    return QProcess::startDetached(percorso, {});
}

std::vector<ProcessiLinux::Processo> ProcessiLinux::trova(const QString& nome) {
    std::vector<Processo> out;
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
        QString eseguibile = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
        if (eseguibile.endsWith(QLatin1String(" (deleted)")))
            eseguibile.chop(10);
        QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
        QString argv0;
        if (cmd.open(QIODevice::ReadOnly))
            argv0 = QString::fromLocal8Bit(cmd.readAll().split('\0').value(0));
        const auto uguale = [&](const QString& a) {
            return !a.isEmpty() && a.compare(nome, Qt::CaseInsensitive) == 0;
        };
        if (uguale(nomeFile(eseguibile)) || uguale(nomeFile(argv0)) || uguale(argv0)) {
            const quint64 avvio = tempoAvvio(pid);
            if (avvio != 0)
                out.push_back({pid, avvio});
        }
    }
    return out;
}

std::optional<bool> ProcessiLinux::termina(const QString& nome) {
    std::optional<bool> esito;
    if (!m_avvioClienti.isEmpty())
        esito = QProcess::execute(m_avvioClienti, {}) == 0; // quick: a kill(-1) and its end
    std::vector<Processo> inviati;
    for (const Processo& p : trova(nome)) {
        esito = ::kill(p.pid, SIGTERM) == 0;
        if (*esito)
            inviati.push_back(p);
    }
    if (!inviati.empty())
        QTimer::singleShot(m_graziaMs, [inviati] {
            for (const Processo& p : inviati) {
                bool zombie = false;
                if (tempoAvvio(p.pid, &zombie) == p.avvio && !zombie)
                    ::kill(p.pid, SIGKILL);
            }
        });
    return esito;
}

} // namespace zt
