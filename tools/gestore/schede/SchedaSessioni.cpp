/*
 * Builds a panel that searches sessions through StoricoSessioni, lists them and acts on the
 * selected one. aggiorna turns the filter fields into a FiltroSessioni, stores the result in
 * m_righe and fills the list and the totals. The other actions work from m_righe, not from the
 * fields: esporta writes it out, while chiudiSessione and mostraPagine use the selected table row
 * as an index into it. Row r of the list must therefore stay the same session as m_righe[r].
 */
#include "SchedaSessioni.h"

#include "Moduli.h"
#include "gestore/archivio/Operazione.h"
#include "platform/messages/IMessaggi.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zt::gestore {

SchedaSessioni::SchedaSessioni(StoricoSessioni& storico, IMessaggi& messaggi, QWidget* parent,
                               std::function<QString()> sceltaFile)
    : QWidget(parent), m_storico(storico), m_messaggi(messaggi),
      m_sceltaFile(std::move(sceltaFile)) {
    // An empty std::function tests false, so a caller that passes its own chooser replaces the
    // dialog and can export without opening a window.
    if (!m_sceltaFile)
        m_sceltaFile = [this] {
            return QFileDialog::getSaveFileName(this, QStringLiteral("Esporta le sessioni"),
                                                QStringLiteral("sessioni.csv"),
                                                QStringLiteral("File CSV (*.csv)"));
        };
    m_perGiorno = new QCheckBox(QStringLiteral("Giorno"), this);
    m_perGiorno->setObjectName(QStringLiteral("perGiorno"));
    m_giorno = new QDateEdit(QDate::currentDate(), this);
    m_giorno->setObjectName(QStringLiteral("giorno"));
    m_giorno->setCalendarPopup(true);
    m_giorno->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    m_cliente = campo(QStringLiteral("cliente"), this);
    m_cliente->setPlaceholderText(QStringLiteral("Codice cliente"));
    m_postazione = campo(QStringLiteral("postazione"), this);
    m_postazione->setPlaceholderText(QStringLiteral("Postazione"));
    auto* aggiorna = pulsante(QStringLiteral("Aggiorna"), QStringLiteral("btAggiorna"), this);
    auto* esporta = pulsante(QStringLiteral("Esporta CSV"), QStringLiteral("btEsporta"), this);
    auto* chiudi =
        pulsante(QStringLiteral("Chiudi sessione"), QStringLiteral("btChiudiSessione"), this);
    m_elenco = tabella({QStringLiteral("Sessione"), QStringLiteral("Cliente"),
                        QStringLiteral("Nome utente"), QStringLiteral("Nome e cognome"),
                        QStringLiteral("Postazione"), QStringLiteral("Inizio"),
                        QStringLiteral("Fine"), QStringLiteral("Aperta")},
                       QStringLiteral("elenco"), this);
    auto* pagine = pulsante(QStringLiteral("Pagine visitate"), QStringLiteral("btPagine"), this);
    m_pagine = tabella({QStringLiteral("Data"), QStringLiteral("Ora"), QStringLiteral("Indirizzo")},
                       QStringLiteral("pagine"), this);
    m_totali =
        tabella({QStringLiteral("Giorno"), QStringLiteral("Sessioni"), QStringLiteral("Aperte"),
                 QStringLiteral("Tempo"), QStringLiteral("Ricariche"), QStringLiteral("Stampe")},
                QStringLiteral("totali"), this);

    impaginaConTotali(
        this, {m_perGiorno, m_giorno, m_cliente, m_postazione, aggiorna, esporta, chiudi, pagine},
        m_elenco, m_totali);
    // impaginaConTotali has to run first: layout() returns null until a layout is installed. The
    // cast is unchecked, so that layout must be a QVBoxLayout; the pages table goes below what it
    // already holds.
    auto* tutto = static_cast<QVBoxLayout*>(layout());
    tutto->addWidget(new QLabel(QStringLiteral("Pagine visitate nella sessione scelta"), this));
    tutto->addWidget(m_pagine, 1);

    connect(aggiorna, &QPushButton::clicked, this, &SchedaSessioni::aggiorna);
    connect(esporta, &QPushButton::clicked, this, &SchedaSessioni::esporta);
    connect(chiudi, &QPushButton::clicked, this, &SchedaSessioni::chiudiSessione);
    connect(pagine, &QPushButton::clicked, this, &SchedaSessioni::mostraPagine);
}

