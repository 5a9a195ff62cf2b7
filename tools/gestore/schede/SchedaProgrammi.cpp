/*
 * Manages the permitted programs on the left and one customer's grants on the right. m_elenco
 * holds the programs as last read, and table rows are matched to it by position, so row r of the
 * program table is m_elenco[r]. The selected row decides whether a save changes a program or adds
 * one. Grants are loaded by customer code, which is kept in m_idCliente, and saving them writes
 * every row of the grants table for that customer.
 */
#include "SchedaProgrammi.h"

#include "Moduli.h"
#include "gestore/archivio/Operazione.h"
#include "platform/messages/IMessaggi.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace zt::gestore {

namespace {
// A cell with a tick box and no text editing: the editable flag is left out, so the user can
// switch it but not type in it. The state is set even when off, because an item without a check
// state shows no box.
QTableWidgetItem* spunta(bool si) {
    auto* v = new QTableWidgetItem;
    v->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    v->setCheckState(si ? Qt::Checked : Qt::Unchecked);
    return v;
}
} // namespace

SchedaProgrammi::SchedaProgrammi(Programmi& programmi, IMessaggi& messaggi, QWidget* parent)
    : QWidget(parent), m_programmi(programmi), m_messaggi(messaggi) {
    m_tabella = tabella(
        {QStringLiteral("Codice"), QStringLiteral("Descrizione"), QStringLiteral("Programma")},
        QStringLiteral("programmi"), this);
    m_descrizione = campo(QStringLiteral("descrizione"), this);
    m_exe = campo(QStringLiteral("exe"), this);
    m_exe->setPlaceholderText(QStringLiteral("Percorso del programma, per esempio /usr/bin/xcalc"));
    m_cliente = campo(QStringLiteral("cliente"), this);
    m_cliente->setPlaceholderText(QStringLiteral("Codice cliente"));
    m_nomeCliente = new QLabel(this);
    m_nomeCliente->setObjectName(QStringLiteral("nomeCliente"));
    m_concessioni = tabella({QStringLiteral("Programma"), QStringLiteral("Concesso"),
                             QStringLiteral("Avvio automatico")},
                            QStringLiteral("concessioni"), this);
    auto* aggiungi = pulsante(QStringLiteral("Nuovo"), QStringLiteral("btNuovo"), this);
    auto* salva = pulsante(QStringLiteral("Salva programma"), QStringLiteral("btSalva"), this);
    auto* rimuovi = pulsante(QStringLiteral("Rimuovi"), QStringLiteral("btRimuovi"), this);
    auto* carica = pulsante(QStringLiteral("Mostra"), QStringLiteral("btMostra"), this);
    auto* salvaConcessioni =
        pulsante(QStringLiteral("Salva concessioni"), QStringLiteral("btSalvaConcessioni"), this);

    auto* modulo = new QFormLayout;
    modulo->addRow(QStringLiteral("Descrizione"), m_descrizione);
    modulo->addRow(QStringLiteral("Programma"), m_exe);
    auto* pulsanti = new QHBoxLayout;
    for (QPushButton* p : {aggiungi, salva, rimuovi})
        pulsanti->addWidget(p);
    modulo->addRow(QString(), pulsanti);
    auto* sinistra = new QVBoxLayout;
    sinistra->addWidget(m_tabella);
    sinistra->addLayout(modulo);
    auto* rigaCliente = new QHBoxLayout;
    rigaCliente->addWidget(new QLabel(QStringLiteral("Cliente"), this));
    rigaCliente->addWidget(m_cliente);
    rigaCliente->addWidget(carica);
    auto* destra = new QVBoxLayout;
    destra->addLayout(rigaCliente);
    destra->addWidget(m_nomeCliente);
    destra->addWidget(m_concessioni);
    destra->addWidget(salvaConcessioni);
    auto* tutto = new QHBoxLayout(this);
    tutto->addLayout(sinistra);
    tutto->addLayout(destra);

    m_concessioni->setEditTriggers(QAbstractItemView::AllEditTriggers);
    connect(aggiungi, &QPushButton::clicked, this, &SchedaProgrammi::aggiungi);
    connect(salva, &QPushButton::clicked, this, &SchedaProgrammi::salvaProgramma);
    connect(rimuovi, &QPushButton::clicked, this, &SchedaProgrammi::rimuovi);
    connect(carica, &QPushButton::clicked, this, &SchedaProgrammi::caricaConcessioni);
    connect(salvaConcessioni, &QPushButton::clicked, this, &SchedaProgrammi::salvaConcessioni);
    // Copies the selected program into the fields for editing. An empty selection leaves them
    // alone; aggiungi() clears them itself. value() yields a default row instead of failing if the
    // position is out of range.
    connect(m_tabella, &QTableWidget::itemSelectionChanged, this, [this] {
        const auto scelte = m_tabella->selectedItems();
        if (scelte.isEmpty())
            return;
        const RigaApplicazione p = m_elenco.value(scelte.first()->row());
        m_descrizione->setText(p.Descrizione);
        m_exe->setText(p.ExeName);
    });
}

