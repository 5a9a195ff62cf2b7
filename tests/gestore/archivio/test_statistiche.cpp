/*
 * Checks the statistics report by computing it twice: once through Statistiche on the archive,
 * once by a plain loop over the rows that were generated into it. preparaCaso builds the archive,
 * keeps the generated rows in m_anno and opens the connection that the tests share; cleanup closes
 * it. atteso turns those rows into the expected report and confronta matches day and month rows in
 * order. The remaining tests use fixed periods: raw SQL sums, one session across midnight, a
 * reversed period, and the totals as they appear in the CSV and PDF.
 */
#include "AnnoGenerato.h"
#include "Archivi.h"
#include "DueMotori.h"
#include "archive/Archivio.h"
#include "archive/Valori.h"
#include "gestore/archivio/Operazione.h"
#include "gestore/archivio/RapportoStatistiche.h"
#include "gestore/archivio/Statistiche.h"
#include "gestore/archivio/StoricoSessioni.h"

#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <cmath>

using namespace zt;
using namespace zt::gestore;
using zt::test::AnnoGenerato;
using zt::test::ConnessioneGrezza;

// The owner's figures over a generated year, on both engines: every sum the archive's engine
// makes equals the same sum made here from what was written, minute by minute.
class TestStatistiche : public test::DueMotori {
    Q_OBJECT
public:
    TestStatistiche() : DueMotori(QStringLiteral("zentorival")) {}

private slots:
    void figureDelPeriodo_data();
    void figureDelPeriodo();
    void ricaricheComeLeSommaIlDatabase();
    void sessioneSuPiuOre();
    void periodoRifiutato();
    void csvConITotali();
    void pdfConITotali();
    void cleanup();

private:
    void preparaCaso() override;

    // Kept beside the open archive because some tests also reach the same database through a
    // ConnessioneGrezza.
    IndirizzoArchivio m_indirizzo;
    AnnoGenerato m_anno;
    std::unique_ptr<Archivio> m_archivio;
};

void TestStatistiche::preparaCaso() {
    // The order matters: the address comes first, the rows are written to it next, and only then
    // is the archive opened for the report.
    m_indirizzo = nuovoArchivio();
    m_anno = test::generaAnno(m_indirizzo, 2025);
    m_archivio = std::make_unique<Archivio>(m_indirizzo);
}

void TestStatistiche::cleanup() {
    // Qt Test runs this after each data row, failed ones included, so no connection outlives its
    // case. Resetting an empty pointer does nothing.
    m_archivio.reset();
}

