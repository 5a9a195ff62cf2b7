/*
 * Runs the administrator password prompt. chiediPasswordAmministratore builds the dialog and
 * blocks in exec(); showEvent centres it and prepares its state, and the confirm handler checks
 * the text against the configuration. A wrong password keeps the dialog open and is counted, while
 * acceptance or cancellation ends the loop. The answer travels in Confermato, because done() makes
 * the result code the same for every outcome.
 */
#include "ui/TfrmBrowserAdminLogin.h"

#include "config/TConfig.h"
#include "platform/messages/IMessaggi.h"
#include "ui/Centratura.h"
#include "ui/PasswordAmministratore.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <memory>

namespace zt {

// Configuration and message service are held by reference, so both must outlive the dialog.
// CustomizeWindowHint with just the title hint leaves the frame without a close button.
TfrmBrowserAdminLogin::TfrmBrowserAdminLogin(const TConfig& config, IMessaggi& messaggi,
                                             QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      m_config(config), m_messaggi(messaggi) {
    setObjectName(QStringLiteral("frmBrowserAdminLogin"));
    setWindowTitle(QStringLiteral("Login Amministratore"));
    setFixedSize(204, 111);

    auto* pcLogin = new QTabWidget(this);
    pcLogin->setObjectName(QStringLiteral("pcLogin"));
    // With its tab bar hidden, the one-page tab widget serves merely as a framed panel.
    pcLogin->tabBar()->hide();
    pcLogin->setGeometry(4, 4, 196, 72);
    auto* foglio = new QWidget;
    foglio->setObjectName(QStringLiteral("cxTabSheet1"));
    pcLogin->addTab(foglio, QString());

    auto* imgLogin = new QLabel(foglio);
    imgLogin->setObjectName(QStringLiteral("imgLogin"));
    imgLogin->setGeometry(6, 8, 32, 32);
    imgLogin->setPixmap(style()->standardIcon(QStyle::SP_DialogYesButton).pixmap(32, 32));
    auto* label2 = new QLabel(QStringLiteral("Password"), foglio);
    label2->setObjectName(QStringLiteral("label2"));
    label2->setGeometry(46, 4, 140, 14);
    m_password = new QLineEdit(foglio);
    m_password->setObjectName(QStringLiteral("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setGeometry(46, 20, 140, 21);
    m_predefinita = new QLabel(QString::fromUtf8(testoAvvisoPredefinita), foglio);
    m_predefinita->setObjectName(QStringLiteral("lbPredefinita"));
    m_predefinita->setGeometry(6, 42, 184, 26);
    m_predefinita->setWordWrap(true);
    QFont piccolo = m_predefinita->font();
    piccolo.setPointSizeF(piccolo.pointSizeF() * 0.85);
    m_predefinita->setFont(piccolo);

    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("btConferma"));
    ok->setGeometry(44, 82, 75, 25);
    auto* annulla = new QPushButton(QStringLiteral("Annulla"), this);
    annulla->setObjectName(QStringLiteral("btAnnulla"));
    annulla->setGeometry(125, 82, 75, 25);
    // Enter belongs to the password field alone (it confirms), not to a default button.
    ok->setAutoDefault(false);
    annulla->setAutoDefault(false);
    setTabOrder(m_password, ok);
    setTabOrder(ok, annulla);

    connect(ok, &QPushButton::clicked, this, &TfrmBrowserAdminLogin::btConfermaClick);
    connect(annulla, &QPushButton::clicked, this, &TfrmBrowserAdminLogin::btAnnullaClick);
    connect(m_password, &QLineEdit::returnPressed, this, &TfrmBrowserAdminLogin::btConfermaClick);
}

void TfrmBrowserAdminLogin::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; they must not recentre the dialog or reset its state.
    if (!evento->spontaneous()) {
        centraSulloSchermo(*this);
        FormShow();
    }
}

void TfrmBrowserAdminLogin::FormShow() {
    // Evaluated at show time rather than in the constructor, so the hint follows the configuration
    // as it stands when the dialog opens.
    m_predefinita->setVisible(
        mostraAvvisoPredefinita(m_config.AdminPassword, m_config.PasswordPredefinita()));
    Confermato = false;
    m_password->setFocus();
}

void TfrmBrowserAdminLogin::btConfermaClick() {
    if (!passwordAmministratoreValida(m_password->text(), m_config.AdminPassword)) {
        // Counted before the message is shown; returning without done() keeps the modal loop
        // running for another try.
        ++Rifiutate;
        m_messaggi.MostraMessaggio(
            QStringLiteral("Impossibile accedere. La password non è valida !"), mtWarning, mbOK, 0);
        m_password->setFocus();
        return;
    }
    // done() hides the dialog and asks the loop to stop, but exec() returns after this handler has
    // finished, so the caller sees the flag set on the next line.
    done(mrCancel);
    Confermato = true;
}

void TfrmBrowserAdminLogin::btAnnullaClick() {
    Confermato = false;
    done(mrCancel);
}

// Escape arrives here too, through reject(), and leaves Confermato at the false set by FormShow.
void TfrmBrowserAdminLogin::done(int) {
    QDialog::done(mrCancel);
}

bool chiediPasswordAmministratore(const TConfig& config, IMessaggi& messaggi, QWidget* parent,
                                  int* rifiutate) {
    auto dialogo = std::make_unique<TfrmBrowserAdminLogin>(config, messaggi, parent);
    dialogo->exec();
    // The dialog outlives exec(), so its fields can still be read. Two wrong attempts followed by
    // the right one give 2 here and a true return value.
    if (rifiutate)
        *rifiutate = dialogo->Rifiutate;
    return dialogo->Confermato;
}

} // namespace zt
