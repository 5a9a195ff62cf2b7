/*
 * Runs the retention clean-up and the erasure of a customer on a generated year and compares
 * figures taken before and after. The tests follow the chain: limiteConservazione turns a number
 * of days into a cut-off, pulisciArchivio applies it to the rows, PuliziaGiornaliera decides
 * whether today needs a run, and zentorival-archivio does the job from outside. Expected counts
 * come from plain SQL over a separate raw connection, so they do not lean on the code being
 * tested. An operation on m_archivio therefore has to end before its result is read that way.
 */
#include "AnnoGenerato.h"
#include "Archivi.h"
#include "DueMotori.h"
#include "archive/Archivio.h"
#include "archive/Conservazione.h"
#include "archive/Motore.h"
#include "archive/Registro.h"
#include "archive/Schema.h"
#include "finti/FakeClock.h"
#include "gestore/archivio/Clienti.h"
#include "gestore/archivio/Operazione.h"
#include "gestore/archivio/PuliziaGiornaliera.h"
#include "gestore/archivio/RegistroOperazioni.h"
#include "gestore/archivio/Statistiche.h"

#include "ClusterPostgres.h"

#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <cmath>

using namespace zt;
using namespace zt::gestore;
using zt::test::ConnessioneGrezza;

// Retention and erasure on both engines: page logs and the customer's link go, the money and the
// times stay (the year's figures unchanged), and an erased customer's name is nowhere.
class TestConservazione : public test::DueMotori {
    Q_OBJECT
public:
    TestConservazione() : DueMotori(QStringLiteral("zentorival")) {}

private slots:
    void limite_data();
    void limite();
    void pulizia();
    void cancellazioneCliente();
    void unaVoltaAlGiorno();
    void pulisciDaRigaDiComando();
    void cleanup();

private:
    void preparaCaso() override;
    // Opens a connection for this one query, so it sees just what is already committed.
    QVariant valore(const QString& sql) { return ConnessioneGrezza(m_indirizzo).valore(sql); }
    // How many text fields of the whole archive contain `testo`, ignoring case.
    int presenze(const QString& testo);

    IndirizzoArchivio m_indirizzo;
    // preparaCaso does not put it back, so a test that needs a certain date sets it for itself, as
    // unaVoltaAlGiorno does.
    FakeClock m_clock{QDateTime(QDate(2026, 1, 10), QTime(9, 0, 0))};
    std::unique_ptr<Archivio> m_archivio;
};

void TestConservazione::preparaCaso() {
    m_indirizzo = nuovoArchivio();
    m_archivio = std::make_unique<Archivio>(m_indirizzo);
}

void TestConservazione::cleanup() {
    m_archivio.reset();
}

// Goes through the tables of tabelleArchivio() and asks column by column, so a row with the word
// in two columns counts twice. Give it plain ASCII words: SQLite's LOWER folds no other letters,
// and a % or _ in the text would act as a wildcard of LIKE.
int TestConservazione::presenze(const QString& testo) {
    ConnessioneGrezza c(m_indirizzo);
    const Motore m = Motore::di(c.db());
    int trovate = 0;
    QList<std::pair<QString, QString>> tabelle = tabelleArchivio();
    for (const auto& [tabella, contatore] : tabelle) {
        // A table this archive does not have cannot hold the name, and querying it would raise an
        // error.
        if (!m.tabellaPresente(c.db(), tabella))
            continue;
        for (const QString& campo : m.campi(c.db(), tabella)) {
            QSqlQuery q(c.db());
            // The cast lets the same query run on numbers and dates as well as on text, on both
            // engines.
            q.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE LOWER(CAST(%2 AS TEXT)) LIKE ?")
                          .arg(m.nome(tabella), m.nome(campo)));
            q.addBindValue(QLatin1Char('%') + testo.toLower() + QLatin1Char('%'));
            // A failed query must stop the test: counted as 0 it would look just like a name that
            // has been erased.
            if (!q.exec() || !q.next())
                throw std::runtime_error("ricerca");
            trovate += q.value(0).toInt();
        }
    }
    return trovate;
}

