#include "platform/chromium/ChromiumBrowser.h"

#include "platform/chromium/CanaleDevTools.h"
#include "platform/chromium/IndirizziVietati.h"

#include <QJsonObject>

namespace zt {

namespace {

const QString kPaginaVuota = QStringLiteral("about:blank");

QString s(const char* testo) {
    return QString::fromLatin1(testo);
}

} // namespace

ChromiumBrowser::ChromiumBrowser(OpzioniChromium opzioni, IMessaggi& messaggi, QObject* parent)
    : QObject(parent), m_avvio(std::move(opzioni)),
      m_monitor(messaggi, m_avvio.opzioni().monitor, m_avvio.opzioni().pagineBrowserAmmesse) {
    connect(&m_monitor, &MonitorPagine::indirizzoRespinto, this,
            &ChromiumBrowser::indirizzoRespinto);
    connect(&m_monitor, &MonitorPagine::finestraRespinta, this, &ChromiumBrowser::finestraRespinta);
    connect(&m_avvio, &AvvioChromium::terminato, this, [this] {
        dimentica();
        emit browserTerminato();
    });
}

ChromiumBrowser::~ChromiumBrowser() {
    chiudi();
}

void ChromiumBrowser::impostaGestori(Gestori gestori) {
    m_monitor.impostaGestori(std::move(gestori));
}

void ChromiumBrowser::impostaPreferiti(const QList<Preferito>& preferiti) {
    // A running browser keeps its bookmarks file to itself; the list reaches the next profile.
    m_preferiti = preferiti;
}

void ChromiumBrowser::impostaAspetto(const AspettoBrowser& aspetto) {
    m_aspetto = aspetto;
}

bool ChromiumBrowser::inEsecuzione() const {
    return m_avvio.inEsecuzione();
}

QString ChromiumBrowser::cartellaProfilo() const {
    return m_avvio.cartellaProfilo();
}

qint64 ChromiumBrowser::pidProcesso() const {
    return m_avvio.pid();
}

bool ChromiumBrowser::senzaMenu(qint64 finestra) const {
    return m_monitor.senzaMenu(finestra);
}

QList<qint64> ChromiumBrowser::finestre() const {
    return m_monitor.finestre();
}

void ChromiumBrowser::valuta(qint64 finestra, const QString& espressione, bool gestoUtente,
                             Valore poi) {
    m_monitor.valuta(finestra, espressione, gestoUtente, std::move(poi));
}

void ChromiumBrowser::indirizziPagine(std::function<void(const QStringList&)> poi) {
    m_monitor.indirizziPagine(std::move(poi));
}

void ChromiumBrowser::apriFinestra(bool mostraMenu, const QString& url, FinestraPronta poi) {
    const QString indirizzo = url.isEmpty() ? m_aspetto.paginaIniziale : url;
    const bool senzaMenu = !mostraMenu || !m_aspetto.barraIndirizzi;
    if (!inEsecuzione()) {
        try {
            m_avvio.preparaProfilo(m_preferiti, m_aspetto);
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
                m_avvio.scartaProfilo();
            }
            if (id && !indirizzo.isEmpty() &&
                indirizzo.compare(kPaginaVuota, Qt::CaseInsensitive) != 0)
                m_monitor.naviga(*id, indirizzo);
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
        dimentica();
        m_avvio.avvia();
    } catch (const std::exception& e) {
        avvioRiuscito(false, QString::fromUtf8(e.what()));
        return;
    }
    // The monitor is set up before any window is made, so no first request goes unseen.
    m_monitor.collega(*m_avvio.canale(), m_avvio.opzioni().attesaAvvioMs,
                      [this](const QString& errore) { avvioRiuscito(errore.isEmpty(), errore); });
}

void ChromiumBrowser::avvioRiuscito(bool riuscito, const QString& errore) {
    const auto attese = std::exchange(m_attesePronto, {});
    m_pronto = riuscito;
    if (!riuscito) {
        qWarning("Chromium: %s", qPrintable(errore));
        // Nothing half-started is kept, and the next try starts from a fresh profile.
        fermaProcesso();
        m_avvio.scartaProfilo();
    }
    for (const auto& poi : attese)
        poi(riuscito);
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
        if (senzaMenu && !m_avvio.opzioni().headless)
            return creaFinestraApp(fatto);
        m_avvio.canale()->invia(s("Target.createTarget"),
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
    m_finestraInCorso = !m_codaFinestre.empty() && inEsecuzione();
    // Until it is registered, a page in a window nobody knows is the one being made.
    m_monitor.impostaFinestraInCorso(m_finestraInCorso);
    if (m_codaFinestre.empty())
        return;
    const auto passo = std::move(m_codaFinestre.front());
    m_codaFinestre.pop_front();
    if (!m_finestraInCorso)
        return;
    passo();
}

void ChromiumBrowser::creaFinestraApp(TargetPronto poi) {
    // DevTools cannot make an app-mode window; a second start on the same profile hands the
    // request to the running browser, which opens it. Its page is the next new page target.
    if (!m_avvio.chiediFinestraApp(kPaginaVuotaApp))
        return poi({});
    m_monitor.attendiNuovaPagina(std::move(poi), m_avvio.opzioni().attesaAvvioMs);
}

void ChromiumBrowser::registraFinestra(const QString& target, bool senzaMenu, FinestraPronta poi) {
    m_avvio.canale()->invia(
        s("Browser.getWindowForTarget"), {{s("targetId"), target}}, {},
        [this, target, senzaMenu, poi](const QJsonObject& r, const QString& errore) {
            if (!errore.isEmpty()) {
                qWarning("Chromium: %s", qPrintable(errore));
                poi(std::nullopt);
            } else {
                const qint64 id = r.value(s("windowId")).toInteger();
                m_monitor.aggiungiFinestra(id, target, senzaMenu);
                poi(id);
            }
            prossimaFinestra();
        });
}

void ChromiumBrowser::dimentica() {
    // Whatever waited on the old browser is dropped: it will not answer any more.
    m_monitor.dimentica();
    m_pronto = false;
    m_codaFinestre.clear();
    m_finestraInCorso = false;
}

void ChromiumBrowser::fermaProcesso() {
    if (!m_avvio.haProcesso())
        return;
    dimentica();
    m_avvio.ferma();
}

bool ChromiumBrowser::chiudi() {
    const bool eraAttivo = inEsecuzione();
    m_attesePronto.clear(); // a start in progress is given up, and nobody is told
    fermaProcesso();
    m_avvio.scartaProfilo();
    return eraAttivo;
}

} // namespace zt
