#include "platform/chromium/MonitorPagine.h"

#include "platform/chromium/CanaleDevTools.h"
#include "platform/chromium/IndirizziVietati.h"
#include "platform/messages/IMessaggi.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

namespace zt {

namespace {

const QString kErrorePopup = QStringLiteral("Impossibile aprire la pagina.");
const QString kPaginaVuota = QStringLiteral("about:blank");

QString s(const char* testo) {
    return QString::fromLatin1(testo);
}

// Auto-attach pausing every new target until it has been set up, so its first request is seen.
QJsonObject collegamentoAutomatico() {
    return {{s("autoAttach"), true}, {s("waitForDebuggerOnStart"), true}, {s("flatten"), true}};
}

} // namespace

MonitorPagine::MonitorPagine(IMessaggi& messaggi, bool intercetta, bool pagineBrowserAmmesse,
                             QObject* parent)
    : QObject(parent), m_messaggi(messaggi), m_intercetta(intercetta),
      m_pagineBrowserAmmesse(pagineBrowserAmmesse) {}

void MonitorPagine::impostaGestori(IBrowser::Gestori gestori) {
    m_gestori = std::move(gestori);
}

bool MonitorPagine::collegato() const {
    return m_canale && m_canale->aperto();
}

void MonitorPagine::collega(CanaleDevTools& canale, int attesaMs,
                            std::function<void(QString errore)> pronto) {
    dimentica();
    m_canale = &canale;
    connect(&canale, &CanaleDevTools::evento, this, &MonitorPagine::suEvento);
    // Discovery and auto-attach are in place before any window is made, so no first request
    // goes unseen.
    const auto passo = [this, attesaMs, pronto](const QString& metodo, const QJsonObject& parametri,
                                                std::function<void()> dopo) {
        if (!m_canale)
            return; // dropped meanwhile, with whoever waited
        m_canale->invia(
            metodo, parametri, {},
            [metodo, pronto, dopo = std::move(dopo)](const QJsonObject&, const QString& errore) {
                if (errore.isEmpty())
                    dopo();
                else
                    pronto(metodo + s(": ") + errore);
            },
            attesaMs);
    };
    passo(s("Browser.getVersion"), {}, [passo, pronto] {
        passo(s("Target.setDiscoverTargets"), {{s("discover"), true}}, [passo, pronto] {
            passo(s("Target.setAutoAttach"), collegamentoAutomatico(), [pronto] { pronto({}); });
        });
    });
}

void MonitorPagine::dimentica() {
    if (m_canale)
        m_canale->disconnect(this);
    m_canale = nullptr;
    // Whatever waited on the old browser is dropped: it will not answer any more.
    ++m_generazione;
    m_attesaNuovaPagina = {};
    m_finestraInCorso = false;
    m_targetDiSessione.clear();
    m_pagine.clear();
    m_finestre.clear();
}

void MonitorPagine::attendiNuovaPagina(TargetPronto poi, int attesaMs) {
    m_attesaNuovaPagina = std::move(poi);
    const quint64 generazione = m_generazione;
    QTimer::singleShot(attesaMs, this, [this, generazione] {
        if (generazione == m_generazione && m_attesaNuovaPagina)
            std::exchange(m_attesaNuovaPagina, {})({});
    });
}

void MonitorPagine::aggiungiFinestra(qint64 finestra, const QString& target, bool senzaMenu) {
    m_finestre.insert(finestra, {target, senzaMenu});
    if (m_pagine.contains(target))
        m_pagine[target].finestra = finestra;
}

void MonitorPagine::naviga(qint64 finestra, const QString& url) {
    navigaTarget(m_finestre.value(finestra).target, url);
}

void MonitorPagine::suEvento(const QString& metodo, const QJsonObject& p, const QString& sessione) {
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
        if (m_attesaNuovaPagina && info.value(s("type")).toString() == s("page") &&
            info.value(s("openerId")).toString().isEmpty())
            std::exchange(m_attesaNuovaPagina, {})(info.value(s("targetId")).toString());
    } else if (metodo == s("Target.targetInfoChanged")) {
        controllaCaricamento(p.value(s("targetInfo")).toObject());
    } else if (metodo == s("Target.targetDestroyed")) {
        const QString target = p.value(s("targetId")).toString();
        m_pagine.remove(target);
        for (auto it = m_finestre.begin(); it != m_finestre.end();)
            it = it->target == target ? m_finestre.erase(it) : std::next(it);
    }
}

void MonitorPagine::suCollegamento(const QJsonObject& p, const QString& sessioneMadre) {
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
    if (m_intercetta)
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
    if (info.value(s("openerId")).toString().isEmpty()) {
        if (!m_finestraInCorso && !m_attesaNuovaPagina)
            controllaFinestra(target);
        return riprendiPagina(info, sessione, inAttesa);
    }
    gestisciPopup(info, sessione, inAttesa);
}

