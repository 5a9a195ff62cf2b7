#pragma once

#include "platform/browser/IBrowser.h"
#include "platform/chromium/ProfiloChromium.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <memory>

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
    QStringList argomentiAggiunti;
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
    qint64 apriFinestra(bool mostraMenu, const QString& url) override;
    bool chiudi() override;
    bool inEsecuzione() const override;

    // The profile folder of the running session, empty when there is none.
    QString cartellaProfilo() const;
    qint64 pidProcesso() const;
    // Whether the window was opened in app mode (no toolbar, no menus).
    bool senzaMenu(qint64 finestra) const;
    // The windows this program opened that are still there.
    QList<qint64> finestre() const { return m_finestre.keys(); }
    // Runs a script in a window's page and returns its value (for diagnostics and tests).
    // `gestoUtente` makes it count as a user's action (pop-ups are allowed after one).
    QJsonValue valuta(qint64 finestra, const QString& espressione, bool gestoUtente = false);
    // Addresses of every page target the browser has now, in its order.
    QStringList indirizziPagine();

signals:
    // The browser process ended without being asked to.
    void browserTerminato();

private:
    struct Pagina {
        QString sessione;
        bool finestraCaricata = false;
        QString navigazioneInSospeso;
        qint64 destinazionePopup = 0; // window that takes this pop-up's page
        bool annullata = false;       // a pop-up the handler refused
    };
    struct Finestra {
        QString target;
        bool senzaMenu = false;
    };

    void avvia();
    AspettoBrowser leggiAspetto(bool& barraIndirizzi) const;
    qint64 creaFinestra(bool senzaMenu);
    QString attendiNuovaPagina(const QSet<QString>& note);
    void naviga(const QString& target, const QString& url);
    void fermaProcesso();
    void dimentica();

    void suEvento(const QString& metodo, const QJsonObject& p, const QString& sessione);
    void suCollegamento(const QJsonObject& p, const QString& sessioneMadre);
    void gestisciPopup(const QString& target);
    void suRichiestaSospesa(const QJsonObject& p, const QString& sessione);
    void chiudiTarget(const QString& target);
    void controllaCaricamento(const QJsonObject& infoTarget);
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
    QHash<QString, QString> m_targetDiSessione;
    QHash<QString, Pagina> m_pagine;
    QHash<qint64, Finestra> m_finestre;
};

} // namespace zt
