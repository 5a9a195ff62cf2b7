#include "platform/chromium/AvvioChromium.h"

#include "platform/chromium/CanaleDevTools.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zt {

namespace {

QString s(const char* testo) {
    return QString::fromLatin1(testo);
}

// Both ends as sockets: a write to a browser that went away fails instead of raising SIGPIPE.
void coppiaSocket(int fd[2]) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd) != 0)
        throw ErroreBrowser("socketpair");
}

// Moves a descriptor above the ones the child will use, so dup2 onto 3 and 4 cannot clash.
int spostaInAlto(int fd) {
    const int alto = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    if (alto < 0)
        throw ErroreBrowser("fcntl");
    return alto;
}

} // namespace

void OpzioniChromium::sottoAccountDi(const QString& avvio) {
    avvioClienti = avvio;
    const passwd* pw = ::getpwuid(static_cast<uid_t>(QFileInfo(avvio).ownerId()));
    cartellaProfiliClienti = pw && pw->pw_dir ? QFile::decodeName(pw->pw_dir) : QString();
}

AvvioChromium::AvvioChromium(OpzioniChromium opzioni, QObject* parent)
    : QObject(parent), m_opzioni(std::move(opzioni)) {
    if (m_opzioni.cartellaProfili.isEmpty())
        m_opzioni.cartellaProfili = QDir::tempPath();
}

AvvioChromium::~AvvioChromium() {
    ferma();
    scartaProfilo();
}

void AvvioChromium::preparaProfilo(const QList<IBrowser::Preferito>& preferiti,
                                   const AspettoBrowser& aspetto) {
    if (m_profilo)
        return;
    m_profilo = std::make_unique<ProfiloChromium>(
        m_opzioni.cartellaProfili, preferiti, aspetto,
        m_opzioni.avvioClienti.isEmpty() ? QString() : m_opzioni.cartellaProfiliClienti);
}

QString AvvioChromium::cartellaProfilo() const {
    return m_profilo ? m_profilo->cartellaInUso() : QString();
}

void AvvioChromium::scartaProfilo() {
    if (!m_profilo)
        return;
    // The profile the customers' account made is removed by that account.
    if (!m_opzioni.avvioClienti.isEmpty())
        QProcess::execute(m_opzioni.avvioClienti, {s("--rimuovi"), m_profilo->cartellaInUso()});
    m_profilo.reset();
}

bool AvvioChromium::inEsecuzione() const {
    return m_processo && m_canale && m_canale->aperto();
}

qint64 AvvioChromium::pid() const {
    return m_processo ? m_processo->processId() : 0;
}

void AvvioChromium::avvia() {
    ferma();
    int versoChromium[2];
    int daChromium[2];
    coppiaSocket(versoChromium);
    coppiaSocket(daChromium);
    const int fdLetturaFiglio = spostaInAlto(versoChromium[1]);
    const int fdScritturaFiglio = spostaInAlto(daChromium[1]);

    QStringList argomenti{s("--remote-debugging-pipe"),
                          s("--user-data-dir=") + m_profilo->cartellaInUso(),
                          s("--no-first-run"),
                          s("--no-default-browser-check"),
                          s("--disable-background-networking"),
                          s("--disable-component-update"),
                          s("--disable-sync"),
                          s("--disable-extensions"),
                          s("--disable-quic"),
                          s("--password-store=basic"),
                          s("--no-startup-window")};
    if (m_opzioni.headless)
        argomenti << s("--headless");
    argomenti << m_opzioni.argomentiAggiunti;

    m_processo = new QProcess(this);
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    if (m_opzioni.lingua.language() != QLocale::C) {
        // Chromium on Linux takes its language from the environment; the switch sets the
        // languages pages are asked in.
        argomenti << s("--lang=") + m_opzioni.lingua.bcp47Name();
        ambiente.insert(s("LANGUAGE"), m_opzioni.lingua.name());
    }
    if (!m_opzioni.cartellaApritore.isEmpty()) {
        // Chromium hands downloads and outside links to the first xdg-open on its PATH.
        const QString percorso = ambiente.value(s("PATH"), s("/usr/bin:/bin"));
        ambiente.insert(s("PATH"), m_opzioni.cartellaApritore + QLatin1Char(':') + percorso);
    }
    m_processo->setProcessEnvironment(ambiente);
    const auto [programma, argomentiProgramma] = comando(argomenti, true);
    m_processo->setProgram(programma);
    m_processo->setArguments(argomentiProgramma);
    m_processo->setStandardInputFile(QProcess::nullDevice());
    m_processo->setStandardOutputFile(QProcess::nullDevice());
    if (qEnvironmentVariableIsEmpty("ZT_CHROMIUM_STDERR"))
        m_processo->setStandardErrorFile(QProcess::nullDevice());
    else
        m_processo->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_processo->setChildProcessModifier([fdLetturaFiglio, fdScritturaFiglio] {
        ::dup2(fdLetturaFiglio, 3);
        ::dup2(fdScritturaFiglio, 4);
    });
    m_processo->start();
    const bool partito = m_processo->waitForStarted(m_opzioni.attesaAvvioMs);
    ::close(fdLetturaFiglio);
    ::close(fdScritturaFiglio);
    if (!partito) {
        ::close(versoChromium[0]);
        ::close(daChromium[0]);
        throw ErroreBrowser("Chromium non parte");
    }
    connect(m_processo, &QProcess::finished, this, &AvvioChromium::suProcessoFinito,
            Qt::QueuedConnection);
    m_canale = new CanaleDevTools(versoChromium[0], daChromium[0], this);
}

