#pragma once

#include <QString>
#include <functional>

namespace zt {

class LinguaSessione;

class ICriteriSistema;
class IDesktopLock;
class IFolderWindows;
class IIdleTime;
class ILettoreCarte;
class IMessaggi;
class TClientConfig;
class TConfig;

// The manager link as the window's creation and destruction use it.
class ICollegamentoFinestra {
public:
    virtual ~ICollegamentoFinestra() = default;
    // Creates the socket for `host` and starts connecting; never reports an error here.
    virtual void AllocaSocket(const QString& host) = 0;
    virtual void DeallocaSocket() = 0;
};

// The archive connection the data module leaves open (or closed after saying why).
class IArchivioAvvio {
public:
    virtual ~IArchivioAvvio() = default;
    virtual bool aperto() const = 0;
    virtual void chiudi() = 0;
};

// The browser the customers use, as the start checks it.
class IBrowserInstallato {
public:
    virtual ~IBrowserInstallato() = default;
    // Its version number ("120.0.6099.224"), "" when it cannot be read.
    virtual QString versione() = 0;
    virtual int versioneMinima() const = 0;
    // Called when the browser, asked again after versione() answered, gives another answer.
    virtual void quandoCambia(std::function<void(const QString&)> gestore) { (void)gestore; }
};

// The operator's modal dialogs.
class IDialoghiOperatore {
public:
    virtual ~IDialoghiOperatore() = default;
    // True when the administrator password was accepted.
    virtual bool chiediPasswordAmministratore() = 0;
    virtual void mostraConfigurazione() = 0;
};

// Ends the program through the destruction sequence, after the current event.
class IFineProgramma {
public:
    virtual ~IFineProgramma() = default;
    virtual void richiediFine() = 0;
};

// What the main window's creation, first-show, close and destruction sequences work with.
// Every member is a reference: a service left out does not compile.
struct ServiziFinestra {
    TClientConfig& client;
    TConfig& config;
    IMessaggi& messaggi;
    ICriteriSistema& criteri;
    IDesktopLock& winLock;
    ICollegamentoFinestra& collegamento;
    IArchivioAvvio& archivio;
    IBrowserInstallato& browser;
    IDialoghiOperatore& dialoghi;
    IIdleTime& inattivita;
    IFolderWindows& finestreCartelle;
    ILettoreCarte& lettore;
    IFineProgramma& fine;
    int versioneWindows;
    // Where pictures kept between starts live (the user's cache folder).
    QString cartellaMemoria;
    // The customer's language, chosen on the login window; none: the window stays Italian and
    // shows no choice.
    LinguaSessione* lingua = nullptr;
};

} // namespace zt
