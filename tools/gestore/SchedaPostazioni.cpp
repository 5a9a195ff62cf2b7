#include "tools/gestore/SchedaPostazioni.h"

#include "gestore/postazioni/AzioniPostazioni.h"
#include "gestore/postazioni/ModelloPostazioni.h"
#include "gestore/postazioni/RegistroPostazioni.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace zt {

SchedaPostazioni::SchedaPostazioni(ModelloPostazioni& modello, const RegistroPostazioni& registro,
                                   AzioniPostazioni& azioni, QWidget* parent)
    : QWidget(parent), m_modello(modello), m_registro(registro), m_azioni(azioni),
      m_tabella(new QTableView(this)), m_importo(new QLineEdit(this)),
      m_orologio(new QTimer(this)) {
    setObjectName(QStringLiteral("SchedaPostazioni"));
    m_tabella->setObjectName(QStringLiteral("tabellaPostazioni"));
    m_tabella->setModel(&m_modello);
    m_tabella->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tabella->setSelectionMode(QAbstractItemView::SingleSelection);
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
    auto* colonna = new QVBoxLayout(this);
    colonna->addWidget(m_tabella);
    colonna->addLayout(azioniRiga);

    connect(chiudi, &QPushButton::clicked, this, &SchedaPostazioni::chiudiSessione);
    connect(credito, &QPushButton::clicked, this, &SchedaPostazioni::aggiungiCredito);
    connect(m_importo, &QLineEdit::returnPressed, this, &SchedaPostazioni::aggiungiCredito);
    // Elapsed time and cost move on by themselves.
    connect(m_orologio, &QTimer::timeout, &m_modello, &ModelloPostazioni::aggiornaTempi);
    m_orologio->start(1000);
}

int SchedaPostazioni::scelta() const {
    const QModelIndexList righe = m_tabella->selectionModel()->selectedRows();
    if (righe.isEmpty())
        return 0;
    const int i = righe.front().row();
    return i < m_registro.postazioni().size() ? m_registro.postazioni().at(i).numero : 0;
}

void SchedaPostazioni::chiudiSessione() {
    m_azioni.chiudiSessione(scelta());
}

void SchedaPostazioni::aggiungiCredito() {
    if (m_azioni.aggiungiCredito(scelta(), m_importo->text()))
        m_importo->clear();
}

} // namespace zt
