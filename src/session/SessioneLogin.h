#pragma once

#include "archive/Biglietti.h"
#include "core/Parti.h"
#include "session/AvvisoCredito.h"
#include "session/GiornaleChiusure.h"
#include "session/IComandiGestore.h"
#include "session/SessioneInCorso.h"
#include "session/StatoSessione.h"

#include <QString>
#include <optional>

namespace zt {

class Archivio;
class IAutenticazioneCarta;
class IClock;
class IDesktopLock;
class IFinestraLogin;
class IIdleTime;
class IMessaggi;
class INavigazione;
class INotifiche;
class IProgrammi;
class IRegionalSettings;
class IRestrizioniUtente;
class StatoServizio;
class TClientConfig;
class TConfig;
struct RigaUtente;

// What the session logic works with: the session's state (its one owner), the settings, the
// archive, the platform services and the other parts of the window.
struct ContestoSessione {
    StatoSessione& sessione;
    TClientConfig& clientConfig;
    TConfig& config;
    Archivio& archivio;
    IClock& clock;
    IRegionalSettings& regionali;
    IMessaggi& messaggi;
    IIdleTime& inattivita;
    IDesktopLock& winLock;
    IFinestraLogin& finestra;
    IRestrizioniUtente& restrizioni;
    INavigazione& navigazione;
    IProgrammi& programmi;
    IAutenticazioneCarta& carta;
    INotifiche& notifiche;
};

// Login, session clock, charging and logout of the workstation. Runs on the main thread; the
// form forwards its events here. Each handler does its archive work to the end without letting
// other events run; a message it has for the user is shown (modally) only once that work is
// over, so no handler ever starts while another is half done.
class SessioneLogin final : public IComandiGestore, public IEventiSessione {
public:
    explicit SessioneLogin(const ContestoSessione& contesto);

    // A login attempt: by name and password when it comes from "Accedi" (or Enter in the
    // password), by smart card otherwise.
    void btConfermaClick(bool daPulsanteAccedi) override;
    // Opens the session of `utente`; the archive is open and `IDUtenteCorrente` (of the
    // session's state) names the user.
    void Login(const RigaUtente& utente);
    bool UtenteGiaConnesso(qint32 idUtente);

    void TimerAggiornaTimer() override;
    void TimerAddebitoTimer() override;
    // Ends the session; `chiudiRiga` also closes the session row.
    void Logout(bool chiudiRiga);
    void btLogoutClick() override;
    void ChiudiSessione() override;
    void aggiungiCredito(double importo) override;
    // Whole seconds without input; nothing when it could not be measured.
    std::optional<unsigned> SecondiInattivita() const;

    // Enter in `teUtente` moves the focus to `Password`; returns true when the key was used.
    bool teUtenteKeyPress(int tasto) override;
    // Enter in `Password` runs the credential login; returns true when the key was used.
    bool PasswordKeyPress(int tasto) override;

    // Applies settlements left by a logout during an archive outage (at start and before every
    // archive operation), and at start settles the session a client that died left open. Never
    // throws: what cannot be applied waits for the next time.
    void applicaGiornale();
    GiornaleChiusure& giornale() { return m_giornale; }
    // Steps of the periodic debit, named to the observer (tests stop the program there).
    void osservaPassi(GiornaleChiusure::OsservatorePassi osservatore) {
        m_passo = std::move(osservatore);
    }

    static QString FormattaImporto(double importo, const IRegionalSettings& regionali);

    // The desk's out-of-service state: while out, every login attempt is refused with its own
    // message. May be null (always in service).
    void impostaServizio(const StatoServizio* servizio) { m_servizio = servizio; }
    bool inSessione() const;

private:
    // What a login attempt has to tell the user, shown once the attempt is over.
    struct Avviso {
        enum class Tipo { Messaggio, Attenzione, Errore } tipo;
        QString testo;
        bool focusPassword = false;
    };

    void avvisa(Avviso::Tipo tipo, const QString& testo, bool focusPassword = false);
    void mostraAvviso();
    void tentaAccesso(bool daPulsanteAccedi);
    std::optional<RigaUtente> identifica(bool daPulsanteAccedi);
    bool accettabile(const RigaUtente& utente);
    // Ends the session of a ticket whose validity has run out; true when it did.
    bool bigliettoScaduto(const QDateTime& adesso);
    void apriSessione(const RigaUtente& utente, const QDateTime& adesso);
    void completaLogin();
    void applicaGiornaleAperto(const QString& tranne = {});
    void registraSessione(const QDateTime& momento);
    void riprendiSessioneInterrotta();
    void passo(const char* nome) const;

    ContestoSessione m_c;
    StatoFinestra& m_s; // the state of m_c.sessione
    GiornaleChiusure m_giornale;
    QDateTime m_ultimoBattito;         // last time the open session's record was written
    bool m_registroNonScritto = false; // its failure is reported once, not every tick
    std::optional<Avviso> m_avviso;
    std::optional<RigaBiglietto> m_biglietto; // the prepaid ticket of the attempt's user
    GiornaleChiusure::OsservatorePassi m_passo;
    AvvisoCredito m_avvisoCredito{m_c.messaggi};
    const StatoServizio* m_servizio = nullptr;
};

} // namespace zt
