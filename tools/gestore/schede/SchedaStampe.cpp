/*
 * Builds a panel that lists the prints between two dates and sums them by day. aggiorna asks
 * StampeGestore for the rows, keeps them in m_righe and derives both tables from them; esporta
 * writes the same rows to CSV. Changing a field has no effect on the tables or the export until
 * aggiorna runs again, from its button or at the first showing.
 */
#include "SchedaStampe.h"

#include "Moduli.h"
#include "platform/messages/IMessaggi.h"

#include <QDateEdit>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace zt::gestore {

SchedaStampe::SchedaStampe(StampeGestore& stampe, IMessaggi& messaggi, QWidget* parent,
                           std::function<QString()> sceltaFile)
    : QWidget(parent), m_stampe(stampe), m_messaggi(messaggi), m_sceltaFile(std::move(sceltaFile)) {
    // The dialog is only a fallback: a chooser passed by the caller is kept and decides the path
    // alone.
    if (!m_sceltaFile)
        m_sceltaFile = [this] {
            return QFileDialog::getSaveFileName(this, QStringLiteral("Esporta le stampe"),
                                                QStringLiteral("stampe.csv"),
                                                QStringLiteral("File CSV (*.csv)"));
        };
    // Both ends of the period are built alike and start at today, so the first search covers a
    // single day. The object name is what tells the two fields apart from outside.
    const auto giorno = [this](const QString& nome) {
        auto* d = new QDateEdit(QDate::currentDate(), this);
        d->setObjectName(nome);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        return d;
    };
    m_dal = giorno(QStringLiteral("dal"));
    m_al = giorno(QStringLiteral("al"));
    m_postazione = campo(QStringLiteral("postazione"), this);
    m_postazione->setPlaceholderText(QStringLiteral("Postazione"));
    auto* aggiorna = pulsante(QStringLiteral("Aggiorna"), QStringLiteral("btAggiorna"), this);
    auto* esporta = pulsante(QStringLiteral("Esporta CSV"), QStringLiteral("btEsporta"), this);
    m_elenco =
        tabella({QStringLiteral("Ora"), QStringLiteral("Postazione"), QStringLiteral("Cliente"),
                 QStringLiteral("Nome e cognome"), QStringLiteral("Documento"),
                 QStringLiteral("Pagine"), QStringLiteral("Copie"), QStringLiteral("Colore"),
                 QStringLiteral("Importo"), QStringLiteral("Stato")},
                QStringLiteral("elenco"), this);
    m_totali = tabella({QStringLiteral("Giorno"), QStringLiteral("Stampe"),
                        QStringLiteral("Pagine"), QStringLiteral("Importo")},
                       QStringLiteral("totali"), this);

    impaginaConTotali(this,
                      {new QLabel(QStringLiteral("Dal"), this), m_dal,
                       new QLabel(QStringLiteral("al"), this), m_al, m_postazione, aggiorna,
                       esporta},
                      m_elenco, m_totali);

    connect(aggiorna, &QPushButton::clicked, this, &SchedaStampe::aggiorna);
    connect(esporta, &QPushButton::clicked, this, &SchedaStampe::esporta);
}

void SchedaStampe::aggiorna() {
    prova(m_messaggi, [this] {
        // The search comes first: if it throws, m_righe and both tables still hold the previous
        // result and agree with each other.
        m_righe = m_stampe.cerca(m_dal->date(), m_al->date(), m_postazione->text());
        m_elenco->setRowCount(int(m_righe.size()));
        for (int r = 0; r < m_righe.size(); ++r) {
            const RigaStampa& s = m_righe[r];
            // The order of the cells must match the headers given to tabella in the constructor.
            // Colour is "sì" or an empty cell, and pages and copies are shown separately, not
            // multiplied.
            riempiRiga(m_elenco, r,
                       {s.Quando.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), s.Postazione,
                        QString::number(s.IDUtente), s.Cliente, s.Documento,
                        QString::number(s.Pagine), QString::number(s.Copie),
                        s.Colore ? QStringLiteral("sì") : QString(), euro(s.Importo), s.Stato});
        }
        m_elenco->resizeColumnsToContents();
        // The totals are computed from the rows in memory, without a new search, so they cover
        // exactly the prints listed above them.
        const QList<TotaleStampe> totali = StampeGestore::totali(m_righe);
        m_totali->setRowCount(int(totali.size()));
        for (int r = 0; r < totali.size(); ++r) {
            const TotaleStampe& t = totali[r];
            riempiRiga(m_totali, r,
                       {t.giorno.toString(QStringLiteral("dd/MM/yyyy")), QString::number(t.stampe),
                        QString::number(t.pagine), euro(t.importo)});
        }
        m_totali->resizeColumnsToContents();
    });
}

void SchedaStampe::esporta() {
    const QString percorso = m_sceltaFile();
    // The count and the rows both come from m_righe, so the message agrees with the file. The path
    // is filled in after the count, which keeps a "%1" in it intact.
    esportaCsv(
        m_messaggi, percorso, [this] { return StampeGestore::csv(m_righe); },
        QStringLiteral("Esportate %1 stampe in %2").arg(m_righe.size()).arg(percorso));
}

void SchedaStampe::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    if (!m_caricato) {
        // The flag goes up before the read: later showings keep the rows already loaded, and also
        // do not retry a read that failed.
        m_caricato = true;
        aggiorna();
    }
}

} // namespace zt::gestore
