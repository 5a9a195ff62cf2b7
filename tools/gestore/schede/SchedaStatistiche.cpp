/*
 * Computes the statistics of a period and shows them as a line of totals, three tables and a tab
 * per chart. calcola stores the result in m_report, and everything else is drawn or exported from
 * that copy, so tables, charts and files agree. m_calcolato records that a report exists, while
 * m_mostrata limits the automatic calculation to the first showing. The exports calculate first if
 * no report exists yet, and give up if that fails.
 */
#include "SchedaStatistiche.h"

#include "Moduli.h"
#include "gestore/archivio/Csv.h"
#include "gestore/archivio/Operazione.h"
#include "gestore/archivio/RapportoStatistiche.h"
#include "gestore/archivio/StoricoSessioni.h"
#include "platform/messages/IMessaggi.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QValueAxis>
#include <algorithm>

namespace zt::gestore {

namespace {

QDateEdit* campoData(const QDate& giorno, const QString& nome, QWidget* padre) {
    auto* d = new QDateEdit(giorno, padre);
    d->setObjectName(nome);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return d;
}

// One chart of the report as Qt Charts draws it: a bar per label.
QChartView* vistaGrafico(const SerieGrafico& g, QWidget* padre) {
    auto* insieme = new QBarSet(g.unita);
    for (double v : g.valori)
        *insieme << v;
    auto* serie = new QBarSeries;
    serie->append(insieme);
    auto* grafico = new QChart;
    grafico->addSeries(serie);
    grafico->setTitle(g.titolo);
    // There is a single bar set, so a legend would add nothing to the title.
    grafico->legend()->hide();
    auto* categorie = new QBarCategoryAxis;
    categorie->append(g.etichette);
    // A year of days has no room for its labels; the table below holds them.
    categorie->setLabelsVisible(g.etichette.size() <= 31);
    // An axis has to belong to the chart before a series can be attached to it, so addAxis comes
    // before attachAxis here and for the values below.
    grafico->addAxis(categorie, Qt::AlignBottom);
    serie->attachAxis(categorie);
    auto* valori = new QValueAxis;
    valori->setLabelFormat(QStringLiteral("%.2f"));
    // max_element on an empty list returns end(), which must not be dereferenced, hence the
    // separate zero for a chart without values.
    const double massimo =
        g.valori.isEmpty() ? 0.0 : *std::max_element(g.valori.begin(), g.valori.end());
    // The axis starts at zero and reaches at least 1, so a period without activity still has a
    // range with some height. A maximum of 0.4 gives 0 to 1, one of 250.5 gives 0 to 250.5.
    valori->setRange(0, std::max(1.0, massimo));
    grafico->addAxis(valori, Qt::AlignLeft);
    serie->attachAxis(valori);
    auto* vista = new QChartView(grafico, padre);
    vista->setRenderHint(QPainter::Antialiasing);
    return vista;
}

} // namespace

SchedaStatistiche::SchedaStatistiche(Statistiche& statistiche, IMessaggi& messaggi,
                                     const QDate& oggi, std::function<QString()> negozio,
                                     QWidget* parent, SceltaFile sceltaFile)
    : QWidget(parent), m_statistiche(statistiche), m_messaggi(messaggi),
      m_negozio(std::move(negozio)), m_sceltaFile(std::move(sceltaFile)) {
    // The fallback passes on the title, proposed name and filter it receives, because the PDF and
    // the CSV export share this one chooser.
    if (!m_sceltaFile)
        m_sceltaFile = [this](const QString& titolo, const QString& nome, const QString& filtro) {
            return QFileDialog::getSaveFileName(this, titolo, nome, filtro);
        };
    // The period runs from the first of the month to the desk's date: with 17/05 it starts as
    // 01/05 to 17/05. On the first of a month both fields hold the same day.
    m_da = campoData(QDate(oggi.year(), oggi.month(), 1), QStringLiteral("da"), this);
    m_a = campoData(oggi, QStringLiteral("a"), this);
    auto* calcola = pulsante(QStringLiteral("Calcola"), QStringLiteral("btCalcola"), this);
    auto* pdf = pulsante(QStringLiteral("Esporta PDF"), QStringLiteral("btEsportaPdf"), this);
    auto* csv = pulsante(QStringLiteral("Esporta CSV"), QStringLiteral("btEsportaCsv"), this);
    m_totali = new QLabel(this);
    m_totali->setObjectName(QStringLiteral("totali"));
    m_grafici = new QTabWidget(this);
    m_grafici->setObjectName(QStringLiteral("grafici"));
    m_mesi = tabella({QStringLiteral("Mese"), QStringLiteral("Sessioni"), QStringLiteral("Tempo"),
                      QStringLiteral("Ricariche"), QStringLiteral("Biglietti"),
                      QStringLiteral("Incasso")},
                     QStringLiteral("mesi"), this);
    m_postazioni =
        tabella({QStringLiteral("Postazione"), QStringLiteral("Sessioni"), QStringLiteral("Tempo")},
                QStringLiteral("postazioni"), this);
    m_clienti = tabella({QStringLiteral("Cliente"), QStringLiteral("Nome utente"),
                         QStringLiteral("Nome e cognome"), QStringLiteral("Sessioni"),
                         QStringLiteral("Tempo"), QStringLiteral("Ricariche")},
                        QStringLiteral("clienti"), this);

    auto* filtri = new QHBoxLayout;
    filtri->addWidget(new QLabel(QStringLiteral("Dal"), this));
    filtri->addWidget(m_da);
    filtri->addWidget(new QLabel(QStringLiteral("al"), this));
    filtri->addWidget(m_a);
    for (QWidget* w : std::initializer_list<QWidget*>{calcola, pdf, csv})
        filtri->addWidget(w);
    filtri->addStretch();
    auto* tabelle = new QTabWidget(this);
    tabelle->addTab(m_mesi, QStringLiteral("Incassi per mese"));
    tabelle->addTab(m_postazioni, QStringLiteral("Postazioni"));
    tabelle->addTab(m_clienti, QStringLiteral("Clienti"));
    auto* tutto = new QVBoxLayout(this);
    tutto->addLayout(filtri);
    tutto->addWidget(m_totali);
    // The stretch factors 3 and 2 give the charts three fifths of the height the two tab areas
    // share.
    tutto->addWidget(m_grafici, 3);
    tutto->addWidget(tabelle, 2);

    connect(calcola, &QPushButton::clicked, this, &SchedaStatistiche::calcola);
    connect(pdf, &QPushButton::clicked, this, &SchedaStatistiche::esportaPdf);
    connect(csv, &QPushButton::clicked, this, &SchedaStatistiche::esportaCsv);
}

void SchedaStatistiche::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    if (!m_mostrata) {
        // Set before calculating, so a failure is not repeated at every showing; the Calcola
        // button remains for that.
        m_mostrata = true;
        calcola();
    }
}

