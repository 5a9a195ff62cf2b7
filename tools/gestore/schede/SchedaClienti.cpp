/*
 * Builds the customer page: a search list on the left, one customer's form on the right, and
 * buttons that create, save, top up and delete through Clienti. m_id ties it together, naming the
 * customer in the form, with 0 for one not yet saved. Selecting a row passes its code to mostra(),
 * which loads the record and sets m_id; salva(), ricarica() and cancella() then act on that id.
 * After a change the list is searched again and the form is reloaded or emptied, so both show what
 * the archive now holds. Archive work runs inside prova(), to which the message service is handed
 * for failures.
 */
#include "SchedaClienti.h"

#include "Moduli.h"
#include "gestore/archivio/Clienti.h"
#include "platform/messages/IMessaggi.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

namespace zt::gestore {

namespace {
// The object name lets the box be found with findChild(), apart from its visible label.
QCheckBox* casella(const QString& testo, const QString& nome, QWidget* padre) {
    auto* c = new QCheckBox(testo, padre);
    c->setObjectName(nome);
    return c;
}
} // namespace

// Creates the widgets, lays them out, then connects them. The order counts at the end, because the
// last line clicks a button and needs its connection in place.
SchedaClienti::SchedaClienti(Clienti& clienti, IMessaggi& messaggi, QWidget* parent)
    : QWidget(parent), m_clienti(clienti), m_messaggi(messaggi) {
    m_cerca = campo(QStringLiteral("cerca"), this);
    m_cerca->setPlaceholderText(QStringLiteral("Nome, cognome, nome utente o codice"));
    // Column 0 must stay the customer code: the selection handler below converts its text back to
    // the id to load.
    m_elenco = tabella({QStringLiteral("Codice"), QStringLiteral("Cognome"), QStringLiteral("Nome"),
                        QStringLiteral("Nome utente"), QStringLiteral("Saldo"),
                        QStringLiteral("Prepagato"), QStringLiteral("Smart card")},
                       QStringLiteral("elenco"), this);
    m_login = campo(QStringLiteral("login"), this);
    m_password = campo(QStringLiteral("password"), this);
    m_password->setEchoMode(QLineEdit::Password);
    m_nome = campo(QStringLiteral("nome"), this);
    m_cognome = campo(QStringLiteral("cognome"), this);
    m_drive = campo(QStringLiteral("drive"), this);
    m_drive->setPlaceholderText(QStringLiteral("Lettere delle unità, per esempio A C D"));
    m_carta = casella(QStringLiteral("Accesso solo con smart card"), QStringLiteral("carta"), this);
    m_prepagato = casella(QStringLiteral("Prepagato"), QStringLiteral("prepagato"), this);
    m_barra = casella(QStringLiteral("Barra degli indirizzi"), QStringLiteral("barra"), this);
    m_menu = casella(QStringLiteral("Menu del browser"), QStringLiteral("menu"), this);
    m_dominio = casella(QStringLiteral("Solo il dominio della pagina iniziale"),
                        QStringLiteral("dominio"), this);
    m_destro = casella(QStringLiteral("Tasto destro del mouse"), QStringLiteral("destro"), this);
    m_saldo = new QLabel(this);
    m_saldo->setObjectName(QStringLiteral("saldo"));
    m_importo = campo(QStringLiteral("importo"), this);
    m_importo->setPlaceholderText(QStringLiteral("Euro, per esempio 10,50"));
    m_ricariche = new QListWidget(this);
    m_ricariche->setObjectName(QStringLiteral("ricariche"));

    auto* cerca = pulsante(QStringLiteral("Cerca"), QStringLiteral("btCerca"), this);
    auto* nuovo = pulsante(QStringLiteral("Nuovo cliente"), QStringLiteral("btNuovo"), this);
    auto* salva = pulsante(QStringLiteral("Salva"), QStringLiteral("btSalva"), this);
    auto* ricarica = pulsante(QStringLiteral("Ricarica"), QStringLiteral("btRicarica"), this);
    auto* cancella =
        pulsante(QStringLiteral("Cancella cliente"), QStringLiteral("btCancella"), this);

    auto* riga = new QHBoxLayout;
    riga->addWidget(m_cerca);
    riga->addWidget(cerca);
    riga->addWidget(nuovo);
    auto* modulo = new QFormLayout;
    modulo->addRow(QStringLiteral("Nome utente"), m_login);
    modulo->addRow(QStringLiteral("Nuova password"), m_password);
    modulo->addRow(QStringLiteral("Nome"), m_nome);
    modulo->addRow(QStringLiteral("Cognome"), m_cognome);
    for (QCheckBox* c : {m_carta, m_prepagato, m_barra, m_menu, m_dominio, m_destro})
        modulo->addRow(QString(), c);
    modulo->addRow(QStringLiteral("Unità abilitate"), m_drive);
    auto* rigaSalva = new QHBoxLayout;
    rigaSalva->addWidget(salva);
    rigaSalva->addWidget(cancella);
    modulo->addRow(QString(), rigaSalva);
    modulo->addRow(QStringLiteral("Saldo"), m_saldo);
    auto* rigaRicarica = new QHBoxLayout;
    rigaRicarica->addWidget(m_importo);
    rigaRicarica->addWidget(ricarica);
    modulo->addRow(QStringLiteral("Ricarica"), rigaRicarica);
    modulo->addRow(QStringLiteral("Ricariche"), m_ricariche);
    auto* corpo = new QHBoxLayout;
    // The stretch factors share the width 3 to 2, so of 1000 spare pixels the list gets about 600
    // and the form about 400.
    corpo->addWidget(m_elenco, 3);
    corpo->addLayout(modulo, 2);
    auto* tutto = new QVBoxLayout(this);
    tutto->addLayout(riga);
    tutto->addLayout(corpo);

    connect(cerca, &QPushButton::clicked, this, &SchedaClienti::cerca);
    connect(m_cerca, &QLineEdit::returnPressed, this, &SchedaClienti::cerca);
    connect(nuovo, &QPushButton::clicked, this, &SchedaClienti::nuovo);
    connect(salva, &QPushButton::clicked, this, &SchedaClienti::salva);
    connect(ricarica, &QPushButton::clicked, this, &SchedaClienti::ricarica);
    connect(cancella, &QPushButton::clicked, this, &SchedaClienti::cancella);
    // An emptied selection is ignored and leaves the form as it is. Otherwise the row of the first
    // selected cell gives the code: a row starting with "17" leads to mostra(17).
    connect(m_elenco, &QTableWidget::itemSelectionChanged, this, [this] {
        const auto scelte = m_elenco->selectedItems();
        if (!scelte.isEmpty())
            mostra(m_elenco->item(scelte.first()->row(), 0)->text().toInt());
    });
    // Runs nuovo() through the connection made above, so the page opens on an empty form with m_id
    // 0 and the default rights ticked.
    nuovo->click();
}

// Refills the list from the text in the search box. It also serves as the refresh after a save,
// top-up or deletion, so the current search text still applies and a customer just saved may not
// be among the rows.
void SchedaClienti::cerca() {
    prova(m_messaggi, [this] {
        const QList<VoceCliente> voci = m_clienti.cerca(m_cerca->text());
        // Changing the rows can alter the selection, and the handler would then call mostra() on a
        // half-filled table and replace the form. The blocker comes after the archive call, so a
        // failed search leaves the old rows in place, and it ends with the lambda.
        const QSignalBlocker blocco(m_elenco);
        m_elenco->setRowCount(int(voci.size()));
        for (int r = 0; r < voci.size(); ++r) {
            const VoceCliente& v = voci[r];
            // Same order as the headings given in the constructor. The two flags read "sì" or stay
            // blank.
            const QStringList testi{QString::number(v.IDUtente),
                                    v.Cognome,
                                    v.Nome,
                                    v.Login,
                                    euro(v.Saldo),
                                    v.ModalitaPrepagata ? QStringLiteral("sì") : QString(),
                                    v.UsaSmartCard ? QStringLiteral("sì") : QString()};
            riempiRiga(m_elenco, r, testi);
        }
        m_elenco->resizeColumnsToContents();
    });
}

// Empties the form for a customer not yet in the archive. Nothing is written until salva() runs.
void SchedaClienti::nuovo() {
    // With 0 here salva() passes on a row without an existing code, ricarica() refuses and
    // cancella() does nothing.
    m_id = 0;
    for (QLineEdit* c : {m_login, m_password, m_nome, m_cognome, m_importo})
        c->clear();
    for (QCheckBox* c : {m_carta, m_prepagato, m_barra, m_menu, m_dominio, m_destro})
        c->setChecked(false);
    // Address bar and browser menu start granted for a new customer; the loop above has just
    // switched the other boxes off.
    m_barra->setChecked(true);
    m_menu->setChecked(true);
    m_drive->clear();
    // Takes away the "(invariata)" hint left by mostra(), since a new customer has no earlier
    // password to keep.
    m_password->setPlaceholderText(QString());
    m_saldo->setText(euro(0));
    m_ricariche->clear();
    m_login->setFocus();
}

// Loads one customer into the form. If the code is no longer found, it returns before touching
// anything, so the form and m_id still belong together.
void SchedaClienti::mostra(qint32 idUtente) {
    prova(m_messaggi, [&] {
        const auto u = m_clienti.leggi(idUtente);
        if (!u)
            return;
        m_id = u->IDUtente;
        m_login->setText(u->Login);
        // Cleared so that a password typed for the previous customer can't be saved to this one.
        m_password->clear();
        m_password->setPlaceholderText(QStringLiteral("(invariata)"));
        m_nome->setText(u->Nome);
        m_cognome->setText(u->Cognome);
        m_carta->setChecked(u->UsaSmartCard);
        m_prepagato->setChecked(u->ModalitaPrepagata);
        m_barra->setChecked(u->VisualizzaBarraIndirizzi);
        m_menu->setChecked(u->VisualizzaMenuIE);
        m_dominio->setChecked(u->DisabilitaLinkEsterni);
        m_destro->setChecked(u->AbilitaTastoDestro);
        m_drive->setText(Clienti::lettereDrive(u->DriveAbilitati));
        m_saldo->setText(euro(u->Saldo));
        m_ricariche->clear();
        // Uses the m_id set above. The three values go into one arg() call, which replaces all
        // places in a single pass, so a percent sign in a station name is not taken for a
        // placeholder.
        for (const RigaRicarica& r : m_clienti.ricariche(m_id))
            m_ricariche->addItem(QStringLiteral("%1  %2  %3")
                                     .arg(r.Quando.toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                                          euro(r.Importo), r.Postazione));
    });
}

// Writes the whole form as one row, for new and existing customers alike. Names are trimmed, so "
// Anna " becomes "Anna", while login and password go on exactly as typed. The balance is not
// filled in here; ricarica() is the way to add to it.
void SchedaClienti::salva() {
    prova(m_messaggi, [this] {
        RigaUtente u;
        u.IDUtente = m_id;
        u.Login = m_login->text();
        u.Nome = m_nome->text().trimmed();
        u.Cognome = m_cognome->text().trimmed();
        u.UsaSmartCard = m_carta->isChecked();
        u.ModalitaPrepagata = m_prepagato->isChecked();
        u.VisualizzaBarraIndirizzi = m_barra->isChecked();
        u.VisualizzaMenuIE = m_menu->isChecked();
        u.DisabilitaLinkEsterni = m_dominio->isChecked();
        u.AbilitaTastoDestro = m_destro->isChecked();
        // The reverse of lettereDrive() in mostra(): the typed drive letters become the stored
        // mask.
        u.DriveAbilitati = Clienti::mascheraDrive(m_drive->text());
        // For a new customer m_id is still 0, so the returned id is the one to show. If it is 42,
        // mostra(42) sets m_id to 42 and the next save updates that customer instead of adding
        // another.
        const qint32 id = m_clienti.salva(u, m_password->text());
        cerca();
        mostra(id);
    });
}

// Adds an amount to the balance of the customer in the form, who must already be saved because the
// top-up is recorded against m_id.
void SchedaClienti::ricarica() {
    if (m_id == 0) {
        m_messaggi.MostraMessaggio(QStringLiteral("Salvare prima il cliente, poi ricaricarlo."),
                                   mtWarning, mbOK);
        return;
    }
    prova(m_messaggi, [this] {
        // Converted before the question is asked, so the operator confirms the amount as it was
        // understood, not the raw text.
        const double importo = Clienti::importoRicarica(m_importo->text());
        if (!conferma(m_messaggi, QStringLiteral("Aggiungere %1 al saldo di %2 %3?")
                                      .arg(euro(importo), m_nome->text(), m_cognome->text())))
            return;
        m_clienti.ricarica(m_id, importo);
        // Reached after the top-up went through, so a second click doesn't find the same amount
        // waiting. When refused or declined, the text stays for correction.
        m_importo->clear();
        const qint32 id = m_id;
        cerca();
        mostra(id);
    });
}

// Deletes the customer in the form once the operator agrees; with m_id 0 there is nothing to
// delete.
void SchedaClienti::cancella() {
    if (m_id == 0)
        return;
    prova(m_messaggi, [this] {
        if (!conferma(m_messaggi,
                      QStringLiteral("Cancellare definitivamente il cliente %1 %2 (codice %3)? Il "
                                     "suo nome e le pagine visitate spariscono dall'archivio; "
                                     "sessioni e ricariche restano senza nome.")
                          .arg(m_nome->text(), m_cognome->text())
                          .arg(m_id)))
            return;
        m_clienti.cancella(m_id);
        cerca();
        // Resets m_id as well as the fields, so a later save or top-up can't use the deleted code.
        nuovo();
    });
}

void SchedaClienti::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    if (!m_caricato) {
        // Set before the search, so a failing archive gives one message and not another at every
        // return to the page. The search button remains the way to try again.
        m_caricato = true;
        cerca();
    }
}

} // namespace zt::gestore