namespace {

// Both ends are included and only the date is compared, so 23:59 on the last day is inside. An
// invalid time is outside every period.
bool dentro(const QDateTime& t, const PeriodoStatistiche& p) {
    return t.isValid() && t.date() >= p.da && t.date() <= p.a;
}

// A session that is open, has no end, or does not end after its start still counts as a session
// but adds no time.
bool chiusaValida(const AnnoGenerato::Sessione& s) {
    return !s.aperta && s.fine.isValid() && s.fine > s.inizio;
}

// What the report must say, added up here from the generated rows.
ReportStatistiche atteso(const AnnoGenerato& anno, const PeriodoStatistiche& p) {
    ReportStatistiche r;
    // ISO keys sort as text in date order, so values() yields days and months chronologically,
    // which confronta relies on when it compares by index.
    QMap<QString, IncassoPeriodo> giorni, mesi;
    QMap<QString, UsoPostazione> postazioni;
    QMap<qint32, UsoCliente> clienti;
    // Creates the row on first use, so a day with only a top-up or a ticket still appears, with
    // zero sessions.
    const auto aggiungi = [](QMap<QString, IncassoPeriodo> & m, const QString& k) -> auto& {
        m[k].chiave = k;
        return m[k];
    };
    for (const auto& s : anno.sessioni) {
        if (!dentro(s.inizio, p))
            continue;
        // The whole duration goes to the day and month of the start, even past midnight: 23:30 to
        // 01:15 gives 6300 seconds to the first day. Only the occupancy below is split by clock
        // time.
        const qint64 secondi = chiusaValida(s) ? s.inizio.secsTo(s.fine) : 0;
        for (auto* i : {&aggiungi(giorni, s.inizio.toString(QStringLiteral("yyyy-MM-dd"))),
                        &aggiungi(mesi, s.inizio.toString(QStringLiteral("yyyy-MM")))}) {
            ++i->sessioni;
            i->secondi += secondi;
        }
        // The name is upper-cased before it becomes the key, so spellings that differ only in case
        // share one workstation.
        UsoPostazione& u = postazioni[s.host.toUpper()];
        u.postazione = s.host.toUpper();
        ++u.sessioni;
        u.secondi += secondi;
        UsoCliente& c = clienti[s.idUtente];
        c.idUtente = s.idUtente;
        ++c.sessioni;
        c.secondi += secondi;
        // Walks the session minute by minute, charging each step to the hour and weekday in which
        // it begins: 23:30 to 01:15 makes 30 steps in hour 23, 60 in hour 0 and 15 in hour 1. A
        // step is worth a full 60 seconds, so the sum matches secsTo only for sessions lasting
        // whole minutes.
        if (chiusaValida(s))
            for (QDateTime t = s.inizio; t < s.fine; t = t.addSecs(60)) {
                r.occupazione.perOra[static_cast<size_t>(t.time().hour())] += 60;
                // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so index 0 is Monday and 6
                // is Sunday.
                r.occupazione.perGiornoSettimana[static_cast<size_t>(t.date().dayOfWeek() - 1)] +=
                    60;
            }
    }
    for (const auto& x : anno.ricariche) {
        if (!dentro(x.quando, p))
            continue;
        for (auto* i : {&aggiungi(giorni, x.quando.toString(QStringLiteral("yyyy-MM-dd"))),
                        &aggiungi(mesi, x.quando.toString(QStringLiteral("yyyy-MM")))})
            i->ricariche += x.importo;
        // Sets the id here as well, since a customer may have topped up in the period without any
        // session in it.
        clienti[x.idUtente].idUtente = x.idUtente;
        clienti[x.idUtente].ricariche += x.importo;
    }
    for (const auto& b : anno.biglietti) {
        // A ticket counts on its first access; one without a valid first access is left out by
        // dentro.
        if (!dentro(b.primoAccesso, p))
            continue;
        for (auto* i : {&aggiungi(giorni, b.primoAccesso.toString(QStringLiteral("yyyy-MM-dd"))),
                        &aggiungi(mesi, b.primoAccesso.toString(QStringLiteral("yyyy-MM")))})
            i->biglietti += b.valore;
    }
    // The totale field is not filled in here; figureDelPeriodo checks it against the report's own
    // months instead.
    r.perGiorno = giorni.values();
    r.perMese = mesi.values();
    r.postazioni = postazioni.values();
    r.clienti = clienti.values();
    return r;
}

void confronta(const QList<IncassoPeriodo>& letti, const QList<IncassoPeriodo>& attesi) {
    // Sizes come first: a failed QCOMPARE leaves the function, so the loop never indexes past the
    // shorter list.
    QCOMPARE(letti.size(), attesi.size());
    for (qsizetype i = 0; i < letti.size(); ++i) {
        // The day or month key serves as the failure message, to show which row differs.
        const QByteArray dove = attesi[i].chiave.toUtf8();
        QVERIFY2(letti[i].chiave == attesi[i].chiave, dove);
        QVERIFY2(letti[i].sessioni == attesi[i].sessioni, dove);
        QVERIFY2(letti[i].secondi == attesi[i].secondi, dove);
        // Amounts are doubles added up in possibly different orders, so they are compared within
        // half a ten-thousandth, while counts and seconds must match exactly.
        QVERIFY2(std::abs(letti[i].ricariche - attesi[i].ricariche) < 0.00005, dove);
        QVERIFY2(std::abs(letti[i].biglietti - attesi[i].biglietti) < 0.00005, dove);
    }
}

} // namespace

void TestStatistiche::figureDelPeriodo_data() {
    QTest::addColumn<QDate>("da");
    QTest::addColumn<QDate>("a");
    QTest::newRow("l'anno intero") << QDate(2025, 1, 1) << QDate(2025, 12, 31);
    // Starts and ends inside a month, so the first and last month rows must hold partial sums.
    QTest::newRow("da metà marzo a metà novembre") << QDate(2025, 3, 15) << QDate(2025, 11, 20);
    // Equal dates are the shortest period accepted.
    QTest::newRow("un giorno solo") << QDate(2025, 7, 4) << QDate(2025, 7, 4);
    // Begins a month before the generated year.
    QTest::newRow("a cavallo di capodanno") << QDate(2024, 12, 1) << QDate(2025, 1, 10);
}