void SchedaStatistiche::calcola() {
    prova(m_messaggi, [this] {
        // If the calculation throws, neither m_report nor m_calcolato changes: an earlier report
        // stays valid for the exports, and without one the flag stays false.
        m_report = m_statistiche.calcola({m_da->date(), m_a->date()});
        m_calcolato = true;
        const IncassoPeriodo& t = m_report.totale;
        m_totali->setText(QStringLiteral("Sessioni: %1    Tempo di connessione: %2    Ricariche: "
                                         "%3    Biglietti: %4    Incasso totale: %5")
                              .arg(t.sessioni)
                              .arg(StoricoSessioni::durata(t.secondi), euro(t.ricariche),
                                   euro(t.biglietti), euro(t.totale())));
        // Months and the closing total have the same six cells, so one lambda builds both and only
        // the first cell differs.
        const auto incasso = [](const IncassoPeriodo& i, const QString& chiave) {
            return QStringList{chiave,
                               QString::number(i.sessioni),
                               StoricoSessioni::durata(i.secondi),
                               euro(i.ricariche),
                               euro(i.biglietti),
                               euro(i.totale())};
        };
        // The extra row is for the total. Three months give four rows, with the total at index 3;
        // with no months it is the only row, at index 0.
        m_mesi->setRowCount(int(m_report.perMese.size()) + 1);
        for (int r = 0; r < m_report.perMese.size(); ++r)
            riempiRiga(m_mesi, r, incasso(m_report.perMese[r], m_report.perMese[r].chiave));
        riempiRiga(m_mesi, int(m_report.perMese.size()), incasso(t, QStringLiteral("Totale")));
        m_postazioni->setRowCount(int(m_report.postazioni.size()));
        for (int r = 0; r < m_report.postazioni.size(); ++r) {
            const UsoPostazione& u = m_report.postazioni[r];
            riempiRiga(
                m_postazioni, r,
                {u.postazione, QString::number(u.sessioni), StoricoSessioni::durata(u.secondi)});
        }
        m_clienti->setRowCount(int(m_report.clienti.size()));
        for (int r = 0; r < m_report.clienti.size(); ++r) {
            const UsoCliente& c = m_report.clienti[r];
            riempiRiga(m_clienti, r,
                       {QString::number(c.idUtente), c.login,
                        (c.nome + QLatin1Char(' ') + c.cognome).trimmed(),
                        QString::number(c.sessioni), StoricoSessioni::durata(c.secondi),
                        euro(c.ricariche)});
        }
        for (QTableWidget* tab : {m_mesi, m_postazioni, m_clienti})
            tab->resizeColumnsToContents();
        mostraGrafici();
    });
}

