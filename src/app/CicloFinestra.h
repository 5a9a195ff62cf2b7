#pragma once

#include "app/ServiziFinestra.h"

#include <QDateTime>
#include <QMetaObject>
#include <QString>

class QObject;

namespace zt {

class IDesktopLock;
class IEventiSessione;
struct StatoFinestra;

// What the sequences need of the window's widgets.
class IVistaFinestra {
public:
    virtual ~IVistaFinestra() = default;
    virtual QObject* pulsanteStart() = 0;     // `sbStart`
    virtual QObject* creaMenuProgrammi() = 0; // creates `MenuProgrammi`, owned by the window
    virtual void rilasciaMenuProgrammi() = 0;
    virtual void pulsanteStartSoloTesto() = 0;  // font size 8, no glyph
    virtual void impostaFormaDisconnessa() = 0; // ImpostaFinestra while nobody is logged in
    virtual void focusUtente() = 0;
    virtual void fermaTimerSessione() = 0; // `TimerAggiorna` and `TimerAddebito`
};

// The workstation settings file is captured over when it is missing or not later than this.
QDateTime limiteCattura();
bool daCatturare(const QString& fileImpostazioniPostazione);

// The main window's creation, first-show, close and destruction sequences. `stato` is the
// session's (StatoSessione owns it); the sequences set the card and idle flags and empty the
// menu's and favourites' lists.
class CicloFinestra {
public:
    CicloFinestra(ServiziFinestra servizi, StatoFinestra& stato, IVistaFinestra& vista);
    ~CicloFinestra();

    void FormCreate();
    // The first show's checks (archive left open by the data module, browser version), run
    // before the window is shown so that a refused start never shows a usable login window.
    // False when the end of the program was requested.
    bool verificaAvvio();
    // The rest of the first show: focus and card events. The session must be wired in.
    void FormShow();
    // True when the window may close (administrator password accepted).
    bool FormClose();
    void FormDestroy();
    // "Config.": administrator password, configuration dialog, shared settings reloaded.
    void btConfigClick();

    // The session handling the window's events; null until the session exists.
    void collegaSessione(IEventiSessione* sessione) { m_sessione = sessione; }
    IEventiSessione* sessione() const { return m_sessione; }
    const ServiziFinestra& servizi() const { return m_servizi; }
    IDesktopLock& WinLock() { return m_servizi.winLock; }

    // Ends the program after the current event.
    void richiediFine();

private:
    // False, after the refusal message and the request to end, when `versione` is refused.
    bool browserAccettato(const QString& versione);
    void disarmaCarta();

    ServiziFinestra m_servizi;
    IEventiSessione* m_sessione = nullptr;
    StatoFinestra& m_stato;
    IVistaFinestra& m_vista;
    bool m_creata = false;
    QMetaObject::Connection m_cartaInserita;
    QMetaObject::Connection m_cartaRimossa;
    bool m_distrutta = false;
};

} // namespace zt
