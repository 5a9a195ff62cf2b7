#pragma once

#include "platform/stampa/ICodaStampa.h"

#include <QString>
#include <functional>

namespace zt {

class Archivio;
class IClock;
class IMessaggi;
class IRegionalSettings;
class IStatoSessione;
class TConfig;

// The customers' prints at the workstation. Every job of the customers' account waits held on
// the workstation's queue; while a session is open each new one is counted (the document's
// pages times its copies, once), offered to the customer at its price, and on Si charged in one
// archive transaction with its row of `Stampe`; only after that commit is it sent to the shop's
// printer. On No, a prepaid balance short of the price, or pages that cannot be counted, it is
// cancelled and nothing is charged. Jobs of other accounts are never touched.
// Exactly once: the archive's row (by the job's key) says a job was charged, so it is never
// asked or charged again; a row still "addebitata" is a paid job not yet known to be released,
// which the next check releases (a job already on its way is not sent again) and marks
// "rilasciata".
class StampeSessione {
public:
    struct Contesto {
        ICodaStampa& coda;
        Archivio& archivio;
        IStatoSessione& sessione;
        const TConfig& config;
        IMessaggi& messaggi;
        const IClock& clock;
        const IRegionalSettings& regionali;
        QString account;    // the customers' account, whose jobs these are
        QString postazione; // this workstation's name, as in the session rows
    };
    explicit StampeSessione(const Contesto& contesto);

    // One look at the queue (the window's clock calls it): releases what is paid, asks for each
    // new job of the open session, cancels what waits with no session open. Never throws; a
    // failure of the archive or of the print server waits for the next call. Not re-entered
    // while its question is open.
    void controlla();
    // At the program's start: what a stopped client charged and did not release is released
    // (the print server is asked only when the archive holds such a row).
    void avvio();
    // At a login: a job of the customers' account made before the session began is cancelled
    // unasked, as it would have been with nobody logged in; a newer one is the customer's.
    void login();
    // At logout: every job of the customers' account still waiting unpaid is cancelled.
    void logout();

    // Steps named to an observer: tests stop the program between the debit and the release.
    using Osservatore = std::function<void(const char* passo)>;
    void osserva(Osservatore o) { m_osservatore = std::move(o); }

private:
    // Jobs made before `annullaPrimaDi` (seconds since the epoch), or any without a customer,
    // are cancelled unasked.
    void esamina(bool conCliente, qint64 annullaPrimaDi);
    void rilasciaPagate();
    void chiedi(const LavoroStampa& lavoro);
    void annullaConAvviso(const LavoroStampa& lavoro, const QString& testo);
    double prezzo(const LavoroStampa& lavoro) const;

    Contesto m_c;
    bool m_inCorso = false;
    // The archive's rows still to release are read at the first check (what a stopped client
    // left) and again only while some are left: not at every tick of every workstation.
    bool m_righeDaVedere = true;
    Osservatore m_osservatore;
};

} // namespace zt
