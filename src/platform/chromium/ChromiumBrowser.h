#pragma once

#include "platform/browser/IBrowser.h"
#include "platform/chromium/AvvioChromium.h"
#include "platform/chromium/MonitorPagine.h"

#include <QObject>
#include <deque>
#include <functional>
#include <vector>

namespace zt {

class IMessaggi;

// Chromium driven over its DevTools pipe: the browser automation and the window monitor.
// AvvioChromium owns the process, its profile and the pipe; MonitorPagine watches the pages over
// that pipe; this joins them behind IBrowser: it starts the browser when a window is asked
// for, makes the windows one at a time and ends it all at the logout.
class ChromiumBrowser final : public QObject, public IBrowser {
    Q_OBJECT
public:
    ChromiumBrowser(OpzioniChromium opzioni, IMessaggi& messaggi, QObject* parent = nullptr);
    ~ChromiumBrowser() override;

    void impostaGestori(Gestori gestori) override;
    void impostaPreferiti(const QList<Preferito>& preferiti) override;
    void impostaAspetto(const AspettoBrowser& aspetto) override;
    void apriFinestra(bool mostraMenu, const QString& url, FinestraPronta poi) override;
    bool chiudi() override;
    bool inEsecuzione() const override;

    // The language of Chromium's own texts for the sessions it starts from now on.
    void impostaLingua(const QLocale& lingua) { m_avvio.impostaLingua(lingua); }
    const QLocale& lingua() const { return m_avvio.opzioni().lingua; }
    // The profile folder the browser of the session uses, empty when there is none.
    QString cartellaProfilo() const;
    qint64 pidProcesso() const;
    // Whether the window was opened in app mode (no toolbar, no menus).
    bool senzaMenu(qint64 finestra) const;
    // The windows this program opened that are still there.
    QList<qint64> finestre() const;
    using Valore = MonitorPagine::Valore;
    // Runs a script in a window's page (for diagnostics and tests). `gestoUtente` makes it
    // count as a user's action (pop-ups are allowed after one).
    void valuta(qint64 finestra, const QString& espressione, bool gestoUtente, Valore poi);
    // Another program's window was just shown: a page the browser moved into a window this
    // program did not make is closed (finestraRespinta).
    void controllaFinestre() { m_monitor.controllaFinestre(); }
    // Addresses of every page target the browser has, in its order (empty when not running).
    void indirizziPagine(std::function<void(const QStringList& indirizzi)> poi);

signals:
    // The browser process ended without being asked to.
    void browserTerminato();
    // A page reached a forbidden address (a file, a browser page) and is being sent back or
    // closed.
    void indirizzoRespinto(const QString& url);
    // A window the program did not make (Ctrl+N, a menu's new window) was closed.
    void finestraRespinta();

private:
    using Pronto = std::function<void(bool pronto)>;
    using TargetPronto = MonitorPagine::TargetPronto;

    void quandoPronto(Pronto poi);
    void avvioRiuscito(bool riuscito, const QString& errore);
    void creaFinestra(bool senzaMenu, FinestraPronta poi);
    void prossimaFinestra();
    void creaFinestraApp(TargetPronto poi);
    void registraFinestra(const QString& target, bool senzaMenu, FinestraPronta poi);
    void fermaProcesso();
    void dimentica();

    AvvioChromium m_avvio;
    MonitorPagine m_monitor;
    QList<Preferito> m_preferiti;
    AspettoBrowser m_aspetto;
    bool m_pronto = false;                            // the monitor is set up: windows may be made
    std::vector<Pronto> m_attesePronto;               // callers waiting for the browser to start
    std::deque<std::function<void()>> m_codaFinestre; // one window is made at a time
    bool m_finestraInCorso = false;
};

} // namespace zt
