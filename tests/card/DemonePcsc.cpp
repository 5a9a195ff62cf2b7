#include "DemonePcsc.h"

#include "support/ProcessoLegato.h"

#include <PCSC/winscard.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace zt::test {
namespace {

constexpr int attesaMassimaMs = 60000; // generous: the machine may be loaded

// The vpcd reader listening on `porta` (DEVICENAME "/dev/null:<port>" makes it the server).
QByteArray configurazioneVpcd(quint16 porta) {
    const QByteArray esadecimale = "0x" + QByteArray::number(porta, 16).toUpper();
    return "FRIENDLYNAME \"Virtual PCD\"\n"
           "DEVICENAME   /dev/null:" +
           esadecimale +
           "\n"
           "LIBPATH      /usr/lib/pcsc/drivers/serial/libifdvpcd.so\n"
           "CHANNELID    " +
           esadecimale + "\n";
}

// A port no socket holds, not even one in TIME_WAIT: vpcd binds without SO_REUSEADDR, so a port
// that a listener with SO_REUSEADDR (QTcpServer) would accept can still refuse it with "Address
// already in use". A plain bind to port 0 lets the kernel skip those.
quint16 portaLibera() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return 0;
    sockaddr_in indirizzo{};
    indirizzo.sin_family = AF_INET;
    indirizzo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t lunghezza = sizeof indirizzo;
    quint16 porta = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&indirizzo), sizeof indirizzo) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&indirizzo), &lunghezza) == 0)
        porta = ntohs(indirizzo.sin_port);
    ::close(s);
    return porta;
}

// The daemon's /run, the same for the whole process: the PC/SC library reads the socket's
// name once.
const QTemporaryDir& cartellaRun() {
    static const QTemporaryDir cartella(QDir::tempPath() + QStringLiteral("/zt-pcscd-XXXXXX"));
    return cartella;
}

} // namespace

DemonePcsc::DemonePcsc() : m_porta(portaLibera()) {
    QDir(cartellaRun().path()).mkpath(QStringLiteral("pcscd"));
    qputenv("PCSCLITE_CSOCK_NAME",
            QFile::encodeName(cartellaRun().filePath(QStringLiteral("pcscd/pcscd.comm"))));
}

DemonePcsc::~DemonePcsc() {
    ferma();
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
    const QString programma = QStandardPaths::findExecutable(
        QStringLiteral("pcscd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (programma.isEmpty())
        return QStringLiteral("pcscd non installato (pacchetto pcscd)");
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        return QStringLiteral("unshare non installato (pacchetto util-linux)");
    if (m_porta == 0)
        return QStringLiteral("nessuna porta libera per il lettore virtuale");
    m_configurazione = std::make_unique<QTemporaryDir>();
    if (conLettore) {
        QFile conf(m_configurazione->filePath(QStringLiteral("vpcd")));
        if (!conf.open(QIODevice::WriteOnly) || conf.write(configurazioneVpcd(m_porta)) < 0)
            return QStringLiteral("configurazione dei lettori non scrivibile");
    }
    // A stale socket of a daemon that was killed would stop the next one.
    QFile::remove(cartellaRun().filePath(QStringLiteral("pcscd/pcscd.comm")));
    m_processo = std::make_unique<QProcess>();
    m_processo->setProgram(unshare);
    QStringList argomenti;
    if (geteuid() != 0)
        argomenti << QStringLiteral("--user") << QStringLiteral("--map-root-user");
    argomenti << QStringLiteral("--mount") << QStringLiteral("--propagation")
              << QStringLiteral("private") << QStringLiteral("/bin/sh") << QStringLiteral("-c")
              << QStringLiteral("mount --bind \"$0\" /run && exec \"$1\" --foreground --config "
                                "\"$2\"")
              << cartellaRun().path() << programma << m_configurazione->path();
    m_processo->setArguments(argomenti);
    m_processo->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_processo->setStandardOutputFile(QProcess::nullDevice());
    // If the test dies, the daemon goes with it (unshare and sh exec, so the tie reaches it).
    legaAlTest(*m_processo);
    m_processo->start();
    if (!m_processo->waitForStarted(attesaMassimaMs)) {
        m_processo.reset();
        return QStringLiteral("pcscd non si avvia");
    }
    const QDeadlineTimer scadenza(attesaMassimaMs);
    while (!scadenza.hasExpired()) {
        if (m_processo->state() != QProcess::Running) {
            m_processo.reset();
            return QStringLiteral("pcscd è terminato subito");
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
