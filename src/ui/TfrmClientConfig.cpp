/*
 * Edits the archive folder path of the workstation's settings. The field is filled from the shared
 * TClientConfig when the dialog is shown, and the folder button puts a chosen path into the field
 * alone. The settings object changes on confirmation, which also saves it, while "Annulla" reloads
 * it. mostraConfigurazione returns nothing, so callers look at the object they passed in.
 */
#include "ui/TfrmClientConfig.h"

#include "config/TClientConfig.h"
#include "ui/Centratura.h"
#include "ui/TfrmCercaCartella.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <memory>

namespace zt {

// The settings object is held by reference and must outlive the dialog. The folder chooser is a
// replaceable function, so another one can stand in for the real browser.
TfrmClientConfig::TfrmClientConfig(TClientConfig& client, Sceglitore scegliCartella,
                                   QWidget* parent)
    : QDialog(parent), m_client(client), m_scegli(std::move(scegliCartella)) {
    setObjectName(QStringLiteral("frmClientConfig"));
    setWindowTitle(QStringLiteral("Configurazione Browser"));
    resize(430, 134);
    // The fallback captures this so that the folder browser gets this dialog as its parent.
    if (!m_scegli)
        m_scegli = [this](const QString& s) { return ScegliCartella(s, this); };

    auto* pagine = new QTabWidget(this);
    pagine->setObjectName(QStringLiteral("cxPageControl1"));
    pagine->tabBar()->hide();
    pagine->setGeometry(4, 4, 422, 90);
    auto* foglio = new QWidget;
    foglio->setObjectName(QStringLiteral("cxTabSheet1"));
    // addTab takes ownership of the page, which was created without a parent.
    pagine->addTab(foglio, QString());

    auto* label1 = new QLabel(
        QStringLiteral("Percorso della cartella \"Archivi Zentorival Explorer\""), foglio);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setGeometry(8, 8, 400, 16);
    m_server = new QLineEdit(foglio);
    m_server->setObjectName(QStringLiteral("Server"));
    m_server->setGeometry(8, 28, 400, 22);
    auto* ellissi = m_server->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon),
                                        QLineEdit::TrailingPosition);
    ellissi->setObjectName(QStringLiteral("ServerPropertiesButton"));
    ellissi->setText(QStringLiteral("…"));
    connect(ellissi, &QAction::triggered, this, &TfrmClientConfig::ServerPropertiesButtonClick);

    auto* conferma = new QPushButton(QStringLiteral("Conferma"), this);
    conferma->setObjectName(QStringLiteral("btConferma"));
    conferma->setGeometry(266, 100, 75, 25);
    auto* annulla = new QPushButton(QStringLiteral("Annulla"), this);
    annulla->setObjectName(QStringLiteral("btAnnulla"));
    annulla->setGeometry(347, 100, 75, 25);
    // Push buttons in a dialog are auto-default unless told otherwise; with this off, Enter in the
    // path field presses neither of them.
    conferma->setAutoDefault(false);
    annulla->setAutoDefault(false);
    connect(conferma, &QPushButton::clicked, this, &TfrmClientConfig::btConfermaClick);
    connect(annulla, &QPushButton::clicked, this, &TfrmClientConfig::btAnnullaClick);
}

void TfrmClientConfig::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    // Filling the field on a spontaneous show, such as a restore after minimising, would overwrite
    // what the user is typing.
    if (!evento->spontaneous()) {
        centraSulloSchermo(*this);
        m_server->setText(m_client.PercorsoArchivi);
    }
}

void TfrmClientConfig::ServerPropertiesButtonClick() {
    // The browser starts at the saved folder, not at the text being edited.
    const QString scelta = m_scegli(m_client.PercorsoArchivi);
    // An empty answer keeps the text already in the field.
    if (!scelta.isEmpty())
        m_server->setText(scelta);
}

void TfrmClientConfig::btConfermaClick() {
    // The path must be in the object before Salva() runs. It is taken exactly as typed, with no
    // trimming or check that the folder exists.
    m_client.PercorsoArchivi = m_server->text();
    m_client.Salva();
    accept();
}

void TfrmClientConfig::btAnnullaClick() {
    m_client.Carica();
    reject();
}

void mostraConfigurazione(TClientConfig& client, QWidget* parent) {
    // The empty Sceglitore makes the constructor install ScegliCartella.
    auto dialogo =
        std::make_unique<TfrmClientConfig>(client, TfrmClientConfig::Sceglitore{}, parent);
    dialogo->exec();
}

} // namespace zt
