/*
 * Decides whether the browser may open an address and records the visited pages in the session
 * log. The browser's events arrive through the handlers installed by collega(): a navigation
 * passes through PaginaAccettata(), which either lets it go on to the log or shows the refusal and
 * cancels it. The filter reads the restriction flag, the current domain and the favourites from
 * the session's state on each call, so a change there counts from the next page. An address
 * accepted as a favourite or home page also becomes the source of the session's domain.
 */
#include "browsing/Navigazione.h"

#include "config/TClientConfig.h"
#include "config/TConfig.h"
#include "core/StatoFinestra.h"
#include "core/VoceLog.h"
#include "platform/clock/IClock.h"
#include "platform/messages/IMessaggi.h"

#include <QCoreApplication>

namespace zt {

namespace {
// The customer's text, the source of its translations (context "Cliente").
constexpr const char* kTestoRifiutoItaliano =
    QT_TRANSLATE_NOOP("Cliente", "L'accesso alla pagina \"%1\" è stato negato a causa delle "
                                 "restrizioni impostate sull'account.");
} // namespace

const QString Navigazione::kTestoRifiuto = QString::fromUtf8(kTestoRifiutoItaliano);

Navigazione::Navigazione(Servizi servizi) : m_s(std::move(servizi)) {}

// Maps one character to one character, so the length stays the same and a position found in the
// original text is valid in the result; ImpostaDominiocorrente() relies on this.
QString Navigazione::maiuscole(const QString& testo) {
    QString out = testo;
    for (QChar& c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return out;
}

QString Navigazione::minuscole(const QString& testo) {
    QString out = testo;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return out;
}

namespace {

// True when `testo` with a-z in upper case starts with `alto`, without a copy of `testo`.
bool iniziaInMaiuscolo(QStringView testo, QStringView alto) {
    // Keeps testo[i] inside the text in the loop below. `alto` must already be in upper case,
    // since only `testo` is converted.
    if (alto.size() > testo.size())
        return false;
    for (qsizetype i = 0; i < alto.size(); ++i) {
        QChar c = testo[i];
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
        if (c != alto[i])
            return false;
    }
    return true;
}

} // namespace

bool Navigazione::iniziaPaginaConsentita(QStringView alto) {
    m_indice.segui(m_s.sessione.stato().UrlPreferiti);
    return m_indice.iniziaUnPreferito(alto) || iniziaInMaiuscolo(m_s.config.HomePage, alto);
}

bool Navigazione::PaginaAccettata(const QString& url) {
    // One upper-case copy serves every test: with a-z and A-Z mapped both ways, the address
    // in lower case holds "about:blank" exactly when in upper case it holds "ABOUT:BLANK".
    const QString alto = maiuscole(url);
    if (alto.contains(QLatin1String("ABOUT:BLANK")) || alto.contains(QLatin1String("JAVASCRIPT")))
        return true;
    if (!m_s.sessione.stato().LinkEsterniDisabilitati)
        return true;
    // An empty domain is contained in every text, so without the isEmpty() test it would let every
    // address through.
    const QString dominio = maiuscole(m_s.sessione.stato().DominioCorrenteSessione);
    if (!dominio.isEmpty() && alto.contains(dominio))
        return true;

    const bool barraFinale = url.endsWith(QLatin1Char('/'));
    const QStringView senzaBarra = QStringView(alto).chopped(barraFinale ? 1 : 0);
    if (!senzaBarra.isEmpty() && iniziaPaginaConsentita(senzaBarra)) {
        ImpostaDominiocorrente(barraFinale ? url.chopped(1) : url);
        return true;
    }
    if (m_s.portaInPrimoPiano)
        m_s.portaInPrimoPiano();
    m_s.messaggi.messageBox(QCoreApplication::translate("Cliente", kTestoRifiutoItaliano)
                                .arg(barraFinale ? url.chopped(1) : url));
    return false;
}

void Navigazione::ImpostaDominiocorrente(const QString& url) {
    QString d = maiuscole(url);
    // Scheme, colon and the two slashes; an address without a colon loses two characters.
    d.remove(0, url.indexOf(QLatin1Char(':')) + 1 + 2);
    const auto barra = url.indexOf(QLatin1Char('\\')) + 1;
    if (barra > 0)
        d.truncate(barra - 1);
    const auto www = d.indexOf(QLatin1String("WWW."));
    if (www >= 0)
        d.remove(0, www + 4);
    m_s.sessione.ImpostaDominio(d);
}

void Navigazione::aggiungiLog(const QString& url) {
    m_s.sessione.stato().SessionLog += voceLog(m_s.clock.adesso(), url, m_s.regionali);
}

// `annulla` is written in both cases, whatever value it came in with.
void Navigazione::ChromiumPrimaDiNavigare(const QString& nuovoUrl, bool& annulla) {
    const bool accettata = PaginaAccettata(nuovoUrl);
    annulla = !accettata;
    if (accettata && !minuscole(nuovoUrl).contains(QLatin1String("about:blank")))
        aggiungiLog(nuovoUrl);
}

void Navigazione::ChromiumPaginaCaricata(const QString& url) {
    if (!url.isEmpty() && !minuscole(url).contains(QLatin1String("about:blank")))
        aggiungiLog(url);
}

void Navigazione::ChromiumNuovaFinestra(const IBrowser::RispostaNuovaFinestra& rispondi) {
    if (!m_browser) {
        m_s.messaggi.messageBox(
            QCoreApplication::translate("Cliente", "Impossibile aprire la pagina."));
        // The request is answered on the failing paths too, with no window.
        return rispondi(std::nullopt, false);
    }
    // An empty window: the browser then loads the page that asked for it.
    m_browser->apriFinestra(m_s.sessione.stato().VisualizzaMenuIEUtente,
                            QStringLiteral("about:blank"),
                            [this, rispondi](std::optional<qint64> finestra) {
                                if (!finestra)
                                    m_s.messaggi.messageBox(QCoreApplication::translate(
                                        "Cliente", "Impossibile aprire la pagina."));
                                rispondi(finestra, false);
                            });
}

// The handlers hold `this` and the browser is kept by pointer, so neither object may go away while
// the other still uses it. Connect before CreaPreferiti(), which hands the favourites to the
// browser only if one is set.
void Navigazione::collega(IBrowser& browser) {
    m_browser = &browser;
    IBrowser::Gestori g;
    g.windowLoad = [this](const QString& url) { ChromiumPaginaCaricata(url); };
    g.beforeNavigate = [this](const QString& url, bool& annulla) {
        ChromiumPrimaDiNavigare(url, annulla);
    };
    g.newWindow = [this](IBrowser::RispostaNuovaFinestra rispondi) {
        ChromiumNuovaFinestra(rispondi);
    };
    browser.impostaGestori(std::move(g));
}

} // namespace zt
