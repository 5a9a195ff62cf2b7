#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace zt {

class IDesktopLock;
class IFolderWindows;
class IIdleTime;
class ILettoreCarte;
class IMessaggi;
class TClientConfig;
class TConfig;

// What the main window's creation, first-show, close and destruction sequences call. Every
// hook left empty does nothing (a part that is not wired in); the pointers may be null likewise.
struct ServiziFinestra {
    TClientConfig* client = nullptr; // required
    TConfig* config = nullptr;       // required
    IMessaggi* messaggi = nullptr;   // required

    int versioneWindows = 6;
    IIdleTime* inattivita = nullptr;
    IFolderWindows* finestreCartelle = nullptr;
    ILettoreCarte* lettore = nullptr;
    QString browser; // program asked for its version at the first show
    int browserVersioneMinima = 100;

    // Policy values (capture, logged-out restrictions, restores).
    std::function<void()> SalvaImpostazioniWindows;
    std::function<void()> ApplicaRestrizioniSistema;
    std::function<void()> RipristinaImpostazioniBrowser;
    std::function<void()> RipristinaImpostazioniSistema;

    // The desktop lock; a lock that only remembers its values when empty.
    std::function<std::unique_ptr<IDesktopLock>()> creaDesktopLock;

    // Manager link: create the socket for the host and open it; deactivate and release it.
    std::function<void(const QString& host)> AllocaSocket;
    std::function<void()> DeallocaSocket;

    // Archive connection left by the data module: is it open, close it.
    std::function<bool()> archivioAperto;
    std::function<void()> chiudiArchivio;

    // The browser's version text ("" when it cannot be read); runs `browser --version` when empty.
    std::function<QString(const QString& programma)> leggiVersioneBrowser;

    // Operator dialogs; the real dialogs when empty.
    std::function<bool()> chiediPasswordAmministratore;
    std::function<void()> mostraConfigurazione;

    // Ends the program (after the current event); quits the application's loop when empty.
    std::function<void()> richiediFine;
};

// The session's handlers, set once the session logic exists (after the window is created).
struct GestoriSessione {
    std::function<void(bool daPulsanteAccedi)> btConfermaClick;
    std::function<void()> btLogoutClick;
    std::function<void()> TimerAggiornaTimer;
    std::function<void()> TimerAddebitoTimer;
    // Enter handling of the two credential fields (a Qt key code); true when the key was used.
    std::function<bool(int tasto)> teUtenteKeyPress;
    std::function<bool(int tasto)> PasswordKeyPress;
};

} // namespace zt