void TestStatistiche::figureDelPeriodo() {
    QFETCH(QDate, da);
    QFETCH(QDate, a);
    const PeriodoStatistiche periodo{da, a};
    const ReportStatistiche letto = Statistiche(*m_archivio).calcola(periodo);
    const ReportStatistiche voluto = atteso(m_anno, periodo);
    // Guards against a comparison of two empty reports, which would pass without proving anything.
    QVERIFY(!voluto.perGiorno.isEmpty());

    confronta(letto.perGiorno, voluto.perGiorno);
    confronta(letto.perMese, voluto.perMese);
    QVERIFY(letto.occupazione.perOra == voluto.occupazione.perOra);
    QVERIFY(letto.occupazione.perGiornoSettimana == voluto.occupazione.perGiornoSettimana);

    QCOMPARE(letto.postazioni.size(), voluto.postazioni.size());
    // Looked up by name, not by index: the report lists workstations by time used, the expected
    // list by name.
    for (const UsoPostazione& p : letto.postazioni) {
        const auto i = std::find_if(voluto.postazioni.begin(), voluto.postazioni.end(),
                                    [&](const auto& v) { return v.postazione == p.postazione; });
        QVERIFY2(i != voluto.postazioni.end(), qPrintable(p.postazione));
        QCOMPARE(p.sessioni, i->sessioni);
        QCOMPARE(p.secondi, i->secondi);
    }
    // Longest use first; ties may come in either order.
    for (qsizetype i = 1; i < letto.postazioni.size(); ++i)
        QVERIFY(letto.postazioni[i - 1].secondi >= letto.postazioni[i].secondi);

    QCOMPARE(letto.clienti.size(), voluto.clienti.size());
    for (const UsoCliente& c : letto.clienti) {
        const auto i = std::find_if(voluto.clienti.begin(), voluto.clienti.end(),
                                    [&](const auto& v) { return v.idUtente == c.idUtente; });
        QVERIFY(i != voluto.clienti.end());
        QCOMPARE(c.sessioni, i->sessioni);
        QCOMPARE(c.secondi, i->secondi);
        QVERIFY(std::abs(c.ricariche - i->ricariche) < 0.00005);
        // Logins are numbered from 1 by position in the generated users, so the user at index 0
        // must be cliente1.
        QCOMPARE(c.login, QStringLiteral("cliente%1").arg(m_anno.utenti.indexOf(c.idUtente) + 1));
    }

    // The totals are the days' sums, and the months' too.
    qint64 secondi = 0;
    double incasso = 0;
    for (const IncassoPeriodo& m : letto.perMese) {
        secondi += m.secondi;
        incasso += m.totale();
    }
    QCOMPARE(letto.totale.secondi, secondi);
    QVERIFY(std::abs(letto.totale.totale() - incasso) < 0.00005);
    qint64 occupati = 0;
    for (qint64 s : letto.occupazione.perOra)
        occupati += s;
    // Splitting sessions over the hours must neither lose nor duplicate time.
    QCOMPARE(occupati, secondi);
}

void TestStatistiche::ricaricheComeLeSommaIlDatabase() {
    // The total top-ups of a period equal the plain sum another program reads.
    const PeriodoStatistiche periodo{QDate(2025, 2, 1), QDate(2025, 2, 28)};
    const ReportStatistiche r = Statistiche(*m_archivio).calcola(periodo);
    ConnessioneGrezza c(m_indirizzo);
    // The upper bound is the first instant of March, excluded, so all of 28 February counts, as it
    // does in the report's inclusive period.
    const double somma =
        c.valore(QStringLiteral("SELECT SUM(Importo) FROM Ricariche WHERE Quando >= "
                                "'2025-02-01 00:00:00' AND Quando < '2025-03-01 00:00:00'"))
            .toDouble();
    QVERIFY(somma > 0);
    QVERIFY(std::abs(r.totale.ricariche - somma) < 0.00005);
    const double biglietti =
        c.valore(QStringLiteral("SELECT SUM(Valore) FROM Biglietti WHERE PrimoAccesso LIKE "
                                "'2025-02-%'"))
            .toDouble();
    QVERIFY(std::abs(r.totale.biglietti - biglietti) < 0.00005);
}

void TestStatistiche::sessioneSuPiuOre() {
    // A session from Sunday 23:30 to Monday 01:15 of a week nothing else happened in.
    ConnessioneGrezza c(m_indirizzo);
    // Written through the raw connection while m_archivio is already open, so the report has to
    // pick up a row another connection added.
    c.esegui(QStringLiteral("INSERT INTO Sessioni (IDUtente, Inizio, Fine, Log, Host, "
                            "SessioneAperta) VALUES (1, '2026-03-01 23:30:00', "
                            "'2026-03-02 01:15:00', '', 'PC09', 0)"));
    const ReportStatistiche r =
        Statistiche(*m_archivio).calcola({QDate(2026, 3, 1), QDate(2026, 3, 7)});
    QCOMPARE(r.totale.sessioni, 1);
    // 105 minutes: 30 in hour 23, 60 in hour 0 and 15 in hour 1.
    QCOMPARE(r.totale.secondi, 105 * 60);
    QCOMPARE(r.occupazione.perOra[23], 30 * 60);
    QCOMPARE(r.occupazione.perOra[0], 60 * 60);
    QCOMPARE(r.occupazione.perOra[1], 15 * 60);
    QCOMPARE(r.occupazione.perGiornoSettimana[6], 30 * 60); // Sunday
    QCOMPARE(r.occupazione.perGiornoSettimana[0], 75 * 60); // Monday
    // One day row only, although 75 of the minutes fall on 2 March: sessions belong to the day
    // they start.
    QCOMPARE(r.perGiorno.size(), 1);
    QCOMPARE(r.perGiorno[0].chiave, QStringLiteral("2026-03-01"));
    QCOMPARE(r.postazioni.size(), 1);
    QCOMPARE(r.postazioni[0].postazione, QStringLiteral("PC09"));
}