bool AvvioChromium::chiediFinestraApp(const QString& indirizzo) {
    const auto [programma, argomentiProgramma] = comando(
        {s("--user-data-dir=") + m_profilo->cartellaInUso(), s("--app=") + indirizzo}, false);
    QProcess consegna;
    consegna.setProgram(programma);
    consegna.setArguments(argomentiProgramma);
    consegna.setStandardInputFile(QProcess::nullDevice());
    consegna.setStandardOutputFile(QProcess::nullDevice());
    consegna.setStandardErrorFile(QProcess::nullDevice());
    return consegna.startDetached();
}

void AvvioChromium::chiudiCanale() {
    if (!m_canale)
        return;
    m_canale->chiudi();
    m_canale->deleteLater();
    m_canale = nullptr;
}

void AvvioChromium::suProcessoFinito() {
    if (m_inChiusura || !m_processo || m_processo->state() != QProcess::NotRunning)
        return;
    // A crash ends the browser only; the profile stays until the session ends.
    chiudiCanale();
    m_processo->deleteLater();
    m_processo = nullptr;
    emit terminato();
}

void AvvioChromium::ferma() {
    if (!m_processo)
        return;
    m_inChiusura = true;
    // The browser is asked to close; if it does not, the signals below end it. No events are
    // handled while this waits.
    if (m_canale && m_canale->aperto())
        m_canale->invia(s("Browser.close"));
    chiudiCanale();
    if (m_processo->state() != QProcess::NotRunning && !m_processo->waitForFinished(10000)) {
        // A browser under the customers' account can be ended only by that account: its
        // starter ends every program of it.
        if (!m_opzioni.avvioClienti.isEmpty())
            QProcess::execute(m_opzioni.avvioClienti, {});
        m_processo->terminate();
        if (!m_processo->waitForFinished(5000)) {
            m_processo->kill();
            m_processo->waitForFinished(5000);
        }
    }
    m_processo->disconnect(this);
    m_processo->deleteLater();
    m_processo = nullptr;
    m_inChiusura = false;
}

std::pair<QString, QStringList> AvvioChromium::comando(const QStringList& argomenti,
                                                       bool principale) const {
    QStringList tutti = argomenti;
    // Chromium refuses to run as root with its sandbox; under the customers' account it keeps it.
    if (::geteuid() == 0 && m_opzioni.avvioClienti.isEmpty())
        tutti << s("--no-sandbox");
    if (m_opzioni.avvioClienti.isEmpty())
        return {m_opzioni.eseguibile, tutti};
    QStringList tramite;
    if (principale)
        tramite << s("--browser") << m_profilo->cartella() << m_profilo->cartellaInUso();
    tramite << m_opzioni.eseguibile << tutti;
    return {m_opzioni.avvioClienti, tramite};
}

} // namespace zt
