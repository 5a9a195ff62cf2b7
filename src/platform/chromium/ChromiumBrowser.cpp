#include "platform/chromium/ChromiumBrowser.h"

#include "platform/chromium/CanaleDevTools.h"
#include "platform/chromium/IndirizziVietati.h"
#include "platform/messages/IMessaggi.h"
#include "platform/registry/IRegistro.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTimer>

#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zt {

namespace {

const QString kErrorePopup = QStringLiteral("Impossibile aprire la pagina.");
const QString kChiaveRestrizioni =
    QStringLiteral("Software\\Policies\\Microsoft\\Internet Explorer\\Toolbars\\Restrictions");
const QString kChiaveMain = QStringLiteral("Software\\Microsoft\\Internet Explorer\\Main");
const QString kPaginaVuota = QStringLiteral("about:blank");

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

void OpzioniChromium::sottoAccountDi(const QString& avvio) {
    avvioClienti = avvio;
    const passwd* pw = ::getpwuid(static_cast<uid_t>(QFileInfo(avvio).ownerId()));
    cartellaProfiliClienti = pw && pw->pw_dir ? QFile::decodeName(pw->pw_dir) : QString();
}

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
    return m_profilo ? m_profilo->cartellaInUso() : QString();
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

void ChromiumBrowser::apriFinestra(bool mostraMenu, const QString& url, FinestraPronta poi) {
    bool barraIndirizzi = true;
    AspettoBrowser aspetto;
    try {
        aspetto = leggiAspetto(barraIndirizzi);
    } catch (const std::exception&) {
        // A policy key that cannot be read leaves the browser's own defaults.
    }
    const QString indirizzo = url.isEmpty() ? aspetto.paginaIniziale : url;
    const bool senzaMenu = !mostraMenu || !barraIndirizzi;
    if (!inEsecuzione() && !m_profilo) {
        try {
            m_profilo = std::make_unique<ProfiloChromium>(
                m_opzioni.cartellaProfili, m_preferiti, aspetto,
                m_opzioni.avvioClienti.isEmpty() ? QString() : m_opzioni.cartellaProfiliClienti);
        } catch (const std::exception& e) {
            qWarning("Chromium: %s", e.what());
            return poi(std::nullopt);
        }
    }
    quandoPronto([this, senzaMenu, indirizzo, poi = std::move(poi)](bool pronto) {
        if (!pronto)
            return poi(std::nullopt);
        creaFinestra(senzaMenu, [this, indirizzo, poi](std::optional<qint64> id) {
            if (!id && !inEsecuzione()) {
                fermaProcesso();
                scartaProfilo();
            }
            if (id && !indirizzo.isEmpty() &&
                indirizzo.compare(kPaginaVuota, Qt::CaseInsensitive) != 0)
                naviga(m_finestre.value(*id).target, indirizzo);
            poi(id);
        });
    });
}

void ChromiumBrowser::quandoPronto(Pronto poi) {
    if (inEsecuzione() && m_pronto)
        return poi(true);
    m_attesePronto.push_back(std::move(poi));
    if (m_attesePronto.size() > 1)
        return; // already starting
    try {
        avvia();
    } catch (const std::exception& e) {
        avvioRiuscito(false, QString::fromUtf8(e.what()));
        return;
    }
    // The monitor is set up before any window is made, so no first request goes unseen.
    const auto passo = [this](const QString& metodo, const QJsonObject& parametri, int attesaMs,
                              std::function<void()> dopo) {
        m_canale->invia(
            metodo, parametri, {},
            [this, metodo, dopo = std::move(dopo)](const QJsonObject&, const QString& errore) {
                if (errore.isEmpty())
                    dopo();
                else
                    avvioRiuscito(false, metodo + s(": ") + errore);
            },
            attesaMs);
    };
    const int attesa = m_opzioni.attesaAvvioMs;
    passo(s("Browser.getVersion"), {}, attesa, [this, passo, attesa] {
        passo(s("Target.setDiscoverTargets"), {{s("discover"), true}}, attesa,
              [this, passo, attesa] {
                  passo(s("Target.setAutoAttach"), collegamentoAutomatico(), attesa,
                        [this] { avvioRiuscito(true, {}); });
              });
    });
}

void ChromiumBrowser::avvioRiuscito(bool riuscito, const QString& errore) {
    const auto attese = std::exchange(m_attesePronto, {});
    m_pronto = riuscito;
    if (!riuscito) {
        qWarning("Chromium: %s", qPrintable(errore));
        // Nothing half-started is kept, and the next try starts from a fresh profile.
        fermaProcesso();
        scartaProfilo();
    }
    for (const auto& poi : attese)
        poi(riuscito);
}

void ChromiumBrowser::avvia() {
    fermaProcesso();
    ++m_generazione;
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
    if (::geteuid() == 0 && m_opzioni.avvioClienti.isEmpty())
        argomenti << s("--no-sandbox");
    if (m_opzioni.headless)
        argomenti << s("--headless");
    argomenti << m_opzioni.argomentiAggiunti;

    m_processo = new QProcess(this);
    if (m_opzioni.lingua.language() != QLocale::C) {
        // Chromium on Linux takes its language from the environment; the switch sets the
        // languages pages are asked in.
        argomenti << s("--lang=") + m_opzioni.lingua.bcp47Name();
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(s("LANGUAGE"), m_opzioni.lingua.name());
        m_processo->setProcessEnvironment(ambiente);
    }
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
    // Only the fork and exec are waited for here, not the browser.
    const bool partito = m_processo->waitForStarted(m_opzioni.attesaAvvioMs);
    ::close(fdLetturaFiglio);
    ::close(fdScritturaFiglio);
    if (!partito) {
        ::close(versoChromium[0]);
        ::close(daChromium[0]);
        throw ErroreBrowser("Chromium non parte");
    }
    connect(m_processo, &QProcess::finished, this, &ChromiumBrowser::suProcessoFinito,
            Qt::QueuedConnection);

    m_canale = new CanaleDevTools(versoChromium[0], daChromium[0], this);
    connect(m_canale, &CanaleDevTools::evento, this, &ChromiumBrowser::suEvento);
}

void ChromiumBrowser::creaFinestra(bool senzaMenu, FinestraPronta poi) {
    m_codaFinestre.push_back([this, senzaMenu, poi = std::move(poi)] {
        const auto fatto = [this, senzaMenu, poi](const QString& target) {
            if (target.isEmpty()) {
                qWarning("Chromium: finestra non creata");
                poi(std::nullopt);
                prossimaFinestra();
            } else {
                registraFinestra(target, senzaMenu, poi);
            }
        };
        if (senzaMenu && !m_opzioni.headless)
            return creaFinestraApp(fatto);
        m_canale->invia(s("Target.createTarget"),
                        {{s("url"), kPaginaVuota}, {s("newWindow"), true}}, {},
                        [fatto](const QJsonObject& r, const QString&) {
                            fatto(r.value(s("targetId")).toString());
                        });
    });
    if (!m_finestraInCorso)
        prossimaFinestra();
}

void ChromiumBrowser::prossimaFinestra() {
    // One window at a time: an app-mode window is known only as the next new page.
    m_finestraInCorso = !m_codaFinestre.empty();
    if (!m_finestraInCorso)
        return;
    const auto passo = std::move(m_codaFinestre.front());
    m_codaFinestre.pop_front();
    if (!inEsecuzione()) {
        m_finestraInCorso = false;
        return;
    }
    passo();
}

void ChromiumBrowser::creaFinestraApp(TargetPronto poi) {
    // DevTools cannot make an app-mode window; a second start on the same profile hands the
    // request to the running browser, which opens it. Its page is the next new page target.
    QStringList argomenti{s("--user-data-dir=") + m_profilo->cartellaInUso(),
                          s("--app=") + kPaginaVuotaApp};
    if (::geteuid() == 0 && m_opzioni.avvioClienti.isEmpty())
        argomenti << s("--no-sandbox");
    const auto [programma, argomentiProgramma] = comando(argomenti, false);
    QProcess consegna;
    consegna.setProgram(programma);
    consegna.setArguments(argomentiProgramma);
    consegna.setStandardInputFile(QProcess::nullDevice());
    consegna.setStandardOutputFile(QProcess::nullDevice());
    consegna.setStandardErrorFile(QProcess::nullDevice());
    if (!consegna.startDetached())
        return poi({});
    m_attesaApp = std::move(poi);
    const quint64 generazione = m_generazione;
    QTimer::singleShot(m_opzioni.attesaAvvioMs, this, [this, generazione] {
        if (generazione == m_generazione && m_attesaApp)
            std::exchange(m_attesaApp, {})({});
    });
}

void ChromiumBrowser::registraFinestra(const QString& target, bool senzaMenu, FinestraPronta poi) {
    m_canale->invia(s("Browser.getWindowForTarget"), {{s("targetId"), target}}, {},
                    [this, target, senzaMenu, poi](const QJsonObject& r, const QString& errore) {
                        if (!errore.isEmpty()) {
                            qWarning("Chromium: %s", qPrintable(errore));
                            poi(std::nullopt);
                        } else {
                            const qint64 id = r.value(s("windowId")).toInteger();
                            m_finestre.insert(id, {target, senzaMenu});
                            poi(id);
                        }
                        prossimaFinestra();
                    });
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

void ChromiumBrowser::valuta(qint64 finestra, const QString& espressione, bool gestoUtente,
                             Valore poi) {
    const QString sessione = m_pagine.value(m_finestre.value(finestra).target).sessione;
    if (!inEsecuzione() || sessione.isEmpty())
        return poi({}, s("finestra sconosciuta"));
    m_canale->invia(
        s("Runtime.evaluate"),
        {{s("expression"), espressione},
         {s("returnByValue"), true},
         {s("awaitPromise"), true},
         {s("userGesture"), gestoUtente}},
        sessione, [poi](const QJsonObject& r, const QString& errore) {
            if (!errore.isEmpty())
                return poi({}, errore);
            if (r.contains(s("exceptionDetails")))
                return poi(
                    {}, QString::fromUtf8(QJsonDocument(r.value(s("exceptionDetails")).toObject())
                                              .toJson(QJsonDocument::Compact)));
            poi(r.value(s("result")).toObject().value(s("value")), {});
        });
}

void ChromiumBrowser::indirizziPagine(std::function<void(const QStringList&)> poi) {
    if (!inEsecuzione())
        return poi({});
    m_canale->invia(s("Target.getTargets"), {}, {}, [poi](const QJsonObject& r, const QString&) {
        QStringList indirizzi;
        for (const auto& v : r.value(s("targetInfos")).toArray()) {
            const QJsonObject info = v.toObject();
            if (info.value(s("type")).toString() == s("page"))
                indirizzi << info.value(s("url")).toString();
        }
        poi(indirizzi);
    });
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
    } else if (metodo == s("Target.targetCreated")) {
        const QJsonObject info = p.value(s("targetInfo")).toObject();
        // The app-mode window being handed over is the next page that no page opened.
        if (m_attesaApp && info.value(s("type")).toString() == s("page") &&
            info.value(s("openerId")).toString().isEmpty())
            std::exchange(m_attesaApp, {})(info.value(s("targetId")).toString());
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
    m_pagine[target].sessione = sessione;
    if (info.value(s("openerId")).toString().isEmpty())
        return riprendiPagina(info, sessione, inAttesa);
    gestisciPopup(info, sessione, inAttesa);
}

void ChromiumBrowser::gestisciPopup(const QJsonObject& info, const QString& sessione,
                                    bool inAttesa) {
    const QString target = info.value(s("targetId")).toString();
    if (!m_gestori.newWindow)
        return riprendiPagina(info, sessione, inAttesa);
    // The pop-up waits, held by the debugger, until the handler has answered.
    const quint64 generazione = m_generazione;
    auto rispondi = [this, info, target, sessione, inAttesa,
                     generazione](std::optional<qint64> finestra, bool annulla) {
        if (generazione != m_generazione || !inEsecuzione() ||
            m_pagine.value(target).sessione != sessione)
            return; // the pop-up or the browser went meanwhile
        if (annulla) {
            // The opener waits until its new window runs; the pop-up then goes before it loads
            // anything (its requests, if any are made meanwhile, get an empty answer).
            m_pagine[target].annullata = true;
        } else if (finestra) {
            if (m_finestre.contains(*finestra))
                m_pagine[target].destinazionePopup = *finestra;
            else
                m_messaggi.messageBox(kErrorePopup);
        }
        riprendiPagina(info, sessione, inAttesa);
    };
    try {
        m_gestori.newWindow(std::move(rispondi));
    } catch (const std::exception&) {
        m_messaggi.messageBox(kErrorePopup);
        riprendiPagina(info, sessione, inAttesa);
    }
}

void ChromiumBrowser::riprendiPagina(const QJsonObject& info, const QString& sessione,
                                     bool inAttesa) {
    const QString target = info.value(s("targetId")).toString();
    if (inAttesa)
        m_canale->invia(s("Runtime.runIfWaitingForDebugger"), {}, sessione);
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

void ChromiumBrowser::respingi(const QString& target, const QString& url) {
    const QString sessione = m_pagine.value(target).sessione;
    if (sessione.isEmpty()) {
        // Not a page this program watches (or not yet): it goes.
        emit indirizzoRespinto(url);
        m_canale->invia(s("Target.closeTarget"), {{s("targetId"), target}});
        return;
    }
    if (std::exchange(m_pagine[target].respinto, url) == url)
        return; // already being sent back from this address
    emit indirizzoRespinto(url);
    // Back to the last page it showed (through the page filter again); a page that showed
    // none is closed.
    const QString ultimo = m_pagine.value(target).ultimoIndirizzo;
    if (ultimo.isEmpty())
        m_canale->invia(s("Target.closeTarget"), {{s("targetId"), target}});
    else
        m_canale->invia(s("Page.navigate"), {{s("url"), ultimo}}, sessione);
}

void ChromiumBrowser::controllaCaricamento(const QJsonObject& info) {
    const QString target = info.value(s("targetId")).toString();
    const QString url = info.value(s("url")).toString();
    if (info.value(s("type")).toString() != s("page")) {
        // Developer tools that opened all the same are closed.
        if (url.startsWith(s("devtools:")) && !m_opzioni.pagineBrowserAmmesse && inEsecuzione()) {
            emit indirizzoRespinto(url);
            m_canale->invia(s("Target.closeTarget"), {{s("targetId"), target}});
        }
        return;
    }
    if (indirizzoVietato(url) && !m_opzioni.pagineBrowserAmmesse) {
        respingi(target, url);
        return;
    }
    if (m_pagine.contains(target)) {
        m_pagine[target].respinto.clear();
        if (!url.isEmpty())
            m_pagine[target].ultimoIndirizzo = url;
    }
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
    // Whatever waited on the old browser is dropped: it will not answer any more.
    ++m_generazione;
    m_pronto = false;
    m_attesaApp = {};
    m_codaFinestre.clear();
    m_finestraInCorso = false;
    m_targetDiSessione.clear();
    m_pagine.clear();
    m_finestre.clear();
}

void ChromiumBrowser::fermaProcesso() {
    if (!m_processo)
        return;
    m_inChiusura = true;
    // The browser is asked to close; if it does not, the signals below end it. This waits for
    // the process only (no events are handled meanwhile), as the logout expects it gone.
    if (m_canale && m_canale->aperto())
        m_canale->invia(s("Browser.close"));
    dimentica();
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

bool ChromiumBrowser::chiudi() {
    const bool eraAttivo = inEsecuzione();
    m_attesePronto.clear(); // a start in progress is given up, and nobody is told
    fermaProcesso();
    scartaProfilo();
    return eraAttivo;
}

void ChromiumBrowser::scartaProfilo() {
    if (!m_profilo)
        return;
    // The profile the customers' account made is removed by that account.
    if (!m_opzioni.avvioClienti.isEmpty())
        QProcess::execute(m_opzioni.avvioClienti, {s("--rimuovi"), m_profilo->cartellaInUso()});
    m_profilo.reset();
}

std::pair<QString, QStringList> ChromiumBrowser::comando(const QStringList& argomenti,
                                                         bool principale) const {
    if (m_opzioni.avvioClienti.isEmpty())
        return {m_opzioni.eseguibile, argomenti};
    QStringList tramite;
    if (principale)
        tramite << s("--browser") << m_profilo->cartella() << m_profilo->cartellaInUso();
    tramite << m_opzioni.eseguibile << argomenti;
    return {m_opzioni.avvioClienti, tramite};
}

} // namespace zt