// Reads the programs again and rebuilds the table from them, keeping rows and m_elenco in step.
void SchedaProgrammi::carica() {
    prova(m_messaggi, [this] {
        m_elenco = m_programmi.elenco();
        // Without this, a selection change while rows are replaced would run the handler and
        // overwrite the text in the fields.
        const QSignalBlocker blocco(m_tabella);
        m_tabella->setRowCount(int(m_elenco.size()));
        for (int r = 0; r < m_elenco.size(); ++r) {
            const RigaApplicazione& p = m_elenco[r];
            riempiRiga(m_tabella, r, {QString::number(p.IDApplicazione), p.Descrizione, p.ExeName});
        }
        m_tabella->resizeColumnsToContents();
    });
}

// Prepares the fields for a new program; nothing is stored yet. Clearing the selection is the
// essential step, because salvaProgramma() takes the id from it and would otherwise change the
// program selected before.
void SchedaProgrammi::aggiungi() {
    m_tabella->clearSelection();
    m_descrizione->clear();
    m_exe->clear();
    m_descrizione->setFocus();
}

void SchedaProgrammi::salvaProgramma() {
    const auto scelte = m_tabella->selectedItems();
    // No selection gives 0, meaning a new program. With row 2 selected and m_elenco[2] holding
    // code 7, the save goes to program 7.
    const qint32 id = scelte.isEmpty() ? 0 : m_elenco.value(scelte.first()->row()).IDApplicazione;
    if (prova(m_messaggi, [&] { m_programmi.salva({id, m_descrizione->text(), m_exe->text()}); }))
        carica();
}

void SchedaProgrammi::rimuovi() {
    const auto scelte = m_tabella->selectedItems();
    if (scelte.isEmpty())
        return;
    // A copy, so the question and the removal concern the same program.
    const RigaApplicazione p = m_elenco.value(scelte.first()->row());
    if (!conferma(m_messaggi, QStringLiteral("Togliere il programma \"%1\" dall'elenco e da tutti "
                                             "i clienti?")
                                  .arg(p.Descrizione)))
        return;
    if (prova(m_messaggi, [&] { m_programmi.rimuovi(p.IDApplicazione); })) {
        // Clears selection and fields before the reload, since the same row number may afterwards
        // belong to another program.
        aggiungi();
        carica();
    }
}

// Shows the grants of the customer whose code was typed, one row per program with a box for
// permission and one for automatic start.
void SchedaProgrammi::caricaConcessioni() {
    prova(m_messaggi, [this] {
        bool ok = false;
        // Spaces around the code are accepted: " 12 " gives 12. Empty text or "12a" sets ok to
        // false, and the exception below makes prova() report it.
        const qint32 id = m_cliente->text().trimmed().toInt(&ok);
        if (!ok)
            throw ErroreDati(
                QStringLiteral("Codice cliente non valido: \"%1\".").arg(m_cliente->text()));
        // Refreshes m_elenco first, because the rows below take their program names from it by
        // position. This relies on concessioni() using the same order as elenco().
        carica();
        const QList<Concessione> concessioni = m_programmi.concessioni(id);
        m_nomeCliente->setText(m_programmi.descrizioneCliente(id));
        // Set after both reads have succeeded. If either throws, the table still shows the former
        // customer and m_idCliente still names him.
        m_idCliente = id;
        m_concessioni->setRowCount(int(concessioni.size()));
        for (int r = 0; r < concessioni.size(); ++r) {
            auto* nome = new QTableWidgetItem(m_elenco.value(r).Descrizione);
            // Enabled but not editable, so the program name can't be changed here although the
            // table accepts all edit triggers.
            nome->setFlags(Qt::ItemIsEnabled);
            m_concessioni->setItem(r, 0, nome);
            m_concessioni->setItem(r, 1, spunta(concessioni[r].concessa));
            m_concessioni->setItem(r, 2, spunta(concessioni[r].autorun));
        }
        m_concessioni->resizeColumnsToContents();
    });
}

// Saves for the customer loaded last, not for the code now in the field, which may have been
// retyped without pressing "Mostra". Before any load m_idCliente is 0 and nothing happens.
void SchedaProgrammi::salvaConcessioni() {
    if (m_idCliente == 0)
        return;
    QList<Concessione> concessioni;
    // Unticked rows are included too, so withdrawn grants are passed on as well as given ones. The
    // items can be used without a null check because caricaConcessioni() fills both columns of
    // each row.
    for (int r = 0; r < m_concessioni->rowCount(); ++r)
        concessioni << Concessione{m_elenco.value(r).IDApplicazione,
                                   m_concessioni->item(r, 1)->checkState() == Qt::Checked,
                                   m_concessioni->item(r, 2)->checkState() == Qt::Checked};
    if (prova(m_messaggi, [&] { m_programmi.impostaConcessioni(m_idCliente, concessioni); }))
        m_messaggi.MostraMessaggio(
            QStringLiteral("Programmi del cliente %1 salvati.").arg(m_idCliente), mtInformation,
            mbOK);
}

void SchedaProgrammi::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    if (!m_caricato) {
        // Loads the program list once, even if that read fails. The grants wait until a customer
        // code is entered.
        m_caricato = true;
        carica();
    }
}

} // namespace zt::gestore
