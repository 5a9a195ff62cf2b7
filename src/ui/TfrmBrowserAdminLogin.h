#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zt {

class IMessaggi;
class TConfig;

// Asks for the administrator password before closing the program or changing the workstation's
// configuration. Callers read `Confermato` after the modal loop; its result code is always 2.
class TfrmBrowserAdminLogin : public QDialog {
    Q_OBJECT
public:
    TfrmBrowserAdminLogin(const TConfig& config, IMessaggi& messaggi, QWidget* parent = nullptr);

    bool Confermato = false;
    // Wrong passwords typed while the dialog was open (for the operations' trail).
    int Rifiutate = 0;

    static constexpr const char* testoAvvisoPredefinita = "La password predefinita è ancora in uso";

    void btConfermaClick();
    void btAnnullaClick();
    void done(int risultato) override;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void FormShow();

    const TConfig& m_config;
    IMessaggi& m_messaggi;
    QLineEdit* m_password;
    QLabel* m_predefinita;
};

// Creates the dialog, shows it modally, frees it; true when the password was accepted.
// `rifiutate`, when given, receives how many wrong passwords were typed.
bool chiediPasswordAmministratore(const TConfig& config, IMessaggi& messaggi,
                                  QWidget* parent = nullptr, int* rifiutate = nullptr);

} // namespace zt
