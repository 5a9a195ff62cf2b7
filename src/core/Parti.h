#pragma once

#include "archive/Righe.h"

#include <QString>
#include <optional>

namespace zt {

// What the session logic (login, clock, logout) needs of the main window's form.
// The form implements it; tests use a recording fake.
class IFinestraLogin {
public:
    virtual ~IFinestraLogin() = default;
    // Logged-out or logged-in form from `UtenteConnesso`; `utente` names the logged-in user.
    virtual void ImpostaFinestra(const RigaUtente* utente) = 0;
    virtual QString testoUtente() const = 0;
    virtual QString testoPassword() const = 0;
    virtual void svuotaCredenziali() = 0;
    virtual void focusPassword() = 0;
    virtual void impostaTestoOrologio(const QString& testo) = 0; // `stTime`
    virtual void portaInCima() = 0;       // top of the window order, no activation
    virtual void portaInPrimoPiano() = 0; // window and application to the front
};

// The workstation's policy values around the program's life: captured once, the logged-out
// restrictions at the start, the browser's and the system's own values restored at the end.
class ICriteriSistema {
public:
    virtual ~ICriteriSistema() = default;
    virtual void SalvaImpostazioniWindows() = 0;
    virtual void ApplicaRestrizioniSistema() = 0;
    virtual void RipristinaImpostazioniBrowser() = 0;
    virtual void RipristinaImpostazioniSistema() = 0;
};

// The session's handlers of the window's events. The session implements it; the window reaches
// it once the session exists (the session needs the window first).
class IEventiSessione {
public:
    virtual ~IEventiSessione() = default;
    // A login attempt: by name and password from "Accedi" or Enter, by smart card otherwise.
    virtual void btConfermaClick(bool daPulsanteAccedi) = 0;
    virtual void btLogoutClick() = 0;
    virtual void TimerAggiornaTimer() = 0;
    virtual void TimerAddebitoTimer() = 0;
    // Enter handling of the two credential fields (a Qt key code); true when the key was used.
    virtual bool teUtenteKeyPress(int tasto) = 0;
    virtual bool PasswordKeyPress(int tasto) = 0;
};

// Policy values of the user's rights, applied at login.
class IRestrizioniUtente {
public:
    virtual ~IRestrizioniUtente() = default;
    virtual void ApplicaRestrizioniBrowser(bool visualizzaBarraIndirizzi) = 0;
    virtual void ImpostaDriveAbilitati(qint32 driveAbilitati) = 0;
};

// Favourites and page filter as the login uses them.
class INavigazione {
public:
    virtual ~INavigazione() = default;
    // Writes the favourites' shortcut files and fills `UrlPreferiti`; the archive is open.
    virtual void CreaPreferiti() = 0;
    virtual void ImpostaDominiocorrente(const QString& url) = 0;
};

// The permitted-programs menu.
class IProgrammi {
public:
    virtual ~IProgrammi() = default;
    // Builds the menu for the session's `IDUtenteCorrente`, starts autorun programs; the archive is
    // open.
    virtual void CaricaListaProgrammi() = 0;
    // Ends every process of the user whose executable file name equals `nomeFile`.
    virtual bool TerminaProcesso(const QString& nomeFile) = 0;
    // At every logout, after `TerminaProcesso` of each entry: ends the browser and whatever the
    // customer's account still runs, and removes everything it left for the next customer.
    virtual void RipulisciClienti() = 0;
};

// Reads the inserted card and finds its owner; nothing when the card is not recognised.
class IAutenticazioneCarta {
public:
    virtual ~IAutenticazioneCarta() = default;
    virtual std::optional<RigaUtente> AutenticaSmartCard() = 0;
};

// Notices to the manager station.
class INotifiche {
public:
    virtual ~INotifiche() = default;
    virtual void NotificaConnessione(bool connesso) = 0;
};

} // namespace zt
