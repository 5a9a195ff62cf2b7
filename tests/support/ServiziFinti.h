/*
 * Lets a test choose outcomes through public fields, run the code under test and then compare the
 * recorded strings. servizi() passes one ServiziFinti object in six roles, so steps taken through
 * different interfaces land in the same list and their relative order can be checked. Plain
 * queries, such as aperto() and versione(), leave no entry. EventiSessioneFinti does the same for
 * session events, and its Enter handling also triggers the follow-up action.
 */
#pragma once

// The main window's services as fakes, each step recorded in order; the platform parts (lock,
// idle time, folder windows, card reader) are passed in, fake or real.
#include "app/ServiziFinestra.h"
#include "core/Parti.h"

#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <stdexcept>
#include <vector>

namespace zt::test {

// The folder behind memoria is deleted with this object, so the object has to outlive whatever
// uses the services it hands out.
class ServiziFinti final : public ICriteriSistema,
                           public ICollegamentoFinestra,
                           public IArchivioAvvio,
                           public IBrowserInstallato,
                           public IDialoghiOperatore,
                           public IFineProgramma {
public:
    QStringList passi;
    // chiudi() records its step but leaves this as it is: aperto() goes on answering true until
    // the test changes it.
    bool archivio = true;
    QString versioneBrowser = QStringLiteral("120.0.1");
    bool password = true;
    bool ripristinoBrowserFallisce = false;
    // Optional; runs inside mostraConfigurazione() after that step is recorded, so steps it causes
    // itself come later in the list.
    std::function<void()> configurazione;
    int fini = 0;
    QTemporaryDir memoria;

    void SalvaImpostazioniWindows() override { passi << "SalvaImpostazioniWindows"; }
    void ApplicaRestrizioniSistema() override { passi << "ApplicaRestrizioniSistema"; }
    void RipristinaImpostazioniBrowser() override {
        // Thrown before the step is recorded: an entry in passi means that the restore went
        // through.
        if (ripristinoBrowserFallisce)
            throw std::runtime_error("registro non scrivibile");
        passi << "RipristinaImpostazioniBrowser";
    }
    void RipristinaImpostazioniSistema() override { passi << "RipristinaImpostazioniSistema"; }
    void AllocaSocket(const QString& host) override { passi << "AllocaSocket " + host; }
    void DeallocaSocket() override { passi << "DeallocaSocket"; }
    bool aperto() const override { return archivio; }
    void chiudi() override { passi << "chiudiArchivio"; }
    QString versione() override { return versioneBrowser; }
    int versioneMinima() const override { return 100; }
    // The start's handler of a later answer of the browser.
    std::function<void(const QString&)> cambioBrowser;
    // Keeps just the latest handler. A test plays a later answer by calling cambioBrowser, which
    // is empty, and throws if called, until a handler has been registered.
    void quandoCambia(std::function<void(const QString&)> gestore) override {
        cambioBrowser = std::move(gestore);
    }
    bool chiediPasswordAmministratore() override {
        passi << "chiediPasswordAmministratore";
        return password;
    }
    void mostraConfigurazione() override {
        passi << "mostraConfigurazione";
        if (configurazione)
            configurazione();
    }
    void richiediFine() override {
        passi << "richiediFine";
        // Nothing is ended here, so the caller carries on after the request; a second request
        // shows as fini == 2.
        ++fini;
    }

    // `dialoghi`: the real operator dialogs when a test drives them, these fakes otherwise.
    ServiziFinestra servizi(TClientConfig& client, TConfig& config, IMessaggi& messaggi,
                            IDesktopLock& lock, IIdleTime& inattivita, IFolderWindows& cartelle,
                            ILettoreCarte& lettore, int versioneWindows = 6,
                            IDialoghiOperatore* dialoghi = nullptr) {
        // The values are matched by position, so their order must follow the members of
        // ServiziFinestra. When `dialoghi` is given, the password and configuration steps of this
        // class no longer reach passi through the dialogs' role.
        return ServiziFinestra{client,
                               config,
                               messaggi,
                               *this,
                               lock,
                               *this,
                               *this,
                               *this,
                               dialoghi ? *dialoghi : *this,
                               inattivita,
                               cartelle,
                               lettore,
                               *this,
                               versioneWindows,
                               memoria.path()};
    }
};

// The session's handlers, recorded: "conferma 1" (from "Accedi"), "conferma 0" (card), ...
class EventiSessioneFinti final : public IEventiSessione {
public:
    QStringList eventi;
    std::vector<int> tastiPassword;
    IFinestraLogin* finestra = nullptr; // Enter in the user name moves on to its password

    void btConfermaClick(bool daPulsante) override {
        eventi << QStringLiteral("conferma %1").arg(daPulsante ? 1 : 0);
    }
    void btLogoutClick() override { eventi << "uscita"; }
    void TimerAggiornaTimer() override { eventi << "aggiorna"; }
    void TimerAddebitoTimer() override { eventi << "addebito"; }
    bool teUtenteKeyPress(int tasto) override {
        eventi << "tastoUtente";
        if (tasto != Qt::Key_Return && tasto != Qt::Key_Enter)
            return false;
        // Without a window the key is still recorded and reported as handled; only the move of the
        // focus is left out.
        if (finestra)
            finestra->focusPassword();
        return true;
    }
    bool PasswordKeyPress(int tasto) override {
        // The key code is kept before the test for Enter, so the list also holds the Enter that
        // confirms.
        tastiPassword.push_back(tasto);
        if (tasto != Qt::Key_Return && tasto != Qt::Key_Enter)
            return false;
        // Enter takes the path of the button: it adds "conferma 1", the same entry as a click.
        btConfermaClick(true);
        return true;
    }
};

} // namespace zt::test
