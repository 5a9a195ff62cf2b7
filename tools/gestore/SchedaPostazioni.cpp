/*
 * Shows the workstations in a table and turns button presses into calls on AzioniPostazioni for
 * the selected rows. The table draws from ModelloPostazioni, while scelta() and scelte() translate
 * row positions into workstation numbers through RegistroPostazioni, so model and registry must
 * list the workstations in the same order. Only the message goes to several workstations at once;
 * the other workstation commands act on one. AvvisiSessioni feeds the notice line and decides
 * whether a receipt can be printed. A one-second timer keeps the table's times moving.
 */
#include "tools/gestore/SchedaPostazioni.h"

#include "gestore/postazioni/AvvisiSessioni.h"
#include "gestore/postazioni/AzioniPostazioni.h"
#include "gestore/postazioni/ModelloPostazioni.h"
#include "gestore/postazioni/RegistroPostazioni.h"
#include "tools/gestore/StampaRicevuta.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace zt {

SchedaPostazioni::SchedaPostazioni(ModelloPostazioni& modello, const RegistroPostazioni& registro,
                                   AzioniPostazioni& azioni, AvvisiSessioni& avvisi,
                                   QWidget* parent)
    : QWidget(parent), m_modello(modello), m_registro(registro), m_azioni(azioni), m_avvisi(avvisi),
      m_avvisiRiga(new QLabel(this)), m_tabella(new QTableView(this)),
      m_importo(new QLineEdit(this)), m_orologio(new QTimer(this)) {
    setObjectName(QStringLiteral("SchedaPostazioni"));
    m_tabella->setObjectName(QStringLiteral("tabellaPostazioni"));
    m_tabella->setModel(&m_modello);
    // Whole rows, because selectedRows() reports a row only when all its columns are selected.
    m_tabella->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tabella->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tabella->verticalHeader()->hide();
    m_tabella->horizontalHeader()->setStretchLastSection(true);
    m_tabella->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto* chiudi = new QPushButton(QStringLiteral("Chiudi sessione"), this);
    chiudi->setObjectName(QStringLiteral("btChiudiSessione"));
    auto* credito = new QPushButton(QStringLiteral("Aggiungi credito"), this);
    credito->setObjectName(QStringLiteral("btAggiungiCredito"));
    m_importo->setObjectName(QStringLiteral("teImporto"));
    m_importo->setPlaceholderText(QStringLiteral("2,50"));
    m_importo->setMaximumWidth(100);

    auto* azioniRiga = new QHBoxLayout;
    azioniRiga->addWidget(chiudi);
    azioniRiga->addSpacing(24);
    azioniRiga->addWidget(new QLabel(QStringLiteral("Importo (€):"), this));
    azioniRiga->addWidget(m_importo);
    azioniRiga->addWidget(credito);
    azioniRiga->addStretch();
    // The commands that need a workstation of this program's version.
    auto* nuovi = new QHBoxLayout;
    // Adds a button to the row `nuovi`, so the order of the calls is the order on screen. The
    // helper captures locals by reference and must not outlive the constructor; the actions it
    // connects capture `this` instead.
    const auto comando = [&](const char* testo, const char* nome, auto azione) {
        auto* b = new QPushButton(QString::fromUtf8(testo), this);
        b->setObjectName(QString::fromLatin1(nome));
        nuovi->addWidget(b);
        connect(b, &QPushButton::clicked, this, azione);
    };
    comando("Messaggio", "btMessaggio", [this] { inviaMessaggio(); });
    comando("Fuori servizio", "btFuoriServizio",
            [this] { m_azioni.impostaServizio(scelta(), true); });
    comando("In servizio", "btInServizio", [this] { m_azioni.impostaServizio(scelta(), false); });
    // The second argument tells this command from the restart below: false shuts down, true
    // restarts.
    comando("Spegni", "btSpegni", [this] { m_azioni.spegni(scelta(), false); });
    comando("Riavvia", "btRiavvia", [this] { m_azioni.spegni(scelta(), true); });
    comando("Accendi", "btAccendi", [this] { m_azioni.accendi(scelta()); });
    comando("Togli", "btTogli", [this] { m_azioni.rimuovi(scelta()); });
    nuovi->addStretch();
    // Added after the stretch, so this button sits at the far end of the row, away from the
    // workstation commands.
    comando("Ricevuta", "btRicevuta", [this] { ricevuta(); });
    // A receipt once a session has ended.
    auto* btRicevuta = findChild<QPushButton*>(QStringLiteral("btRicevuta"));
    // Set once by hand, since a session may have ended before this form was made; later changes
    // come with the avviso signal.
    btRicevuta->setEnabled(m_avvisi.ultimaFinita().has_value());
    connect(&m_avvisi, &AvvisiSessioni::avviso, btRicevuta,
            [this, btRicevuta] { btRicevuta->setEnabled(m_avvisi.ultimaFinita().has_value()); });
    m_avvisiRiga->setObjectName(QStringLiteral("avvisiSessioni"));
    m_avvisiRiga->setText(m_avvisi.ultimo());
    connect(&m_avvisi, &AvvisiSessioni::avviso, m_avvisiRiga, &QLabel::setText);
    auto* colonna = new QVBoxLayout(this);
    colonna->addWidget(m_tabella);
    colonna->addLayout(azioniRiga);
    colonna->addLayout(nuovi);
    colonna->addWidget(m_avvisiRiga);

    connect(chiudi, &QPushButton::clicked, this, &SchedaPostazioni::chiudiSessione);
    connect(credito, &QPushButton::clicked, this, &SchedaPostazioni::aggiungiCredito);
    connect(m_importo, &QLineEdit::returnPressed, this, &SchedaPostazioni::aggiungiCredito);
    // Elapsed time and cost move on by themselves.
    connect(m_orologio, &QTimer::timeout, &m_modello, &ModelloPostazioni::aggiornaTempi);
    m_orologio->start(1000);
}

