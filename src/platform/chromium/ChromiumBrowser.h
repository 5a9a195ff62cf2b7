#pragma once

#include "platform/browser/IBrowser.h"
#include "platform/chromium/ProfiloChromium.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QProcess;

namespace zt {

class CanaleDevTools;
class IMessaggi;
class IRegistro;

struct OpzioniChromium {
    QString eseguibile = QStringLiteral("/usr/bin/chromium");
    // Without a window on screen: only for tests and measurements.
    bool headless = false;
    // Where the per-session profile folders are made; empty means the temporary folder.
    QString cartellaProfili;
    // The window monitor (before-navigate interception). Off only to measure what it costs.
    bool monitor = true;
    int attesaAvvioMs = 60000;
    // The language of Chromium's own texts (menus, dialogs, error pages): the workstation's.
    QLocale lingua = QLocale::system();
    // Lets the browser's own pages through the window monitor. Only for tests that read the
    // browser's state back (its bookmarks page); customers never get it.
    bool pagineBrowserAmmesse = false;
    QStringList argomentiAggiunti;
    // The program that starts the browser under the customers' account (a kiosk
    // installation's zentorival-esegui), and that account's folder where it makes the
    // profiles; empty: the browser runs under this program's account, its profile in
    // `cartellaProfili`.
    QString avvioClienti;
    QString cartellaProfiliClienti;

    // Starts the browser through `avvio` under the account that owns it (the starter is
    // set-user-ID to it), its profiles in that account's home.
    void sottoAccountDi(const QString& avvio);
};

// Chromium driven over its DevTools pipe: the browser automation and the window monitor.
// Every page target raises windowLoad once, when it first shows an address; every document
// request (main frame and frames) is held until beforeNavigate decides; a pop-up raises
// newWindow and goes to the handler's window, if it gives one.
class ChromiumBrowser final : public QObject, public IBrowser {
    Q_OBJECT
public:
    ChromiumBrowser(OpzioniChromium opzioni, IMessaggi& messaggi, IRegistro* registro = nullptr,
                    QObject* parent = nullptr);
    ~ChromiumBrowser() override;

    void impostaGestori(Gestori gestori) override;
    void impostaPreferiti(const QList<Preferito>& preferiti) override;
    void apriFinestra(bool mostraMenu, const QString& url, FinestraPronta poi) override;
    bool chiudi() override;
    bool inEsecuzione() const override;

    // The profile folder the browser of the session uses, empty when there is none.
    QString cartellaProfilo() const;
    qint64 pidProcesso() const;
    // Whether the window was opened in app mode (no toolbar, no menus).
    bool senzaMenu(qint64 finestra) const;
    // The windows this program opened that are still there.
    QList<qint64> finestre() const { return m_finestre.keys(); }
    // The value of a script, or an error text (empty on success).
    using Valore = std::function<void(const QJsonValue& valore, const QString& errore)>;
    // Runs a script in a window's page (for diagnostics and tests). `gestoUtente` makes it
    // count as a user's action (pop-ups are allowed after one).
    void valuta(qint64 finestra, const QString& espressione, bool gestoUtente, Valore poi);
    // Addresses of every page target the browser has, in its order (empty when not running).
    void indirizziPagine(std::function<void(const QStringList& indirizzi)> poi);

signals:
    // The browser process ended without being asked to.
    void browserTerminato();
    // A page reached a forbidden address (a file, a browser page) and is being sent back or
    // closed.
    void indirizzoRespinto(const QString& url);

private:
    struct Pagina {
        QString sessione;
        bool finestraCaricata = false;
        QString navigazioneInSospeso;
        qint64 destinazionePopup = 0; // window that takes this pop-up's page
        bool annullata = false;       // a pop-up the handler refused
        QString respinto;             // the forbidden address it is being sent back from
        QString ultimoIndirizzo;      // the last address it showed that was not forbidden
    };
    struct Finestra {
        QString target;
        bool senzaMenu = false;
    };

    using Pronto = std::function<void(bool pronto)>;
    using TargetPronto = std::function<void(const QString& target)>;

    void quandoPronto(Pronto poi);
    void avvia();
    void avvioRiuscito(bool riuscito, const QString& errore);
    AspettoBrowser leggiAspetto(bool& barraIndirizzi) const;
    void creaFinestra(bool senzaMenu, FinestraPronta poi);
    void prossimaFinestra();
    void creaFinestraApp(TargetPronto poi);
    void registraFinestra(const QString& target, bool senzaMenu, FinestraPronta poi);
    void naviga(const QString& target, const QString& url);
    void fermaProcesso();
    void scartaProfilo();
    void dimentica();
    // The program and arguments that start Chromium with `argomenti`: directly, or through the
    // customers' account's starter (`principale`: the browser itself, which keeps its pipe and
    // gets its profile made; otherwise a short-lived start that hands over a request).
    std::pair<QString, QStringList> comando(const QStringList& argomenti, bool principale) const;

    void suEvento(const QString& metodo, const QJsonObject& p, const QString& sessione);
    void suCollegamento(const QJsonObject& p, const QString& sessioneMadre);
    void gestisciPopup(const QJsonObject& info, const QString& sessione, bool inAttesa);
    void riprendiPagina(const QJsonObject& info, const QString& sessione, bool inAttesa);
    void suRichiestaSospesa(const QJsonObject& p, const QString& sessione);
    void chiudiTarget(const QString& target);
    void controllaCaricamento(const QJsonObject& infoTarget);
    void respingi(const QString& target, const QString& url);
    void suProcessoFinito();

    OpzioniChromium m_opzioni;
    IMessaggi& m_messaggi;
    IRegistro* m_registro;
    Gestori m_gestori;
    QList<Preferito> m_preferiti;
    std::unique_ptr<ProfiloChromium> m_profilo;
    QProcess* m_processo = nullptr;
    CanaleDevTools* m_canale = nullptr;
    bool m_inChiusura = false;
    bool m_pronto = false;                            // the monitor is set up: windows may be made
    std::vector<Pronto> m_attesePronto;               // callers waiting for the browser to start
    std::deque<std::function<void()>> m_codaFinestre; // one window is made at a time
    bool m_finestraInCorso = false;
    TargetPronto m_attesaApp;  // the app-mode window being handed over, waiting for its target
    quint64 m_generazione = 0; // changes at every start, so late answers of an old one are dropped
    QHash<QString, QString> m_targetDiSessione;
    QHash<QString, Pagina> m_pagine;
    QHash<qint64, Finestra> m_finestre;
};

} // namespace zt