// An invalid date-time means that nothing is ever too old. The others go back by calendar days and
// keep the time of day: 30 days before 31 March is 1 March at 12:00, and 365 days before is 31
// March 2025, with no 29 February in between.
void TestConservazione::limite_data() {
    QTest::addColumn<int>("giorni");
    QTest::addColumn<QDateTime>("atteso");
    const QDateTime adesso(QDate(2026, 3, 31), QTime(12, 0));
    QTest::newRow("per sempre") << 0 << QDateTime();
    QTest::newRow("negativo: per sempre") << -5 << QDateTime();
    QTest::newRow("trenta giorni") << 30 << QDateTime(QDate(2026, 3, 1), QTime(12, 0));
    QTest::newRow("un anno") << 365 << QDateTime(QDate(2025, 3, 31), QTime(12, 0));
}

void TestConservazione::limite() {
    QFETCH(int, giorni);
    QFETCH(QDateTime, atteso);
    QCOMPARE(limiteConservazione(QDateTime(QDate(2026, 3, 31), QTime(12, 0)), giorni), atteso);
}

// Cleans the generated 2025 up to 1 July, so that both halves of the year have sessions: those
// that must lose their log and customer, and those that must keep them.
void TestConservazione::pulizia() {
    test::generaAnno(m_indirizzo, 2025);
    {
        ConnessioneGrezza c(m_indirizzo);
        // The same log on each row lets the test count the rows that still have it afterwards.
        c.esegui(QStringLiteral("UPDATE Sessioni SET Log = 'http://127.0.0.1/pagina' WHERE "
                                "IDSessione > 0"));
    }
    const PeriodoStatistiche anno{QDate(2025, 1, 1), QDate(2025, 12, 31)};
    const ReportStatistiche prima = Statistiche(*m_archivio).calcola(anno);
    // The same moment as the QDateTime passed to pulisciArchivio below; the two must be changed
    // together.
    const QString limite = QStringLiteral("'2025-07-01 00:00:00'");
    // The rows the clean-up should touch: closed, with an end, and ended strictly before the
    // limit. A session that ends on the limit itself stays as it is.
    const int vecchie = valore(QStringLiteral("SELECT COUNT(*) FROM Sessioni WHERE "
                                              "SessioneAperta = 0 AND Fine IS NOT NULL AND Fine "
                                              "< %1")
                                   .arg(limite))
                            .toInt();
    const int aperte =
        valore(QStringLiteral("SELECT COUNT(*) FROM Sessioni WHERE SessioneAperta <> 0")).toInt();
    // Makes sure the generated year has something to clean and something to spare; with zero rows
    // the comparisons below would pass without testing anything.
    QVERIFY(vecchie > 500);
    QVERIFY(aperte > 0);

    EsitoPulizia esito;
    {
        // The block ends the operation, so that the queries after it see its result.
        Operazione op(*m_archivio);
        esito = pulisciArchivio(op.db(), QDateTime(QDate(2025, 7, 1), QTime(0, 0)));
    }
    QCOMPARE(esito.sessioni, vecchie);
    // No old closed session may still have a log or a customer. COALESCE treats a log set to NULL
    // and one set to an empty text alike.
    QCOMPARE(valore(QStringLiteral("SELECT COUNT(*) FROM Sessioni WHERE Fine < %1 AND "
                                   "(COALESCE(Log, '') <> '' OR IDUtente <> 0) AND "
                                   "SessioneAperta = 0")
                        .arg(limite))
                 .toInt(),
             0);
    // Newer and open sessions keep everything.
    QCOMPARE(valore(QStringLiteral("SELECT COUNT(*) FROM Sessioni WHERE Log = "
                                   "'http://127.0.0.1/pagina'"))
                 .toInt(),
             valore(QStringLiteral("SELECT COUNT(*) FROM Sessioni")).toInt() - vecchie);
    // Open sessions keep their customer however long ago they began, because age is judged by the
    // end, which they do not have.
    QCOMPARE(valore(QStringLiteral("SELECT COUNT(*) FROM Sessioni WHERE SessioneAperta <> 0 AND "
                                   "IDUtente <> 0"))
                 .toInt(),
             aperte);

    // The figures of the year are the same: times, counts and money.
    const ReportStatistiche dopo = Statistiche(*m_archivio).calcola(anno);
    QCOMPARE(dopo.totale.sessioni, prima.totale.sessioni);
    QCOMPARE(dopo.totale.secondi, prima.totale.secondi);
    // Sums of doubles may differ in the last digits with the order of the rows, hence a tolerance
    // of half a unit in the fourth decimal.
    QVERIFY(std::abs(dopo.totale.totale() - prima.totale.totale()) < 0.00005);
    QVERIFY(dopo.occupazione.perOra == prima.occupazione.perOra);
    QCOMPARE(dopo.postazioni.size(), prima.postazioni.size());

    // A second run finds nothing more to do.
    Operazione op(*m_archivio);
    // Rows already anonymous are not counted again, so the clean-up can be repeated at will.
    QCOMPARE(pulisciArchivio(op.db(), QDateTime(QDate(2025, 7, 1), QTime(0, 0))).sessioni, 0);
    // The invalid limit is what limiteConservazione gives for "per sempre": it must clean nothing,
    // not everything.
    QCOMPARE(pulisciArchivio(op.db(), QDateTime()).sessioni, 0);
}

