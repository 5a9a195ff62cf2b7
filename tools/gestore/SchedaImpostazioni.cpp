/*
 * Builds the settings form and moves its values to and from ModificaImpostazioni, which does the
 * reading and saving. The text fields have no members of their own: nuovoCampo() gives each an
 * object name and campo() finds it again by that name, so the names link the layout, ricarica()
 * and salva(). ricarica() copies a TestiImpostazioni into the widgets and salva() gathers one from
 * them. The constructor lays everything out first and fills it last.
 */
#include "tools/gestore/SchedaImpostazioni.h"

#include "gestore/impostazioni/ModificaImpostazioni.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zt {

SchedaImpostazioni::SchedaImpostazioni(ModificaImpostazioni& modifica, QWidget* parent)
    : QWidget(parent), m_modifica(modifica),
      m_disconnessione(new QCheckBox(QStringLiteral("Disconnetti quando il credito prepagato è "
                                                    "esaurito"),
                                     this)),
      m_gratis(new QCheckBox(QStringLiteral("Navigazione gratuita"), this)),
      m_esito(new QLabel(this)) {
    setObjectName(QStringLiteral("SchedaImpostazioni"));
    m_disconnessione->setObjectName(QStringLiteral("cbDisconnessioneCreditoEsaurito"));
    m_gratis->setObjectName(QStringLiteral("cbNavigazioneGratis"));
    m_esito->setObjectName(QStringLiteral("lbEsito"));

    auto* modulo = new QFormLayout;
    // The names given to nuovoCampo() must match those in ricarica() and salva() letter for
    // letter: both use the pointer from campo() directly, and an unknown name gives null.
    modulo->addRow(QStringLiteral("Costo orario (€):"), nuovoCampo("teCostoOrario"));
    modulo->addRow(QStringLiteral("Addebito alla connessione (€):"),
                   nuovoCampo("teAddebitoAllaConnessione"));
    modulo->addRow(QString(), m_gratis);
    modulo->addRow(QString(), m_disconnessione);
    modulo->addRow(QStringLiteral("Avviso di credito in esaurimento (minuti, 0 nessuno):"),
                   nuovoCampo("teMinutiAvvisoCredito"));
    modulo->addRow(QStringLiteral("Giorni di conservazione di pagine e clienti (0 sempre):"),
                   nuovoCampo("teGiorniConservazione"));
    modulo->addRow(QStringLiteral("Disconnessione per inattività (minuti):"),
                   nuovoCampo("teDisconnectMinutes"));
    modulo->addRow(QStringLiteral("Pagina iniziale:"), nuovoCampo("teHomePage"));
    modulo->addRow(QStringLiteral("Computer del gestore:"), nuovoCampo("teNomeHostServer"));
    modulo->addRow(QStringLiteral("Nome del negozio (sui biglietti):"),
                   nuovoCampo("teNomeNegozio"));
    modulo->addRow(QStringLiteral("Prezzo per pagina (€):"), nuovoCampo("tePrezzoPagina"));
    modulo->addRow(QStringLiteral("Prezzo per pagina a colori (€):"),
                   nuovoCampo("tePrezzoPaginaColore"));
    modulo->addRow(QStringLiteral("Stampante del negozio (coda CUPS):"),
                   nuovoCampo("teStampanteNegozio"));
    QLineEdit* nuova = nuovoCampo("teNuovaPassword");
    QLineEdit* conferma = nuovoCampo("teConfermaPassword");
    for (QLineEdit* p : {nuova, conferma}) {
        p->setEchoMode(QLineEdit::Password);
        p->setPlaceholderText(QStringLiteral("lasciare vuoto per non cambiarla"));
    }
    modulo->addRow(QStringLiteral("Nuova password amministratore:"), nuova);
    modulo->addRow(QStringLiteral("Ripetere la nuova password:"), conferma);

    auto* salvaBt = new QPushButton(QStringLiteral("Salva"), this);
    salvaBt->setObjectName(QStringLiteral("btSalva"));
    auto* annullaBt = new QPushButton(QStringLiteral("Annulla modifiche"), this);
    annullaBt->setObjectName(QStringLiteral("btAnnulla"));
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addWidget(salvaBt);
    pulsanti->addWidget(annullaBt);
    // The stretch factor gives the outcome message all the width the two buttons leave.
    pulsanti->addWidget(m_esito, 1);

    auto* file = new QLabel(QStringLiteral("File: ") + m_modifica.percorsoFile(), this);
    file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* colonna = new QVBoxLayout(this);
    colonna->addWidget(file);
    colonna->addLayout(modulo);
    colonna->addLayout(pulsanti);
    colonna->addStretch();

    connect(salvaBt, &QPushButton::clicked, this, [this] { salva(); });
    // The message is cleared as well, since ricarica() leaves it alone and an old outcome would
    // otherwise stay beside the reloaded values.
    connect(annullaBt, &QPushButton::clicked, this, [this] {
        ricarica();
        m_esito->clear();
    });
    // Last, because ricarica() looks the fields up by name and so needs them all created.
    ricarica();
}