void TestStatistiche::periodoRifiutato() {
    try {
        // The start is one day after the end, the smallest reversal possible.
        Statistiche(*m_archivio).calcola({QDate(2025, 5, 2), QDate(2025, 5, 1)});
        QFAIL("accettato");
    } catch (const ErroreDati& e) {
        QCOMPARE(QString::fromStdString(e.what()),
                 QStringLiteral("Il periodo scelto non è valido: la data iniziale deve precedere "
                                "o essere uguale a quella finale."));
    }
}

void TestStatistiche::csvConITotali() {
    const ReportStatistiche r =
        Statistiche(*m_archivio).calcola({QDate(2025, 1, 1), QDate(2025, 12, 31)});
    const QString csv = Statistiche::csv(r);
    // The CSV amount has two decimals, a decimal comma and no thousands separator: 1234.5 becomes
    // 1234,50.
    const QString totale =
        QString::number(r.totale.totale(), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
    QVERIFY(csv.contains(QStringLiteral("Totale;%1;").arg(r.totale.sessioni)));
    // The leading semicolon and the line end pin the total to the last field of a row.
    QVERIFY(csv.contains(QStringLiteral(";%1\r\n").arg(totale)));
    QVERIFY(csv.contains(QStringLiteral("Domenica;")));
    QVERIFY(csv.contains(QStringLiteral("PC01;")));
}

// The PDF read back as text holds the period, the totals and every workstation.
void TestStatistiche::pdfConITotali() {
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // A missing pdftotext fails the test instead of skipping it.
    QVERIFY2(!pdftotext.isEmpty(), "pdftotext non installato (pacchetto poppler-utils)");
    const ReportStatistiche r =
        Statistiche(*m_archivio).calcola({QDate(2025, 1, 1), QDate(2025, 12, 31)});
    const QString pdf = cartellaCaso().filePath(QStringLiteral("statistiche.pdf"));
    salvaPdfRapporto(pdf, r, QStringLiteral("Internet Point Zentorival"));
    QProcess p;
    // The layout option keeps text that is side by side on the page on one line, so a label and
    // its amount can be searched together; the final dash sends the text to standard output.
    p.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Also false when the program could not start, so the exit code is read only after a real run.
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const QString testo = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY(testo.contains(QStringLiteral("Statistiche - Internet Point Zentorival")));
    QVERIFY(testo.contains(QStringLiteral("Periodo: dal 01/01/2025 al 31/12/2025")));
    QVERIFY(testo.contains(QStringLiteral("Sessioni: %1").arg(r.totale.sessioni)));
    QVERIFY(testo.contains(QStringLiteral("Tempo di connessione: ") +
                           StoricoSessioni::durata(r.totale.secondi)));
    QVERIFY(testo.contains(QStringLiteral("Ricariche: ") + euroRapporto(r.totale.ricariche)));
    QVERIFY(testo.contains(QStringLiteral("Biglietti: ") + euroRapporto(r.totale.biglietti)));
    QVERIFY2(testo.contains(QStringLiteral("Incasso totale: ") + euroRapporto(r.totale.totale())),
             qPrintable(euroRapporto(r.totale.totale())));
    QVERIFY(r.totale.totale() > 1000); // thousands separator read back too
    for (const UsoPostazione& u : r.postazioni)
        QVERIFY2(testo.contains(u.postazione), qPrintable(u.postazione));
    QVERIFY(testo.contains(QStringLiteral("Ore di connessione per ora del giorno (ore)")));
    QVERIFY(testo.contains(QStringLiteral("Incassi per giorno")));
    QVERIFY(testo.contains(QStringLiteral("31/12/2025")));
}

// The class is declared in a .cpp file with Q_OBJECT, so its generated moc code has to be included
// here, after the declaration.
QTEST_MAIN(TestStatistiche)
#include "test_statistiche.moc"
