#pragma once

#include "platform/browser/IBrowser.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

namespace zt {

class CanaleDevTools;
class IMessaggi;

// The window monitor over a running browser's DevTools pipe: every page and frame target is
// attached while the browser holds it; each page raises windowLoad once, when it first shows
// an address; every document request (main frame and frames) is held until beforeNavigate
// decides; a pop-up raises newWindow and goes to the handler's window, if it gives one; a page
// that reaches a forbidden address is sent back. It also keeps the windows the program opened
// (Chromium's window id and its page target).
class MonitorPagine final : public QObject {
    Q_OBJECT
public:
    using TargetPronto = std::function<void(const QString& target)>;
    // The value of a script, or an error text (empty on success).
    using Valore = std::function<void(const QJsonValue& valore, const QString& errore)>;

    // `intercetta`: documents are held for beforeNavigate (off only to measure what it costs);
    // `pagineBrowserAmmesse`: the browser's own pages are let through (tests only).
    MonitorPagine(IMessaggi& messaggi, bool intercetta, bool pagineBrowserAmmesse,
                  QObject* parent = nullptr);

    void impostaGestori(IBrowser::Gestori gestori);
    // Starts watching the browser at the other end of `canale`: targets discovered and
    // attached, each new one held until it is watched. `pronto` gets an error text, empty once
    // every window to come will be seen from its first request.
    void collega(CanaleDevTools& canale, int attesaMs, std::function<void(QString errore)> pronto);
    // Drops the browser and everything known of it: late answers of the old one do nothing.
    void dimentica();

    // The next page that no page opened is handed to `poi` (an app-mode window being made by a
    // second start); an empty target when none came within `attesaMs`.
    void attendiNuovaPagina(TargetPronto poi, int attesaMs);
    void aggiungiFinestra(qint64 finestra, const QString& target, bool senzaMenu);
    // While the program makes a window of its own, a page in a window it does not know yet is
    // that window's; otherwise such a page (a window the customer opened with Ctrl+N) is closed.
    void impostaFinestraInCorso(bool inCorso) { m_finestraInCorso = inCorso; }
    bool senzaMenu(qint64 finestra) const { return m_finestre.value(finestra).senzaMenu; }
    // Looks again at the window of every page (another program's window was just shown): a page
    // the browser moved out of the window it was in (a tab dragged out, a pop-up shown as a
    // tab, an app window's "open in the browser") into a window the program did not make is
    // closed. Pages seen for the first time only have their window noted.
    void controllaFinestre();
    QList<qint64> finestre() const { return m_finestre.keys(); }
    // Opens `url` in a window's page, through beforeNavigate like any other document.
    void naviga(qint64 finestra, const QString& url);
    // Runs a script in a window's page. `gestoUtente` makes it count as a user's action
    // (pop-ups are allowed after one).
    void valuta(qint64 finestra, const QString& espressione, bool gestoUtente, Valore poi);
    // Addresses of every page target the browser has, in its order (empty when not running).
    void indirizziPagine(std::function<void(const QStringList& indirizzi)> poi);

signals:
    // A page reached a forbidden address (a file, a browser page) and is being sent back or
    // closed.
    void indirizzoRespinto(const QString& url);
    // A window the program did not make (a normal window with a toolbar, asked with Ctrl+N)
    // was closed.
    void finestraRespinta();

private:
    struct Pagina {
        QString sessione;
        bool finestraCaricata = false;
        QString navigazioneInSospeso;
        qint64 destinazionePopup = 0; // window that takes this pop-up's page
        bool annullata = false;       // a pop-up the handler refused
        QString respinto;             // the forbidden address it is being sent back from
        QString ultimoIndirizzo;      // the last address it showed that was not forbidden
        qint64 finestra = 0;          // the window it was last seen in (0: not yet looked at)
    };
    struct Finestra {
        QString target;
        bool senzaMenu = false;
    };

    bool collegato() const;
    void navigaTarget(const QString& target, const QString& url);
    void suEvento(const QString& metodo, const QJsonObject& p, const QString& sessione);
    void suCollegamento(const QJsonObject& p, const QString& sessioneMadre);
    void gestisciPopup(const QJsonObject& info, const QString& sessione, bool inAttesa);
    void riprendiPagina(const QJsonObject& info, const QString& sessione, bool inAttesa);
    void suRichiestaSospesa(const QJsonObject& p, const QString& sessione);
    void chiudiTarget(const QString& target);
    void controllaCaricamento(const QJsonObject& infoTarget);
    void respingi(const QString& target, const QString& url);
    void controllaFinestra(const QString& target);
    void chiudiFinestraRespinta(const QString& target);

    IMessaggi& m_messaggi;
    const bool m_intercetta;
    const bool m_pagineBrowserAmmesse;
    IBrowser::Gestori m_gestori;
    QPointer<CanaleDevTools> m_canale;
    TargetPronto m_attesaNuovaPagina;
    bool m_finestraInCorso = false;
    quint64 m_generazione = 0; // changes with every browser, so late answers of an old one go
    QHash<QString, QString> m_targetDiSessione;
    QHash<QString, Pagina> m_pagine;
    QHash<qint64, Finestra> m_finestre;
};

} // namespace zt
