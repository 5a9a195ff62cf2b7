/*
 * Edits the list of favourite sites in a table and writes it back as a whole. Loading fills both
 * the table and m_letti, a copy of the rows as read; adding, removing and typing then change the
 * table alone. Saving hands both lists to PreferitiGestore and, when accepted, loads again so that
 * m_letti matches the archive before the next save.
 */
#include "SchedaPreferiti.h"

#include "Moduli.h"
#include "gestore/archivio/PreferitiGestore.h"
#include "platform/messages/IMessaggi.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>

namespace zt::gestore {

SchedaPreferiti::SchedaPreferiti(PreferitiGestore& preferiti, IMessaggi& messaggi, QWidget* parent)
    : QWidget(parent), m_preferiti(preferiti), m_messaggi(messaggi) {
    m_tabella = tabella({QStringLiteral("Nome"), QStringLiteral("Indirizzo")},
                        QStringLiteral("preferiti"), this);
    // The cells are the input form here: salva() takes the new list straight from their text.
    m_tabella->setEditTriggers(QAbstractItemView::AllEditTriggers);
    auto* aggiungi = pulsante(QStringLiteral("Aggiungi"), QStringLiteral("btAggiungi"), this);
    auto* rimuovi = pulsante(QStringLiteral("Rimuovi"), QStringLiteral("btRimuovi"), this);
    auto* salva = pulsante(QStringLiteral("Salva"), QStringLiteral("btSalva"), this);
    auto* ricarica = pulsante(QStringLiteral("Ricarica"), QStringLiteral("btRicarica"), this);
    auto* pulsanti = new QHBoxLayout;
    for (QPushButton* p : {aggiungi, rimuovi, salva, ricarica})
        pulsanti->addWidget(p);
    auto* tutto = new QVBoxLayout(this);
    tutto->addWidget(m_tabella);
    tutto->addLayout(pulsanti);
    connect(aggiungi, &QPushButton::clicked, this, &SchedaPreferiti::aggiungi);
    connect(rimuovi, &QPushButton::clicked, this, &SchedaPreferiti::rimuovi);
    connect(salva, &QPushButton::clicked, this, &SchedaPreferiti::salva);
    connect(ricarica, &QPushButton::clicked, this, &SchedaPreferiti::carica);
}

// Also the "Ricarica" button, where it drops edits not yet saved. The archive is read first, so a
// failed read leaves the table as it was.
void SchedaPreferiti::carica() {
    prova(m_messaggi, [this] {
        m_letti = m_preferiti.elenco();
        m_tabella->setRowCount(int(m_letti.size()));
        for (int r = 0; r < m_letti.size(); ++r)
            riempiRiga(m_tabella, r, {m_letti[r].Sito, m_letti[r].Url});
        m_tabella->resizeColumnToContents(0);
    });
}

void SchedaPreferiti::aggiungi() {
    const int r = m_tabella->rowCount();
    m_tabella->insertRow(r);
    // A row inserted by insertRow() has no items, and editItem() below needs one to open.
    m_tabella->setItem(r, 0, new QTableWidgetItem);
    m_tabella->setItem(r, 1, new QTableWidgetItem(QStringLiteral("http://")));
    m_tabella->setCurrentCell(r, 0);
    m_tabella->editItem(m_tabella->item(r, 0));
}

void SchedaPreferiti::rimuovi() {
    // currentRow() is -1 when no cell is current, and then nothing is removed.
    const int r = m_tabella->currentRow();
    if (r >= 0)
        m_tabella->removeRow(r);
}

void SchedaPreferiti::salva() {
    QList<RigaPreferito> nuovi;
    for (int r = 0; r < m_tabella->rowCount(); ++r) {
        // A cell without an item counts as empty text instead of being dereferenced.
        const auto testo = [&](int c) {
            const QTableWidgetItem* v = m_tabella->item(r, c);
            return v ? v->text() : QString();
        };
        nuovi << RigaPreferito{testo(0), testo(1)};
    }
    // A refusal keeps the table as edited, so nothing typed is lost.
    if (prova(m_messaggi, [&] { m_preferiti.salva(m_letti, nuovi); }))
        carica();
}

void SchedaPreferiti::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    if (!m_caricato) {
        // Marked before loading, so returning to the page neither repeats a failed read nor
        // discards edits in progress.
        m_caricato = true;
        carica();
    }
}

} // namespace zt::gestore