// Spreads one customer's names over several tables, including free text such as logs, then erases
// the customer and looks for the names in the whole archive.
void TestConservazione::cancellazioneCliente() {
    test::generaAnno(m_indirizzo, 2025);
    Clienti clienti(*m_archivio, m_clock, QStringLiteral("BANCO"));
    // The names must not occur in the generated year, or presenze() could not come down to 0.
    const qint32 id =
        clienti.salva(test::utente(0, QStringLiteral("zebedeo"), QString(),
                                   QStringLiteral("Zebedeo"), QStringLiteral("Quartapelle")),
                      QStringLiteral("x"));
    // Leaves a payment whose amount has to survive the customer.
    clienti.ricarica(id, 20);
    qint32 sessione = 0;
    {
        // This session stays open, which is why the first attempt to erase is refused.
        Operazione op(*m_archivio);
        sessione = m_archivio->aggiungiSessione(id, m_clock.adesso(), QStringLiteral("PC01"));
    }
    {
        ConnessioneGrezza c(m_indirizzo);
        // A closed session with the surname inside its log. The customer's id alone would not lead
        // a text search to it.
        c.esegui(QStringLiteral("INSERT INTO Sessioni (IDUtente, Inizio, Fine, Log, Host, "
                                "SessioneAperta) VALUES (%1, '2025-12-30 10:00:00', "
                                "'2025-12-30 11:00:00', 'http://127.0.0.1/quartapelle', 'PC02', "
                                "0)")
                     .arg(id));
        c.esegui(QStringLiteral("INSERT INTO ApplicazioniUtente (IDUtente, IDApplicazione, "
                                "Autorun) VALUES (%1, 1, 0)")
                     .arg(id));
        // A ticket carries its own copy of the login, so erasing the row in Utenti is not enough.
        c.esegui(QStringLiteral("INSERT INTO Biglietti (Lotto, IDUtente, Login, Valore, Creato, "
                                "RegolaValidita, Stato, Postazione) VALUES (99, %1, 'zebedeo', 5, "
                                "'2025-12-30 09:00:00', 'nessuna', 'in uso', 'BANCO')")
                     .arg(id));
    }
    // In session: refused, nothing changed.
    try {
        clienti.cancella(id);
        // Reached only if cancella() did not throw; QFAIL then leaves the test at once.
        QFAIL("cancellato in sessione");
    } catch (const ErroreDati& e) {
        QCOMPARE(QString::fromStdString(e.what()),
                 QStringLiteral("Il cliente %1 è in sessione: lo si può cancellare solo dopo la "
                                "fine della sessione.")
                     .arg(id));
    }
    // The refusal left the customer in place. It also shows that presenze() can find the name,
    // which gives the zeros further down their meaning.
    QVERIFY(presenze(QStringLiteral("Quartapelle")) > 0);
    {
        Operazione op(*m_archivio);
        // The login now stands in a second log, this time one written by the closing of a session.
        m_archivio->chiudiSessione(sessione, id, m_clock.adesso().addSecs(600),
                                   QStringLiteral("http://127.0.0.1/zebedeo"));
    }
    // These figures are taken after the session is closed, so that cancella() is the one change
    // between the two readings.
    const double ricariche =
        valore(QStringLiteral("SELECT SUM(Importo) FROM Ricariche")).toDouble();
    const int sessioni = valore(QStringLiteral("SELECT COUNT(*) FROM Sessioni")).toInt();
    // The period runs to the end of 2026 because the session just closed falls in January of that
    // year.
    const ReportStatistiche prima =
        Statistiche(*m_archivio).calcola({QDate(2025, 1, 1), QDate(2026, 12, 31)});

    clienti.cancella(id);
    QCOMPARE(presenze(QStringLiteral("Quartapelle")), 0);
    QCOMPARE(presenze(QStringLiteral("Zebedeo")), 0);
    QCOMPARE(
        valore(QStringLiteral("SELECT COUNT(*) FROM Utenti WHERE IDUtente = %1").arg(id)).toInt(),
        0);
    // The customer's row goes, but the sessions and top-ups stay as rows: the shop's totals are
    // made from them.
    QCOMPARE(valore(QStringLiteral("SELECT COUNT(*) FROM Sessioni")).toInt(), sessioni);
    QVERIFY(std::abs(valore(QStringLiteral("SELECT SUM(Importo) FROM Ricariche")).toDouble() -
                     ricariche) < 0.00005);
    const ReportStatistiche dopo =
        Statistiche(*m_archivio).calcola({QDate(2025, 1, 1), QDate(2026, 12, 31)});
    QCOMPARE(dopo.totale.secondi, prima.totale.secondi);
    QVERIFY(std::abs(dopo.totale.totale() - prima.totale.totale()) < 0.00005);
    // One row, so the attempt refused earlier left none for this action.
    QCOMPARE(valore(QStringLiteral("SELECT COUNT(*) FROM Registro WHERE Azione = '%1'")
                        .arg(azione::clienteCancellato))
                 .toInt(),
             1);
    // Gone: a second request is refused.
    QVERIFY_THROWS_EXCEPTION(ErroreDati, clienti.cancella(id));
}

