/*
 * Searches the operations log by date range, station, action and free text, and exports the result
 * as CSV. aggiorna() turns the fields into a filter and keeps the entries found in m_voci, which
 * feeds both the table and the export. The file chooser is a replaceable function, so the export
 * can run without opening a dialog.
 */
#include "SchedaRegistro.h"

#include "Moduli.h"
#include "gestore/archivio/Csv.h"
#include "platform/messages/IMessaggi.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace zt::gestore {

SchedaRegistro::SchedaRegistro(RegistroOperazioni& registro, IMessaggi& messaggi, const QDate& oggi,
                               QWidget* parent, std::function<QString()> sceltaFile)
    : QWidget(parent), m_registro(registro), m_messaggi(messaggi),
      m_sceltaFile(std::move(sceltaFile)) {
    // Supplies the standard save dialog when the caller gives no function, so esporta() can call
    // m_sceltaFile without testing it. A cancelled dialog returns an empty path.
    if (!m_sceltaFile)
        m_sceltaFile = [this] {
            return QFileDialog::getSaveFileName(this, QStringLiteral("Esporta il registro"),
                                                QStringLiteral("registro.csv"),
                                                QStringLiteral("File CSV (*.csv)"));
        };
    const auto campoData = [this](const QDate& giorno, const QString& nome) {
        auto* d = new QDateEdit(giorno, this);
        d->setObjectName(nome);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        return d;
    };
    // The opening range runs from 30 days back to the given day: with 31 March it starts on 1
    // March.
    m_da = campoData(oggi.addDays(-30), QStringLiteral("da"));
    m_a = campoData(oggi, QStringLiteral("a"));
    m_postazione = campo(QStringLiteral("postazione"), this);
    m_postazione->setPlaceholderText(QStringLiteral("Postazione"));
    m_azione = new QComboBox(this);
    m_azione->setObjectName(QStringLiteral("azione"));
    // Must stay first: aggiorna() treats index 0 as no filter on the action.
    m_azione->addItem(QStringLiteral("Tutte le azioni"));
    m_azione->addItems(RegistroOperazioni::azioni());
    m_testo = campo(QStringLiteral("testo"), this);
    m_testo->setPlaceholderText(QStringLiteral("Operatore o dettaglio"));
    auto* aggiorna = pulsante(QStringLiteral("Aggiorna"), QStringLiteral("btAggiorna"), this);
    auto* esporta = pulsante(QStringLiteral("Esporta CSV"), QStringLiteral("btEsporta"), this);
    m_elenco = tabella({QStringLiteral("Quando"), QStringLiteral("Programma"),
                        QStringLiteral("Postazione"), QStringLiteral("Operatore"),
                        QStringLiteral("Azione"), QStringLiteral("Dettaglio")},
                       QStringLiteral("elenco"), this);

    auto* filtri = new QHBoxLayout;
    filtri->addWidget(new QLabel(QStringLiteral("Dal"), this));
    filtri->addWidget(m_da);
    filtri->addWidget(new QLabel(QStringLiteral("al"), this));
    // The element type is spelled out because the widgets have different classes, and a plain
    // braced list of them would not compile.
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_a, m_postazione, m_azione, m_testo, aggiorna, esporta})
        filtri->addWidget(w);
    auto* tutto = new QVBoxLayout(this);
    tutto->addLayout(filtri);
    tutto->addWidget(m_elenco);
    connect(aggiorna, &QPushButton::clicked, this, &SchedaRegistro::aggiorna);
    connect(esporta, &QPushButton::clicked, this, &SchedaRegistro::esporta);
}

void SchedaRegistro::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    if (!m_caricato) {
        // Set before the search, so a failure is not repeated at each showing; "Aggiorna" tries
        // again.
        m_caricato = true;
        aggiorna();
    }
}

void SchedaRegistro::aggiorna() {
    prova(m_messaggi, [this] {
        FiltroRegistro filtro;
        filtro.da = m_da->date();
        filtro.a = m_a->date();
        filtro.postazione = m_postazione->text();
        // The action is left unset for the first entry, since its label is not an action to look
        // for. An index of -1, no choice, is treated alike.
        if (m_azione->currentIndex() > 0)
            filtro.azione = m_azione->currentText();
        filtro.testo = m_testo->text();
        // A search that throws leaves both m_voci and the table with the earlier result.
        m_voci = m_registro.cerca(filtro);
        m_elenco->setRowCount(int(m_voci.size()));
        for (int r = 0; r < m_voci.size(); ++r) {
            const VoceRegistro& v = m_voci[r];
            // The values follow the order of the column headings in the constructor.
            riempiRiga(m_elenco, r,
                       {v.Quando.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), v.Programma,
                        v.Postazione, v.Operatore, v.Azione, v.Dettaglio});
        }
        m_elenco->resizeColumnsToContents();
    });
}

// Exports the entries of the last search, not those the fields would select now: after changing a
// date, "Aggiorna" has to run before the file reflects it. An empty path means the operator
// cancelled.
void SchedaRegistro::esporta() {
    const QString percorso = m_sceltaFile();
    if (percorso.isEmpty())
        return;
    // The confirmation with the number of entries appears when the file was written; otherwise
    // prova() returns false and it is skipped.
    if (prova(m_messaggi, [&] { salvaCsv(percorso, RegistroOperazioni::csv(m_voci)); }))
        m_messaggi.MostraMessaggio(
            QStringLiteral("Esportate %1 voci del registro in %2").arg(m_voci.size()).arg(percorso),
            mtInformation, mbOK);
}

} // namespace zt::gestore
