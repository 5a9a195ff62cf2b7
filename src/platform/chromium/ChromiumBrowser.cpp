#include "platform/chromium/ChromiumBrowser.h"

#include "platform/chromium/CanaleDevTools.h"
#include "platform/messages/IMessaggi.h"
#include "platform/registry/IRegistro.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zt {

namespace {

const QString kErroreAvvio = QStringLiteral("Errore durante l'avvio di Chromium.");
const QString kErrorePopup = QStringLiteral("Impossibile aprire la pagina.");
const QString kChiaveRestrizioni =
    QStringLiteral("Software\\Policies\\Microsoft\\Internet Explorer\\Toolbars\\Restrictions");
const QString kChiaveMain = QStringLiteral("Software\\Microsoft\\Internet Explorer\\Main");
const QString kPaginaVuota = QStringLiteral("about:blank");
// The empty page an app-mode window is opened on (app mode refuses about:blank).
const QString kPaginaVuotaApp = QStringLiteral("data:text/html,");

QString s(const char* testo) {
    return QString::fromLatin1(testo);
}

// Auto-attach pausing every new target until it has been set up, so its first request is seen.
QJsonObject collegamentoAutomatico() {
    return {{s("autoAttach"), true}, {s("waitForDebuggerOnStart"), true}, {s("flatten"), true}};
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

ChromiumBrowser::ChromiumBrowser(OpzioniChromium opzioni, IMessaggi& messaggi, IRegistro* registro,
                                 QObject* parent)
    : QObject(parent), m_opzioni(std::move(opzioni)), m_messaggi(messaggi), m_registro(registro) {
    if (m_opzioni.cartellaProfili.isEmpty())
        m_opzioni.cartellaProfili = QDir::tempPath();
}

ChromiumBrowser::~ChromiumBrowser() {
    chiudi();
}

void ChromiumBrowser::impostaGestori(Gestori gestori) {
    m_gestori = std::move(gestori);
}

void ChromiumBrowser::impostaPreferiti(const QList<Preferito>& preferiti) {
    // A running browser keeps its bookmarks file to itself; the list reaches the next profile.
    m_preferiti = preferiti;
}

bool ChromiumBrowser::inEsecuzione() const {
    return m_processo && m_canale && m_canale->aperto();
}

QString ChromiumBrowser::cartellaProfilo() const {
    return m_profilo ? m_profilo->cartella() : QString();
}

qint64 ChromiumBrowser::pidProcesso() const {
    return m_processo ? m_processo->processId() : 0;
}

bool ChromiumBrowser::senzaMenu(qint64 finestra) const {
    return m_finestre.value(finestra).senzaMenu;
}

AspettoBrowser ChromiumBrowser::leggiAspetto(bool& barraIndirizzi) const {
    AspettoBrowser aspetto;
    barraIndirizzi = true;
    if (!m_registro)
        return aspetto;
    const auto radice = RadiceRegistro::HKEY_CURRENT_USER;
    barraIndirizzi =
        m_registro->leggiDword(radice, kChiaveRestrizioni, s("NoAddressBar")).value_or(0) == 0;
    aspetto.barraPreferiti =
        m_registro->leggiDword(radice, kChiaveRestrizioni, s("NoLinksBar")).value_or(0) == 0;
    aspetto.paginaIniziale =
        m_registro->leggiTesto(radice, kChiaveMain, s("Start Page")).value_or(QString());
    return aspetto;
}

qint64 ChromiumBrowser::apriFinestra(bool mostraMenu, const QString& url) {
    bool barraIndirizzi = true;
    AspettoBrowser aspetto;
    try {
        aspetto = leggiAspetto(barraIndirizzi);
    } catch (const std::exception&) {
        // A policy key that cannot be read leaves the browser's own defaults.
    }
    const QString indirizzo = url.isEmpty() ? aspetto.paginaIniziale : url;
    try {
        if (!inEsecuzione()) {
            if (!m_profilo)
                m_profilo = std::make_unique<ProfiloChromium>(m_opzioni.cartellaProfili,
                                                              m_preferiti, aspetto);
            avvia();
        }
        const qint64 id = creaFinestra(!mostraMenu || !barraIndirizzi);
        if (!indirizzo.isEmpty() && indirizzo.compare(kPaginaVuota, Qt::CaseInsensitive) != 0)
            naviga(m_finestre.value(id).target, indirizzo);
        return id;
    } catch (const std::exception& e) {
        qWarning("Chromium: %s", e.what());
        if (!inEsecuzione()) {
            // Nothing half-started is kept, and the next try starts from a fresh profile.
            fermaProcesso();
            m_profilo.reset();
        }
        throw ErroreBrowser(kErroreAvvio.toStdString());
    }
}

void ChromiumBrowser::avvia() {
    fermaProcesso();
    int versoChromium[2];
    int daChromium[2];
    coppiaSocket(versoChromium);
    coppiaSocket(daChromium);
    const int fdLetturaFiglio = spostaInAlto(versoChromium[1]);
    const int fdScritturaFiglio = spostaInAlto(daChromium[1]);

    QStringList argomenti{s("--remote-debugging-pipe"),
                          s("--user-data-dir=") + m_profilo->cartella(),
                          s("--no-first-run"),
                          s("--no-default-browser-check"),
                          s("--disable-background-networking"),
                          s("--disable-component-update"),
                          s("--disable-sync"),
                          s("--disable-quic"),
                          s("--password-store=basic"),
                          s("--no-startup-window")};
    if (::geteuid() == 0)
        argomenti << s("--no-sandbox");
    if (m_opzioni.headless)
        argomenti << s("--headless");
    argomenti << m_opzioni.argomentiAggiunti;

    m_processo = new QProcess(this);
    m_processo->setProgram(m_opzioni.eseguibile);
    m_processo->setArguments(argomenti);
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
        fermaProcesso();
        throw ErroreBrowser("Chromium non parte");
    }
    connect(m_processo, &QProcess::finished, this, &ChromiumBrowser::suProcessoFinito,
            Qt::QueuedConnection);

    m_canale = new CanaleDevTools(versoChromium[0], daChromium[0], this);
    connect(m_canale, &CanaleDevTools::evento, this, &ChromiumBrowser::suEvento);
    m_canale->chiama(s("Browser.getVersion"), {}, {}, m_opzioni.attesaAvvioMs);
    m_canale->chiama(s("Target.setDiscoverTargets"), {{s("discover"), true}});
    m_canale->chiama(s("Target.setAutoAttach"), collegamentoAutomatico());
}

qint64 ChromiumBrowser::creaFinestra(bool senzaMenu) {
    QString target;
    if (senzaMenu && !m_opzioni.headless) {
        // DevTools cannot make an app-mode window; a second start on the same profile hands
        // the request to the running browser, which opens it.
        QSet<QString> note;
        const auto elenco = m_canale->chiama(s("Target.getTargets")).value(s("targetInfos"));
        for (const auto& info : elenco.toArray())
            note.insert(info.toObject().value(s("targetId")).toString());
        QStringList argomenti{s("--user-data-dir=") + m_profilo->cartella(),
                              s("--app=") + kPaginaVuotaApp};
        if (::geteuid() == 0)
            argomenti << s("--no-sandbox");
        QProcess consegna;
        consegna.setProgram(m_opzioni.eseguibile);
        consegna.setArguments(argomenti);
        consegna.setStandardInputFile(QProcess::nullDevice());
        consegna.setStandardOutputFile(QProcess::nullDevice());
        consegna.setStandardErrorFile(QProcess::nullDevice());
        if (!consegna.startDetached())
            throw ErroreBrowser("Chromium non parte");
        target = attendiNuovaPagina(note);
    } else {
        target = m_canale
                     ->chiama(s("Target.createTarget"),
                              {{s("url"), kPaginaVuota}, {s("newWindow"), true}})
                     .value(s("targetId"))
                     .toString();
    }
    const qint64 id = m_canale->chiama(s("Browser.getWindowForTarget"), {{s("targetId"), target}})
                          .value(s("windowId"))
                          .toInteger();
    m_finestre.insert(id, {target, senzaMenu});
    return id;
}

QString ChromiumBrowser::attendiNuovaPagina(const QSet<QString>& note) {
    QElapsedTimer orologio;
    orologio.start();
    while (orologio.elapsed() < m_opzioni.attesaAvvioMs) {
        const auto elenco = m_canale->chiama(s("Target.getTargets")).value(s("targetInfos"));
        for (const auto& v : elenco.toArray()) {
            const QJsonObject info = v.toObject();
            const QString id = info.value(s("targetId")).toString();
            if (info.value(s("type")).toString() == s("page") && !note.contains(id) &&
                info.value(s("openerId")).toString().isEmpty())
                return id;
        }
        QThread::msleep(100);
    }
    throw ErroreBrowser("nessuna finestra nuova");
}

void ChromiumBrowser::naviga(const QString& target, const QString& url) {
    Pagina& pagina = m_pagine[target];
    if (pagina.sessione.isEmpty()) {
        // Not yet attached: the navigation starts once the monitor is in place.
        pagina.navigazioneInSospeso = url;
        return;
    }
    m_canale->invia(s("Page.navigate"), {{s("url"), url}}, pagina.sessione);
}

QJsonValue ChromiumBrowser::valuta(qint64 finestra, const QString& espressione, bool gestoUtente) {
    const QString sessione = m_pagine.value(m_finestre.value(finestra).target).sessione;
    if (!inEsecuzione() || sessione.isEmpty())
        throw ErroreBrowser("finestra sconosciuta");
    try {
        const QJsonObject r = m_canale->chiama(s("Runtime.evaluate"),
                                               {{s("expression"), espressione},
                                                {s("returnByValue"), true},
                                                {s("awaitPromise"), true},
                                                {s("userGesture"), gestoUtente}},
                                               sessione);
        if (r.contains(s("exceptionDetails")))
            throw ErroreBrowser(QJsonDocument(r.value(s("exceptionDetails")).toObject())
                                    .toJson(QJsonDocument::Compact)
                                    .toStdString());
        return r.value(s("result")).toObject().value(s("value"));
    } catch (const ErroreDevTools& e) {
        throw ErroreBrowser(e.what());
    }
}

QStringList ChromiumBrowser::indirizziPagine() {
    QStringList indirizzi;
    if (!inEsecuzione())
        return indirizzi;
    const auto elenco = m_canale->chiama(s("Target.getTargets")).value(s("targetInfos"));
    for (const auto& v : elenco.toArray()) {
        const QJsonObject info = v.toObject();
        if (info.value(s("type")).toString() == s("page"))
            indirizzi << info.value(s("url")).toString();
    }
    return indirizzi;
}

void ChromiumBrowser::suEvento(const QString& metodo, const QJsonObject& p,
                               const QString& sessione) {
    if (metodo == s("Fetch.requestPaused")) {
        suRichiestaSospesa(p, sessione);
    } else if (metodo == s("Target.attachedToTarget")) {
        suCollegamento(p, sessione);
    } else if (metodo == s("Target.detachedFromTarget")) {
        const QString target = m_targetDiSessione.take(p.value(s("sessionId")).toString());
        if (m_pagine.contains(target))
            m_pagine[target].sessione.clear();
    } else if (metodo == s("Target.targetInfoChanged")) {
        controllaCaricamento(p.value(s("targetInfo")).toObject());
    } else if (metodo == s("Target.targetDestroyed")) {
        const QString target = p.value(s("targetId")).toString();
        m_pagine.remove(target);
        for (auto it = m_finestre.begin(); it != m_finestre.end();)
            it = it->target == target ? m_finestre.erase(it) : std::next(it);
    }
}

void ChromiumBrowser::suCollegamento(const QJsonObject& p, const QString& sessioneMadre) {
    const QString sessione = p.value(s("sessionId")).toString();
    const QJsonObject info = p.value(s("targetInfo")).toObject();
    const QString tipo = info.value(s("type")).toString();
    const QString target = info.value(s("targetId")).toString();
    const bool inAttesa = p.value(s("waitingForDebugger")).toBool();
    const auto riprendi = [&] {
        if (inAttesa)
            m_canale->invia(s("Runtime.runIfWaitingForDebugger"), {}, sessione);
    };
    if (tipo != s("page") && tipo != s("iframe")) {
        // Workers and the like: nothing to watch.
        riprendi();
        m_canale->invia(s("Target.detachFromTarget"), {{s("sessionId"), sessione}}, sessioneMadre);
        return;
    }
    m_targetDiSessione.insert(sessione, target);
    if (m_opzioni.monitor)
        m_canale->invia(
            s("Fetch.enable"),
            {{s("patterns"), QJsonArray{QJsonObject{{s("urlPattern"), s("*")},
                                                    {s("resourceType"), s("Document")},
                                                    {s("requestStage"), s("Request")}}}}},
            sessione);
    // Frames of other sites live in targets of their own: watch them too.
    m_canale->invia(s("Target.setAutoAttach"), collegamentoAutomatico(), sessione);
    if (tipo != s("page")) {
        riprendi();
        return;
    }
    Pagina& pagina = m_pagine[target];
    pagina.sessione = sessione;
    if (!info.value(s("openerId")).toString().isEmpty())
        gestisciPopup(target);
    riprendi();
    if (m_pagine[target].annullata) {
        // Closed once its first request has been answered (closing earlier would let that
        // request go); one that asks for nothing goes after a while.
        QTimer::singleShot(3000, this, [this, target] { chiudiTarget(target); });
        return;
    }
    const QString inSospeso = std::exchange(m_pagine[target].navigazioneInSospeso, QString());
    if (!inSospeso.isEmpty())
        naviga(target, inSospeso);
    controllaCaricamento(info);
}

void ChromiumBrowser::gestisciPopup(const QString& target) {
    if (!m_gestori.newWindow)
        return;
    std::unique_ptr<FinestraBrowser> finestra;
    bool annulla = false;
    try {
        m_gestori.newWindow(finestra, annulla);
    } catch (const std::exception&) {
        finestra.reset();
        annulla = false;
        m_messaggi.messageBox(kErrorePopup);
    }
    if (annulla) {
        // The opener waits until its new window runs; the pop-up then goes before it loads
        // anything (its requests, if any are made meanwhile, get an empty answer).
        m_pagine[target].annullata = true;
        return;
    }
    if (finestra) {
        if (m_finestre.contains(finestra->id))
            m_pagine[target].destinazionePopup = finestra->id;
        else
            m_messaggi.messageBox(kErrorePopup);
    }
}

void ChromiumBrowser::suRichiestaSospesa(const QJsonObject& p, const QString& sessione) {
    const QString richiesta = p.value(s("requestId")).toString();
    const QJsonObject richiestaHttp = p.value(s("request")).toObject();
    // The fragment travels apart from the address; the handler gets the whole address.
    const QString url =
        richiestaHttp.value(s("url")).toString() + richiestaHttp.value(s("urlFragment")).toString();
    const QString target = m_targetDiSessione.value(sessione);
    const auto blocca = [&](CanaleDevTools::Risposta poi = {}) {
        // An empty 204 answer: the browser keeps the page it shows, with no error page.
        m_canale->invia(s("Fetch.fulfillRequest"),
                        {{s("requestId"), richiesta},
                         {s("responseCode"), 204},
                         {s("responseHeaders"), QJsonArray{}}},
                        sessione, std::move(poi));
    };
    if (m_pagine.value(target).annullata) {
        blocca([this, target](const QJsonObject&, const QString&) { chiudiTarget(target); });
        return;
    }
    const qint64 destinazione =
        m_pagine.contains(target) ? std::exchange(m_pagine[target].destinazionePopup, 0) : 0;
    if (destinazione && m_finestre.contains(destinazione)) {
        blocca([this, target](const QJsonObject&, const QString&) { chiudiTarget(target); });
        naviga(m_finestre.value(destinazione).target, url);
        return;
    }
    bool annulla = false;
    if (m_gestori.beforeNavigate)
        m_gestori.beforeNavigate(url, annulla);
    if (!m_canale || !m_canale->aperto())
        return; // the browser went away while the handler decided
    if (annulla)
        blocca();
    else
        m_canale->invia(s("Fetch.continueRequest"), {{s("requestId"), richiesta}}, sessione);
}

void ChromiumBrowser::chiudiTarget(const QString& target) {
    if (inEsecuzione() && m_pagine.contains(target))
        m_canale->invia(s("Target.closeTarget"), {{s("targetId"), target}});
}

void ChromiumBrowser::controllaCaricamento(const QJsonObject& info) {
    if (info.value(s("type")).toString() != s("page"))
        return;
    const QString target = info.value(s("targetId")).toString();
    const QString url = info.value(s("url")).toString();
    // A window is reported when it first shows a page: a pop-up is blank while it is made.
    if (url.isEmpty() || url.compare(kPaginaVuota, Qt::CaseInsensitive) == 0 ||
        url == kPaginaVuotaApp || !m_pagine.contains(target) || m_pagine[target].finestraCaricata)
        return;
    m_pagine[target].finestraCaricata = true;
    if (m_gestori.windowLoad)
        m_gestori.windowLoad(url);
}

void ChromiumBrowser::suProcessoFinito() {
    if (m_inChiusura || !m_processo || m_processo->state() != QProcess::NotRunning)
        return;
    // A crash ends the browser only; the profile stays until the session ends.
    dimentica();
    m_processo->deleteLater();
    m_processo = nullptr;
    emit browserTerminato();
}

void ChromiumBrowser::dimentica() {
    if (m_canale) {
        m_canale->chiudi();
        m_canale->deleteLater();
        m_canale = nullptr;
    }
    m_targetDiSessione.clear();
    m_pagine.clear();
    m_finestre.clear();
}

void ChromiumBrowser::fermaProcesso() {
    if (!m_processo)
        return;
    m_inChiusura = true;
    if (m_canale && m_canale->aperto()) {
        try {
            m_canale->chiama(s("Browser.close"), {}, {}, 5000);
        } catch (const ErroreDevTools&) {
            // Already gone or not answering: the signals below end it.
        }
    }
    dimentica();
    if (m_processo->state() != QProcess::NotRunning && !m_processo->waitForFinished(10000)) {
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

bool ChromiumBrowser::chiudi() {
    const bool eraAttivo = inEsecuzione();
    fermaProcesso();
    m_profilo.reset();
    return eraAttivo;
}

} // namespace zt