// The desk's run: nothing while the settings keep everything, once a day otherwise, a trail row
// when it made rows anonymous.
void TestConservazione::unaVoltaAlGiorno() {
    test::generaAnno(m_indirizzo, 2025);
    // The lambda below captures it by reference, so a new value counts from the next call, as a
    // changed setting would.
    int giorni = 0;
    RegistroOperazioni registro(*m_archivio, m_clock, QStringLiteral("BANCO"));
    PuliziaGiornaliera pulizia(
        *m_archivio, m_clock, [&] { return giorni; }, registro);
    // From here the steps are 1 January at 8:00, the same day at 9:00, and 2 January at 9:00.
    m_clock.imposta(QDateTime(QDate(2026, 1, 1), QTime(8, 0)));
    // With 0 days there is nothing to do, and the day must not count as done either: the next
    // call, on the same morning, has to run.
    QVERIFY(!pulizia.seNecessaria());
    giorni = 200; // set the same morning: still today
    const auto prima = pulizia.seNecessaria();
    QVERIFY(prima);
    // Generated sessions belong to a customer, so those with IDUtente 0 are the ones this run made
    // anonymous.
    const int attese =
        valore(QStringLiteral("SELECT COUNT(*) FROM Sessioni WHERE IDUtente = 0")).toInt();
    QCOMPARE(prima->sessioni, attese);
    QVERIFY(attese > 500);
    // 200 days before 1 January 2026 at 8:00 is 15 June 2025 at 8:00; a session that ended then or
    // later must still have its customer.
    QCOMPARE(valore(QStringLiteral("SELECT COUNT(*) FROM Sessioni WHERE IDUtente = 0 AND Fine >= "
                                   "'2025-06-15 08:00:00'"))
                 .toInt(),
             0);
    m_clock.avanzaSecondi(3600);
    QVERIFY(!pulizia.seNecessaria()); // the same day
    m_clock.avanzaSecondi(86400);
    const auto dopo = pulizia.seNecessaria();
    QVERIFY(dopo);
    // The limit has moved by 25 hours, to 16 June at 9:00, so just the sessions that ended in that
    // stretch are new.
    QVERIFY(dopo->sessioni < 20); // one more day's sessions
    const QList<VoceRegistro> voci = registro.cerca({{}, {}, {}, azione::pulizia, {}});
    // A run that changes no session writes no trail row, so the number of rows depends on whether
    // the second day found any.
    QCOMPARE(voci.size(), dopo->sessioni > 0 ? 2 : 1);
    // The trail comes newest first, which makes the last entry the one of the first run.
    QCOMPARE(voci.last().Dettaglio,
             QStringLiteral("%1 sessioni rese anonime (oltre 200 giorni)").arg(attese));
}