void MonitorPagine::gestisciPopup(const QJsonObject& info, const QString& sessione, bool inAttesa) {
    const QString target = info.value(s("targetId")).toString();
    if (!m_gestori.newWindow)
        return riprendiPagina(info, sessione, inAttesa);
    // The pop-up waits, held by the debugger, until the handler has answered.
    const quint64 generazione = m_generazione;
    auto rispondi = [this, info, target, sessione, inAttesa,
                     generazione](std::optional<qint64> finestra, bool annulla) {
        if (generazione != m_generazione || !collegato() ||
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

void MonitorPagine::riprendiPagina(const QJsonObject& info, const QString& sessione,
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
        navigaTarget(target, inSospeso);
    controllaCaricamento(info);
}

void MonitorPagine::suRichiestaSospesa(const QJsonObject& p, const QString& sessione) {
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
        navigaTarget(m_finestre.value(destinazione).target, url);
        return;
    }
    bool annulla = false;
    if (m_gestori.beforeNavigate)
        m_gestori.beforeNavigate(url, annulla);
    if (!collegato())
        return; // the browser went away while the handler decided
    if (annulla)
        blocca();
    else
        m_canale->invia(s("Fetch.continueRequest"), {{s("requestId"), richiesta}}, sessione);
}

void MonitorPagine::chiudiTarget(const QString& target) {
    if (collegato() && m_pagine.contains(target))
        m_canale->invia(s("Target.closeTarget"), {{s("targetId"), target}});
}

void MonitorPagine::controllaFinestra(const QString& target) {
    // A page that no page opened and that the program did not ask for: a new tab of a window
    // the customer has (kept), or a new window (Ctrl+N from any window, the app menu's new
    // window), which would have a toolbar and the browser's settings: closed.
    const quint64 generazione = m_generazione;
    m_canale->invia(s("Browser.getWindowForTarget"), {{s("targetId"), target}}, {},
                    [this, target, generazione](const QJsonObject& r, const QString& errore) {
                        if (generazione != m_generazione || !errore.isEmpty() || !collegato())
                            return;
                        const qint64 finestra = r.value(s("windowId")).toInteger();
                        if (!m_finestre.contains(finestra))
                            return chiudiFinestraRespinta(target);
                        if (m_pagine.contains(target))
                            m_pagine[target].finestra = finestra;
                    });
}

void MonitorPagine::controllaFinestre() {
    if (!collegato())
        return;
    // DevTools tells nothing when a page changes window: its target stays the same.
    const quint64 generazione = m_generazione;
    for (auto it = m_pagine.cbegin(); it != m_pagine.cend(); ++it) {
        if (it->annullata || it->sessione.isEmpty())
            continue; // going anyway
        const QString target = it.key();
        m_canale->invia(s("Browser.getWindowForTarget"), {{s("targetId"), target}}, {},
                        [this, target, generazione](const QJsonObject& r, const QString& errore) {
                            if (generazione != m_generazione || !errore.isEmpty() || !collegato() ||
                                !m_pagine.contains(target))
                                return;
                            const qint64 finestra = r.value(s("windowId")).toInteger();
                            const qint64 prima = std::exchange(m_pagine[target].finestra, finestra);
                            if (prima != 0 && prima != finestra && !m_finestre.contains(finestra))
                                chiudiFinestraRespinta(target);
                        });
    }
}

void MonitorPagine::chiudiFinestraRespinta(const QString& target) {
    if (m_pagine.contains(target) && std::exchange(m_pagine[target].annullata, true))
        return; // already being closed
    emit finestraRespinta();
    m_canale->invia(s("Target.closeTarget"), {{s("targetId"), target}});
}

void MonitorPagine::respingi(const QString& target, const QString& url) {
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

void MonitorPagine::controllaCaricamento(const QJsonObject& info) {
    const QString target = info.value(s("targetId")).toString();
    const QString url = info.value(s("url")).toString();
    if (info.value(s("type")).toString() != s("page")) {
        // Developer tools that opened all the same are closed.
        if (url.startsWith(s("devtools:")) && !m_pagineBrowserAmmesse && collegato()) {
            emit indirizzoRespinto(url);
            m_canale->invia(s("Target.closeTarget"), {{s("targetId"), target}});
        }
        return;
    }
    if (indirizzoVietato(url) && !m_pagineBrowserAmmesse) {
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

void MonitorPagine::valuta(qint64 finestra, const QString& espressione, bool gestoUtente,
                           Valore poi) {
    const QString sessione = m_pagine.value(m_finestre.value(finestra).target).sessione;
    if (!collegato() || sessione.isEmpty())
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

void MonitorPagine::indirizziPagine(std::function<void(const QStringList&)> poi) {
    if (!collegato())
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

void MonitorPagine::navigaTarget(const QString& target, const QString& url) {
    Pagina& pagina = m_pagine[target];
    if (pagina.sessione.isEmpty()) {
        // Not yet attached: the navigation starts once the monitor is in place.
        pagina.navigazioneInSospeso = url;
        return;
    }
    m_canale->invia(s("Page.navigate"), {{s("url"), url}}, pagina.sessione);
}

} // namespace zt