// The form is made the parent at once, which makes it the owner and lets findChild() reach the
// field even before the layouts are installed.
QLineEdit* SchedaImpostazioni::nuovoCampo(const char* nome) {
    auto* c = new QLineEdit(this);
    c->setObjectName(QLatin1String(nome));
    return c;
}

// Searches the form's children by type and object name; null when no text field is so named, for
// example when given the name of a check box.
QLineEdit* SchedaImpostazioni::campo(const char* nome) const {
    return findChild<QLineEdit*>(QLatin1String(nome));
}

// Works as campo() does, for check boxes: cbDisconnessioneCreditoEsaurito and cbNavigazioneGratis
// are the names set in the constructor. The form itself uses the member pointers.
QCheckBox* SchedaImpostazioni::casella(const char* nome) const {
    return findChild<QCheckBox*>(QLatin1String(nome));
}

void SchedaImpostazioni::ricarica() {
    const TestiImpostazioni t = m_modifica.testi();
    m_disconnessione->setChecked(t.disconnessioneCreditoEsaurito);
    m_gratis->setChecked(t.navigazioneGratis);
    campo("teCostoOrario")->setText(t.costoOrario);
    campo("teAddebitoAllaConnessione")->setText(t.addebitoAllaConnessione);
    campo("teDisconnectMinutes")->setText(t.disconnectMinutes);
    campo("teMinutiAvvisoCredito")->setText(t.minutiAvvisoCredito);
    campo("teGiorniConservazione")->setText(t.giorniConservazione);
    campo("teHomePage")->setText(t.homePage);
    campo("teNomeHostServer")->setText(t.nomeHostServer);
    campo("teNomeNegozio")->setText(t.nomeNegozio);
    campo("tePrezzoPagina")->setText(t.prezzoPagina);
    campo("tePrezzoPaginaColore")->setText(t.prezzoPaginaColore);
    campo("teStampanteNegozio")->setText(t.stampanteNegozio);
    // The password fields are emptied rather than filled, so that a password typed earlier does
    // not go out again with the next salva().
    campo("teNuovaPassword")->clear();
    campo("teConfermaPassword")->clear();
}

// The texts go over as typed: nothing is parsed or checked here, so a refusal comes from
// ModificaImpostazioni.
bool SchedaImpostazioni::salva() {
    TestiImpostazioni t;
    t.disconnessioneCreditoEsaurito = m_disconnessione->isChecked();
    t.navigazioneGratis = m_gratis->isChecked();
    t.costoOrario = campo("teCostoOrario")->text();
    t.addebitoAllaConnessione = campo("teAddebitoAllaConnessione")->text();
    t.disconnectMinutes = campo("teDisconnectMinutes")->text();
    t.minutiAvvisoCredito = campo("teMinutiAvvisoCredito")->text();
    t.giorniConservazione = campo("teGiorniConservazione")->text();
    t.homePage = campo("teHomePage")->text();
    t.nomeHostServer = campo("teNomeHostServer")->text();
    t.nomeNegozio = campo("teNomeNegozio")->text();
    t.prezzoPagina = campo("tePrezzoPagina")->text();
    t.prezzoPaginaColore = campo("tePrezzoPaginaColore")->text();
    t.stampanteNegozio = campo("teStampanteNegozio")->text();
    t.nuovaPassword = campo("teNuovaPassword")->text();
    t.confermaPassword = campo("teConfermaPassword")->text();
    // On failure the form is not reloaded, so the operator's entries, passwords included, stay for
    // another try.
    if (!m_modifica.salva(t)) {
        m_esito->setText(QStringLiteral("Impostazioni non salvate."));
        return false;
    }
    // Makes the form show what ModificaImpostazioni holds now rather than what was typed, and
    // empties the password fields.
    ricarica();
    m_esito->setText(QStringLiteral("Impostazioni salvate: le postazioni le leggono al prossimo "
                                    "avvio."));
    return true;
}

} // namespace zt
