#pragma once

#include "app/CicloFinestra.h"
#include "app/ServiziFinestra.h"
#include "core/Parti.h"
#include "core/StatoFinestra.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace zt {

class IDesktopLock;
class IEventiSessione;

// The main window, `frmBrowserLogin`: the login form while nobody is logged in, the yellow clock
// strip while a session is open. It holds widgets only: the session's state and timers belong to
// the session's state object (IStatoSessione), which it observes (the timers' signals go to the
// session logic).
class TfrmBrowserLogin final : public QWidget, public IFinestraLogin, private IVistaFinestra {
    Q_OBJECT
public:
    // Runs the creation sequence and starts the session timers; the first show's checks
    // (verificaAvvio) come before show(). `sessione` outlives the window.
    TfrmBrowserLogin(ServiziFinestra servizi, IStatoSessione& sessione, QWidget* parent = nullptr);
    // Runs the destruction sequence.
    ~TfrmBrowserLogin() override;

    StatoFinestra& stato() { return m_sessione.stato(); }
    CicloFinestra& ciclo() { return *m_ciclo; }
    IDesktopLock& WinLock() { return m_ciclo->WinLock(); }
    QMenu* MenuProgrammi() const { return m_menuProgrammi; }
    void collegaSessione(IEventiSessione* sessione) { m_ciclo->collegaSessione(sessione); }
    // The first show's checks, before the window is shown (CicloFinestra::verificaAvvio).
    bool verificaAvvio() { return m_ciclo->verificaAvvio(); }
    // The logged-out form says the workstation is out of service instead of how to log in.
    void mostraFuoriServizio(bool fuori);

    // IFinestraLogin
    void ImpostaFinestra(const RigaUtente* utente) override;
    QString testoUtente() const override;
    QString testoPassword() const override;
    void svuotaCredenziali() override;
    void focusPassword() override;
    void impostaTestoOrologio(const QString& testo) override;
    void portaInCima() override;
    void portaInPrimoPiano() override;

protected:
    void showEvent(QShowEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
    void changeEvent(QEvent* evento) override;

private:
    // IVistaFinestra
    QObject* pulsanteStart() override;
    QObject* creaMenuProgrammi() override;
    void rilasciaMenuProgrammi() override;
    void pulsanteStartSoloTesto() override;
    void impostaFormaDisconnessa() override { ImpostaFinestra(nullptr); }
    void focusUtente() override;
    void fermaTimerSessione() override;

    void creaComponenti(const QString& cartellaMemoria);
    void osservaTimer();
    void abilitaChiusura(bool abilitata);
    void applicaForma(bool connesso);
    QLineEdit* creaCampo(const char* nome, QWidget* genitore);
    void creaSceltaLingua();
    void mostraLingua();
    void applicaVerso();
    // The customer's texts in the language installed now.
    void ritraduci();
    void specchiaComponenti();
    static void specchia(const QList<QWidget*>& componenti);

    IStatoSessione& m_sessione;
    LinguaSessione* m_lingua = nullptr;
    QTabWidget* m_pcLogin = nullptr;
    QLineEdit* m_teUtente = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_btConferma = nullptr;
    QPushButton* m_btConfig = nullptr;
    QLabel* m_stTime = nullptr;
    QLabel* m_suggerimento = nullptr; // how to log in, or out of service
    QLabel* m_etUtente = nullptr;
    QLabel* m_etPassword = nullptr;
    QComboBox* m_cbLingua = nullptr;
    bool m_fuoriServizio = false;
    bool m_eraConnessa = false; // a session was open: its end brings the default language back
    bool m_specchiata = false;  // the components sit right to left
    QPushButton* m_btLogOut = nullptr;
    QToolButton* m_sbStart = nullptr;
    QMenu* m_menuProgrammi = nullptr;
    std::unique_ptr<CicloFinestra> m_ciclo;
    bool m_mostrata = false;
};

} // namespace zt
