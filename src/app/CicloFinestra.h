#pragma once

#include "app/ServiziFinestra.h"

#include <QDateTime>
#include <QMetaObject>
#include <QString>
#include <memory>

class QObject;

namespace zt {

class IDesktopLock;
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

// The main window's creation, first-show, close and destruction sequences.
class CicloFinestra {
public:
    CicloFinestra(ServiziFinestra servizi, StatoFinestra& stato, IVistaFinestra& vista);
    ~CicloFinestra();

    void FormCreate();
    void FormShow();
    // True when the window may close (administrator password accepted).
    bool FormClose();
    void FormDestroy();
    // "Config.": administrator password, configuration dialog, shared settings reloaded.
    void btConfigClick();

    void impostaGestori(GestoriSessione gestori) { m_gestori = std::move(gestori); }
    const GestoriSessione& gestori() const { return m_gestori; }
    const ServiziFinestra& servizi() const { return m_servizi; }
    IDesktopLock& WinLock() { return *m_winLock; }
    bool haWinLock() const { return m_winLock != nullptr; }

    // Ends the program after the current event.
    void richiediFine();

private:
    void disarmaCarta();

    ServiziFinestra m_servizi;
    GestoriSessione m_gestori;
    StatoFinestra& m_stato;
    IVistaFinestra& m_vista;
    std::unique_ptr<IDesktopLock> m_winLock;
    QMetaObject::Connection m_cartaInserita;
    QMetaObject::Connection m_cartaRimossa;
    bool m_distrutta = false;
};

} // namespace zt