void SchedaSessioni::aggiorna() {
    prova(m_messaggi, [this] {
        FiltroSessioni filtro;
        // When the box is unchecked the day keeps the default of FiltroSessioni, and the date in
        // the field has no effect.
        if (m_perGiorno->isChecked())
            filtro.giorno = m_giorno->date();
        if (!m_cliente->text().trimmed().isEmpty()) {
            bool ok = false;
            // toInt clears ok on anything but a whole int: " 42 " is trimmed and gives 42, while
            // "42a" throws. The throw comes before the search, so m_righe and the tables keep the
            // previous result.
            filtro.idUtente = m_cliente->text().trimmed().toInt(&ok);
            if (!ok)
                throw ErroreDati(
                    QStringLiteral("Codice cliente non valido: \"%1\".").arg(m_cliente->text()));
        }
        filtro.postazione = m_postazione->text();
        m_righe = m_storico.cerca(filtro);
        const QString formato = QStringLiteral("dd/MM/yyyy HH:mm:ss");
        // The table is sized before it is filled. Going from 8 rows to 5 also drops the last
        // three, so no session of the earlier search stays on show.
        m_elenco->setRowCount(int(m_righe.size()));
        for (int r = 0; r < m_righe.size(); ++r) {
            const VoceSessione& s = m_righe[r];
            // An invalid date-time turns into an empty string, so a session without an end shows
            // an empty cell. trimmed() removes the space left over when either name is missing.
            const QStringList testi{QString::number(s.IDSessione),
                                    QString::number(s.IDUtente),
                                    s.Login,
                                    (s.Nome + QLatin1Char(' ') + s.Cognome).trimmed(),
                                    s.Host,
                                    s.Inizio.toString(formato),
                                    s.Fine.toString(formato),
                                    s.SessioneAperta ? QStringLiteral("sì") : QString()};
            riempiRiga(m_elenco, r, testi);
        }
        m_elenco->resizeColumnsToContents();
        // This needs the rows just found as well as the filter, so it must follow the search that
        // fills m_righe.
        const QList<TotaleGiorno> totali = m_storico.totali(filtro, m_righe);
        m_totali->setRowCount(int(totali.size()));
        for (int r = 0; r < totali.size(); ++r) {
            const TotaleGiorno& t = totali[r];
            const QStringList testi{t.giorno.toString(QStringLiteral("dd/MM/yyyy")),
                                    QString::number(t.sessioni),
                                    QString::number(t.aperte),
                                    StoricoSessioni::durata(t.secondi),
                                    euro(t.ricariche),
                                    euro(t.stampe)};
            riempiRiga(m_totali, r, testi);
        }
        m_totali->resizeColumnsToContents();
    });
}

void SchedaSessioni::esporta() {
    const QString percorso = m_sceltaFile();
    // What is written is the result of the last search, even if the filter fields have changed
    // since. The path is the last arg(), so a "%1" in a file name is not taken for a placeholder.
    esportaCsv(
        m_messaggi, percorso, [this] { return StoricoSessioni::csv(m_righe); },
        QStringLiteral("Esportate %1 sessioni in %2").arg(m_righe.size()).arg(percorso));
}

void SchedaSessioni::chiudiSessione() {
    const auto scelte = m_elenco->selectedItems();
    if (scelte.isEmpty()) {
        m_messaggi.MostraMessaggio(QStringLiteral("Selezionare la sessione da chiudere."),
                                   mtWarning, mbOK);
        return;
    }
    // s is a copy, so it does not depend on m_righe while the question is open. value() gives a
    // default entry instead of failing if the row is out of range.
    const VoceSessione s = m_righe.value(scelte.first()->row());
    // The customer's number stands in for an empty login. The two-argument arg() fills %2 and %3
    // in one pass, so a login that contains "%3" is left as it is.
    if (!conferma(m_messaggi,
                  QStringLiteral("Chiudere la sessione %1 di %2 sulla postazione %3? "
                                 "Farlo solo se la postazione non la sta usando.")
                      .arg(s.IDSessione)
                      .arg(s.Login.isEmpty() ? QString::number(s.IDUtente) : s.Login, s.Host)))
        return;
    // The list is read again only after a successful close; otherwise the rows and the selection
    // stay as they were.
    if (prova(m_messaggi, [&] { m_storico.chiudi(s.IDSessione); }))
        aggiorna();
}

void SchedaSessioni::mostraPagine() {
    const auto scelte = m_elenco->selectedItems();
    if (scelte.isEmpty()) {
        m_messaggi.MostraMessaggio(QStringLiteral("Selezionare la sessione."), mtWarning, mbOK);
        return;
    }
    const VoceSessione s = m_righe.value(scelte.first()->row());
    prova(m_messaggi, [&] {
        // The pages are read before the table is resized, so a read that throws leaves the earlier
        // content in place.
        const QList<PaginaVisitata> pagine = m_storico.pagine(s.IDSessione);
        m_pagine->setRowCount(int(pagine.size()));
        for (int r = 0; r < pagine.size(); ++r)
            riempiRiga(m_pagine, r, {pagine[r].data, pagine[r].ora, pagine[r].url});
        m_pagine->resizeColumnsToContents();
    });
}

void SchedaSessioni::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    if (!m_caricato) {
        // Set before reading, so a failed first read is not repeated at each showing; the Aggiorna
        // button tries again.
        m_caricato = true;
        aggiorna();
    }
}

} // namespace zt::gestore
