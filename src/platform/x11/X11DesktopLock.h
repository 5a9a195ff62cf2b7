#pragma once

#include "platform/desktop/IDesktopLock.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <QWindow>
#include <array>
#include <memory>

namespace zt {

class BarraProgrammi;
class BloccoTasti;
class ConnessioneX11;
class ImpostazioniServer;

// The desktop lock on X11. System keys are passive grabs on the root window, the right button
// is taken out of the pointer mapping, the desktop is covered by a full-screen backdrop below
// every window, and our own bottom bar stands in for the taskbar. Every change is undone by
// rilascia() and by the destructor; the server settings that would outlive a crash are put
// back at the next start (see ImpostazioniServer).
class X11DesktopLock final : public QObject, public IDesktopLock {
    Q_OBJECT
public:
    // fileStato: where the server settings we changed are remembered until they are restored.
    // connessione: the program's own connection to the X server, shared with its other X
    // services; it outlives the lock.
    explicit X11DesktopLock(ConnessioneX11& connessione,
                            QString fileStato = percorsoStatoPredefinito(),
                            QObject* parent = nullptr);
    ~X11DesktopLock() override;

    void imposta(ProprietaLock p, bool valore) override;
    void impostaInsieme(std::span<const std::pair<ProprietaLock, bool>> valori) override;
    bool valore(ProprietaLock p) const override;
    void impostaStartbutton(QObject* pulsante) override;
    void impostaStartMenu(QObject* menu) override;
    void rilascia() override;

    // False when no X display could be reached: the values are then only remembered.
    bool collegato() const;
    // The key combinations another program holds and that could not be blocked.
    QStringList tastiNonBloccati() const { return m_nonBloccati; }

    QWidget* barra() const;
    QToolButton* pulsanteProgrammi() const;
    QWindow* sfondo() const { return m_sfondo; }

    // $XDG_RUNTIME_DIR is emptied at logout while the X server may live on: the user's
    // configuration folder keeps the file until the next start.
    static QString percorsoStatoPredefinito();

signals:
    // Another program showed a top-level window (the lock watches them for the bar anyway).
    void finestraAltruiMostrata();

private:
    void applica(ProprietaLock p, bool valore);
    void annotaNonBloccati(const QStringList& tasti);
    void aggiornaPulsanteDestro();
    void aggiornaSfondo();
    void aggiornaBarra();
    void eventoX(void* evento);
    void chiediBarraInCima();
    void tieniBarraInCima();

    std::array<bool, 17> m_valori{};
    ConnessioneX11& m_connessione;
    std::unique_ptr<BloccoTasti> m_tasti;
    std::unique_ptr<ImpostazioniServer> m_server;
    QPointer<QWindow> m_sfondo;
    QPointer<BarraProgrammi> m_barra;
    QPointer<QAbstractButton> m_startbutton;
    QPointer<QMenu> m_startMenu;
    QTimer m_riprovaPuntatore; // the mapping cannot change while a button is held
    // Another program that keeps itself on top answers every raise of the bar with one of its
    // own: the bar goes back over it at most once per interval, never in a loop with it.
    QElapsedTimer m_ultimaCima;
    QTimer m_attesaCima;
    QStringList m_nonBloccati;
    bool m_rilasciato = false;
};

} // namespace zt
