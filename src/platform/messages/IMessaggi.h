#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace zt {

// Kinds of the message dialog, with the codes callers pass.
enum TipoDialogo : int {
    mtWarning = 0,
    mtError = 1,
    mtInformation = 2,
    mtConfirmation = 3,
    mtCustom = 4
};

// Buttons of the message dialog, as bits of a set.
enum PulsanteDialogo : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
    mbHelp = 1u << 10
};

// Result codes of a modal dialog.
enum RisultatoDialogo : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10
};

// Every user-visible message passes here, so tests read the exact Italian texts.
class IMessaggi {
public:
    virtual ~IMessaggi() = default;
    // The plain message box: application title, one OK button.
    virtual void messageBox(const QString& testo) = 0;
    // The program's own message dialog; returns a RisultatoDialogo.
    virtual int MostraMessaggio(const QString& testo, int tipo, unsigned pulsanti,
                                int contestoAiuto = 0) = 0;
    // The general error report for an error escaping an event handler.
    virtual void erroreGenerale(const QString& testo) = 0;
    // A small notice with an OK button over every other window. It returns at once, takes no
    // keyboard focus and closes on OK or by itself after `secondi`; a new notice replaces it.
    virtual void avviso(const QString& titolo, const QString& testo, int secondi) = 0;
    // Closes the notice still shown, if any.
    virtual void chiudiAvviso() = 0;
};

} // namespace zt
