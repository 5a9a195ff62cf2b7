#include "DemonePcsc.h"

#include <PCSC/winscard.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <sys/prctl.h>
#include <vector>

namespace zt::test {
namespace {

constexpr int attesaMassimaMs = 60000; // generous: the machine may be loaded

// The vpcd reader as Debian's package configures it (slot 0 on port 35963).
const char* const configurazioneVpcd = "FRIENDLYNAME \"Virtual PCD\"\n"
                                       "DEVICENAME   /dev/null:0x8C7B\n"
                                       "LIBPATH      /usr/lib/pcsc/drivers/serial/libifdvpcd.so\n"
                                       "CHANNELID    0x8C7B\n";

} // namespace

DemonePcsc::~DemonePcsc() {
    ferma();
}

qint64 DemonePcsc::demoneInEsecuzione() {
    QFile file(QStringLiteral("/run/pcscd/pcscd.pid"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const qint64 pid = file.readAll().trimmed().toLongLong();
    if (pid <= 0 || kill(static_cast<pid_t>(pid), 0) != 0)
        return 0;
    QFile stato(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stato.open(QIODevice::ReadOnly) && stato.readAll().contains(") Z "))
        return 0; // a zombie waiting for its parent
    return pid;
}

bool DemonePcsc::lasciatoDaUnTest(qint64 pid) {
    QFile riga(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!riga.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> argomenti = riga.readAll().split('\0');
    const qsizetype i = argomenti.indexOf("--config");
    return i >= 0 && i + 1 < argomenti.size() &&
           QString::fromLocal8Bit(argomenti.at(i + 1)).startsWith(QDir::tempPath());
}

QStringList DemonePcsc::lettoriVisibili(bool* servizio) {
    SCARDCONTEXT contesto = 0;
    const bool attivo =
        SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &contesto) == SCARD_S_SUCCESS;
    if (servizio)
        *servizio = attivo;
    if (!attivo)
        return {};
    QStringList nomi;
    DWORD lunghezza = 0;
    if (SCardListReaders(contesto, nullptr, nullptr, &lunghezza) == SCARD_S_SUCCESS) {
        std::vector<char> elenco(lunghezza + 1, '\0');
        if (SCardListReaders(contesto, nullptr, elenco.data(), &lunghezza) == SCARD_S_SUCCESS)
            for (const char* p = elenco.data(); *p != '\0'; p += qstrlen(p) + 1)
                nomi << QString::fromUtf8(p);
    }
    SCardReleaseContext(contesto);
    return nomi;
}

QString DemonePcsc::avvia(bool conLettore) {
    ferma();
    // A daemon left by a test that was killed may hang in its driver: never reuse it, give it
    // time to end.
    const QDeadlineTimer fineAltrui(attesaMassimaMs);
    while (demoneInEsecuzione() != 0 && lasciatoDaUnTest(demoneInEsecuzione()) &&
           !fineAltrui.hasExpired())
        QThread::msleep(100);
    if (const qint64 altro = demoneInEsecuzione(); altro != 0 && lasciatoDaUnTest(altro))
        return QStringLiteral("un pcscd lasciato da un altro test non termina (pid %1)").arg(altro);
    if (demoneInEsecuzione() != 0) {
        const QStringList lettori = lettoriVisibili();
        if (conLettore && lettori.contains(QLatin1String(lettoreVirtuale)))
            return {};
        return QStringLiteral("un altro pcscd è in esecuzione (lettori: %1)")
            .arg(lettori.join(QStringLiteral(", ")));
    }
    const QString programma = QStandardPaths::findExecutable(
        QStringLiteral("pcscd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (programma.isEmpty())
        return QStringLiteral("pcscd non installato");
    m_configurazione = std::make_unique<QTemporaryDir>();
    if (conLettore) {
        QFile conf(m_configurazione->filePath(QStringLiteral("vpcd")));
        if (!conf.open(QIODevice::WriteOnly) || conf.write(configurazioneVpcd) < 0)
            return QStringLiteral("configurazione dei lettori non scrivibile");
    }
    m_processo = std::make_unique<QProcess>();
    m_processo->setProgram(programma);
    m_processo->setArguments(
        {QStringLiteral("--foreground"), QStringLiteral("--config"), m_configurazione->path()});
    m_processo->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_processo->setStandardOutputFile(QProcess::nullDevice());
    // If the test dies, the daemon goes with it.
    m_processo->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_processo->start();
    if (!m_processo->waitForStarted(attesaMassimaMs)) {
        m_processo.reset();
        return QStringLiteral("pcscd non si avvia");
    }
    const QDeadlineTimer scadenza(attesaMassimaMs);
    while (!scadenza.hasExpired()) {
        if (m_processo->state() != QProcess::Running) {
            m_processo.reset();
            return QStringLiteral("pcscd è terminato subito (serve root per /run/pcscd)");
        }
        bool servizio = false;
        const QStringList lettori = lettoriVisibili(&servizio);
        if (servizio && (!conLettore || lettori.contains(QLatin1String(lettoreVirtuale))))
            return {};
        QThread::msleep(50);
    }
    ferma();
    return QStringLiteral("pcscd non è pronto");
}

void DemonePcsc::ferma() {
    if (m_processo) {
        m_processo->terminate();
        if (!m_processo->waitForFinished(attesaMassimaMs)) {
            m_processo->kill();
            m_processo->waitForFinished(attesaMassimaMs);
        }
        m_processo.reset();
    }
    m_configurazione.reset();
}

} // namespace zt::test