// zentorival-archivio pulisci on the same archive, as an administrator's script runs it.
void TestConservazione::pulisciDaRigaDiComando() {
    // The real time and not m_clock: the tool is a process of its own and reads the system's
    // clock.
    const QDateTime adesso = QDateTime::currentDateTime();
    const auto testo = [](const QDateTime& t) {
        return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    {
        ConnessioneGrezza c(m_indirizzo);
        // One session ended about 400 days ago and one 2 days ago, so a limit of 365 days
        // separates them.
        c.esegui(QStringLiteral("INSERT INTO Sessioni (IDUtente, Inizio, Fine, Log, Host, "
                                "SessioneAperta) VALUES (5, '%1', '%2', 'http://127.0.0.1/', "
                                "'PC01', 0), (6, '%3', '%4', 'http://127.0.0.1/', 'PC02', 0)")
                     .arg(testo(adesso.addDays(-400)), testo(adesso.addDays(-400).addSecs(600)),
                          testo(adesso.addDays(-2)), testo(adesso.addDays(-2).addSecs(600))));
    }
    // The tool takes a server's archive as a URL, but a file archive as the folder that holds the
    // file.
    const QString dove = server() ? QStringLiteral("postgresql://%1@%2:%3/%4")
                                        .arg(database().utente, database().server)
                                        .arg(database().porta)
                                        .arg(database().database)
                                  : QFileInfo(m_indirizzo.percorsoFile).path();
    const auto avvia = [&](const QString& giorni) {
        QProcess p;
        // The environment variable, when set, wins over the folder compiled in.
        p.start(qEnvironmentVariable("ZT_BIN_DIR", QStringLiteral(ZT_BIN_DIR)) +
                    QStringLiteral("/zentorival-archivio"),
                {QStringLiteral("--password-stdin"), QStringLiteral("pulisci"), dove, giorni});
        // The password goes in by standard input, as --password-stdin asks, and closing the
        // channel tells the tool that nothing more follows. It is sent on the file engine too.
        p.write(QByteArray(test::ClusterPostgres::password) + '\n');
        p.closeWriteChannel();
        // -1 stands for a tool that did not finish within a minute, apart from the exit codes
        // expected below.
        if (!p.waitForFinished(60000))
            return std::make_pair(-1, QString());
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAll()));
    };
    const auto [codice, uscita] = avvia(QStringLiteral("365"));
    QVERIFY2(codice == 0, qPrintable(uscita));
    // The whole output is compared, so an extra line would fail the test.
    QCOMPARE(uscita, QStringLiteral("Sessioni rese anonime: 1\n"));
    QCOMPARE(valore(QStringLiteral("SELECT IDUtente FROM Sessioni WHERE Host = 'PC01'")).toInt(),
             0);
    QCOMPARE(valore(QStringLiteral("SELECT IDUtente FROM Sessioni WHERE Host = 'PC02'")).toInt(),
             6);
    QCOMPARE(avvia(QStringLiteral("0")).first, 2);
    QCOMPARE(avvia(QStringLiteral("tanti")).first, 2);
}

QTEST_GUILESS_MAIN(TestConservazione)
#include "test_conservazione.moc"