// Gives the number of the first row in the selection's list, or 0 when nothing is selected or the
// row lies past the registry's list. With three workstations, row 2 gives the number of the third
// and row 3 gives 0. Callers pass the 0 on as it is.
int SchedaPostazioni::scelta() const {
    const QModelIndexList righe = m_tabella->selectionModel()->selectedRows();
    if (righe.isEmpty())
        return 0;
    const int i = righe.front().row();
    return i < m_registro.postazioni().size() ? m_registro.postazioni().at(i).numero : 0;
}

// Rows past the registry's list are skipped; an empty result is what inviaMessaggio() presents as
// a message for all workstations.
QList<int> SchedaPostazioni::scelte() const {
    QList<int> numeri;
    const QModelIndexList righe = m_tabella->selectionModel()->selectedRows();
    for (const QModelIndex& r : righe) {
        if (r.row() < m_registro.postazioni().size())
            numeri << m_registro.postazioni().at(r.row()).numero;
    }
    return numeri;
}

void SchedaPostazioni::inviaMessaggio() {
    bool ok = false;
    // Read before the dialog opens, so the message goes to the workstations the prompt spoke of,
    // even if the selection changes while the dialog is open.
    const QList<int> numeri = scelte();
    const QString testo = QInputDialog::getText(
        this, QStringLiteral("Messaggio"),
        numeri.isEmpty() ? QStringLiteral("Messaggio per tutte le postazioni:")
                         : QStringLiteral("Messaggio per le postazioni scelte:"),
        QLineEdit::Normal, QString(), &ok);
    // `ok` tells a cancelled dialog from a confirmed empty text, which is passed on.
    if (ok)
        m_azioni.inviaMessaggio(numeri, testo);
}

void SchedaPostazioni::ricevuta() {
    if (const auto& finita = m_avvisi.ultimaFinita())
        chiediEStampaRicevuta(m_avvisi.ricevuta(*finita), this);
}

void SchedaPostazioni::chiudiSessione() {
    m_azioni.chiudiSessione(scelta());
}

void SchedaPostazioni::aggiungiCredito() {
    // The amount stays in the field when the action returns false, ready to be corrected.
    if (m_azioni.aggiungiCredito(scelta(), m_importo->text()))
        m_importo->clear();
}

} // namespace zt