void SchedaStatistiche::mostraGrafici() {
    // removeTab only detaches the page and does not delete it, so the pointer is taken first and
    // the view deleted by hand. Index 0 is used each time because the remaining tabs shift down.
    while (m_grafici->count() > 0) {
        QWidget* vecchio = m_grafici->widget(0);
        m_grafici->removeTab(0);
        delete vecchio;
    }
    for (const SerieGrafico& g : Statistiche::grafici(m_report)) {
        QString titolo = g.titolo;
        // The shared prefix is cut from the tab's text to keep it short; the chart itself still
        // shows the full title, since g is not changed.
        titolo.remove(QStringLiteral("Ore di connessione "));
        m_grafici->addTab(vistaGrafico(g, m_grafici), titolo);
    }
}

void SchedaStatistiche::esportaPdf() {
    // calcola handles its failures inside prova and returns nothing, so the flag is tested again
    // afterwards: still false means there is no report to export.
    if (!m_calcolato)
        calcola();
    if (!m_calcolato)
        return;
    // The name uses the report's own period, not the date fields, which may have been edited
    // since. ISO dates contain no slashes, so they fit in a file name:
    // "statistiche-2024-05-01-2024-05-17.pdf".
    const QString percorso = m_sceltaFile(QStringLiteral("Esporta le statistiche"),
                                          QStringLiteral("statistiche-%1-%2.pdf")
                                              .arg(m_report.periodo.da.toString(Qt::ISODate),
                                                   m_report.periodo.a.toString(Qt::ISODate)),
                                          QStringLiteral("File PDF (*.pdf)"));
    if (percorso.isEmpty())
        return;
    // The shop's name is asked for at each export, so a changed setting is picked up. m_negozio
    // has no default and must be callable. The confirmation appears only if writing succeeded.
    if (prova(m_messaggi, [&] { salvaPdfRapporto(percorso, m_report, m_negozio()); }))
        m_messaggi.MostraMessaggio(QStringLiteral("Rapporto salvato in %1").arg(percorso),
                                   mtInformation, mbOK);
}

// Follows the same steps as esportaPdf. Inside this class the name esportaCsv means this method,
// not the helper that SchedaSessioni and SchedaStampe call, so the saving and the message are done
// here.
void SchedaStatistiche::esportaCsv() {
    if (!m_calcolato)
        calcola();
    if (!m_calcolato)
        return;
    const QString percorso = m_sceltaFile(QStringLiteral("Esporta le statistiche"),
                                          QStringLiteral("statistiche-%1-%2.csv")
                                              .arg(m_report.periodo.da.toString(Qt::ISODate),
                                                   m_report.periodo.a.toString(Qt::ISODate)),
                                          QStringLiteral("File CSV (*.csv)"));
    if (percorso.isEmpty())
        return;
    if (prova(m_messaggi, [&] { salvaCsv(percorso, Statistiche::csv(m_report)); }))
        m_messaggi.MostraMessaggio(QStringLiteral("Statistiche esportate in %1").arg(percorso),
                                   mtInformation, mbOK);
}

} // namespace zt::gestore
