/*
 * Charges print jobs through Archivio, then checks the outcome from what the calls return and from
 * the Utenti and Stampe tables, read over a separate raw connection. Expected balances start from
 * the 1.00 of credit that preparaCaso gives its one customer, so that setup has to come before the
 * rows built by stampa(). The tests close the Archivio before they read the tables back. The last
 * test goes through the command-line tool instead and compares the text it prints.
 */
#include "Archivi.h"
#include "DueMotori.h"
#include "archive/Aggiornamento.h"
#include "archive/Archivio.h"
#include "archive/Schema.h"
#include "archive/Stampe.h"

#include <QFileInfo>
#include <QProcess>
#include <QTest>

using namespace zt;
using zt::test::ConnessioneGrezza;

// The customers' prints in the archive, on both engines (and through the pooler): the debit
// and its row in one transaction, once per job, the refusal of a prepaid customer short of
// credit, the states a restarted workstation reads, the desk's list and the upgrade.
class TestStampe : public test::DueMotori {
    Q_OBJECT
public:
    TestStampe() : DueMotori(QStringLiteral("stampe"), true) {}

private slots:
    void addebitoUnaVoltaPerLavoro();
    void credito_data();
    void credito();
    void statiPerPostazione();
    void elencoPerGiorni();
    void aggiornamentoAggiungeLaTabella();
    void strumentoElencaIlPeriodo();

protected:
    void preparaCaso() override;

private:
    RigaStampa stampa(const QString& lavoro, double importo,
                      const QString& postazione = QStringLiteral("PC1")) const;
    double saldo();
    qint64 righe();
    IndirizzoArchivio m_archivio;
    // Set by preparaCaso to the id returned by the insert. stampa() and saldo() both use it, so
    // neither makes sense before the customer exists.
    qint32 m_cliente = 0;
    // A fixed moment, so the tests can write days as constants: the tool's test asks for
    // 2026-12-14 to 2026-12-15, the day before this one and this one.
    const QDateTime m_adesso{QDate(2026, 12, 15), QTime(10, 0)};
};

void TestStampe::preparaCaso() {
    m_archivio = nuovoArchivio();
    const RigaUtente u = test::utente(0, QStringLiteral("mario"), QStringLiteral("x"),
                                      QStringLiteral("Mario"), QStringLiteral("Rossi"), 1.0);
    ConnessioneGrezza c(m_archivio);
    m_cliente = inserisciUtente(c.db(), u);
}

// Builds the row a workstation would offer, without touching the archive. IDStampa, Stato and
// Cliente are left unset here, so the values the tests later find in them come from the archive.
RigaStampa TestStampe::stampa(const QString& lavoro, double importo,
                              const QString& postazione) const {
    RigaStampa s;
    s.IDSessione = 7;
    s.IDUtente = m_cliente;
    s.Postazione = postazione;
    s.Lavoro = lavoro;
    // The middle part of the job name is the job number: "zt/12/1800000000" gives 12.
    s.IDLavoro = lavoro.section(QLatin1Char('/'), 1, 1).toInt();
    // Three pages in two copies make 6 printed pages per job, which is why two jobs total 12 in
    // the tool's test.
    s.Pagine = 3;
    s.Copie = 2;
    s.Importo = importo;
    s.Quando = m_adesso;
    // The apostrophe would end a quoted SQL literal if the name were pasted into the statement.
    // addebitoUnaVoltaPerLavoro reads the name back whole.
    s.Documento = QStringLiteral("carta d'imbarco.pdf");
    return s;
}

// Reads the balance over its own connection, so it shows what was stored and not what an Archivio
// call reported.
double TestStampe::saldo() {
    ConnessioneGrezza c(m_archivio);
    return c.valore(QStringLiteral("SELECT Saldo FROM Utenti WHERE IDUtente = %1").arg(m_cliente))
        .toDouble();
}

// Counts the whole table, for all customers and workstations, so a row written by mistake under
// another job also changes the result.
qint64 TestStampe::righe() {
    ConnessioneGrezza c(m_archivio);
    return c.valore(QStringLiteral("SELECT COUNT(*) FROM Stampe")).toLongLong();
}

// The same job offered twice (a restarted workstation, a repeated click) is charged once; the
// archive itself refuses a second row for it.
void TestStampe::addebitoUnaVoltaPerLavoro() {
    Archivio a(m_archivio);
    a.apri();
    const auto primo = a.addebitaStampa(stampa(QStringLiteral("zt/12/1800000000"), 0.6), true);
    QCOMPARE(primo.esito, Archivio::EsitoStampa::Addebitata);
    // 1.00 of credit less 0.60 leaves 0.40. QCOMPARE allows doubles a small relative difference,
    // so sums of tenths need not be exact.
    QCOMPARE(primo.saldo, 0.4);
    QVERIFY(primo.riga.IDStampa > 0);
    const auto secondo = a.addebitaStampa(stampa(QStringLiteral("zt/12/1800000000"), 0.6), true);
    // Only 0.40 is left, too little for another 0.60, yet the answer is "already charged" and not
    // "short of credit": for a repeated job the existing row decides the outcome.
    QCOMPARE(secondo.esito, Archivio::EsitoStampa::GiaAddebitata);
    QCOMPARE(secondo.riga.IDStampa, primo.riga.IDStampa);
    QCOMPARE(secondo.riga.Stato, statoStampa::addebitata);
    QCOMPARE(secondo.riga.Cliente, QStringLiteral("Mario Rossi"));
    // The same number on another workstation, or after the server's numbering restarted, is
    // another job.
    QCOMPARE(a.addebitaStampa(stampa(QStringLiteral("zt/12/1800000000"), 0.1, "PC2"), true).esito,
             Archivio::EsitoStampa::Addebitata);
    // Only the last part of the name differs from the first job, and that is enough to make it a
    // new charge.
    QCOMPARE(a.addebitaStampa(stampa(QStringLiteral("zt/12/1900000000"), 0.1), true).esito,
             Archivio::EsitoStampa::Addebitata);
    a.chiudi();
    // 1.00 - 0.60 - 0.10 - 0.10 = 0.20: the repeated job took nothing, and the three accepted jobs
    // left one row each.
    QCOMPARE(saldo(), 0.2);
    QCOMPARE(righe(), qint64(3));
    ConnessioneGrezza c(m_archivio);
    // Goes straight to the table, past addebitaStampa, with a workstation and job that are already
    // there. The refusal therefore comes from the database and holds for any writer.
    QVERIFY(!c.prova(QStringLiteral("INSERT INTO Stampe (Postazione, Lavoro) VALUES ('PC1', "
                                    "'zt/12/1800000000')")));
    QCOMPARE(c.valore(QStringLiteral("SELECT Documento FROM Stampe WHERE IDStampa = %1")
                          .arg(primo.riga.IDStampa))
                 .toString(),
             QStringLiteral("carta d'imbarco.pdf"));
}

// Each row starts from a balance of 1.00 and gives the balance and the number of rows expected
// after one charge. The outcome is carried as an int, so credito() casts the result before
// comparing.
void TestStampe::credito_data() {
    QTest::addColumn<bool>("prepagata");
    QTest::addColumn<double>("importo");
    QTest::addColumn<int>("esito");
    QTest::addColumn<double>("saldoDopo");
    QTest::addColumn<qint64>("righe");
    QTest::newRow("prepagato, basta")
        << true << 1.0 << int(Archivio::EsitoStampa::Addebitata) << 0.0 << qint64(1);
    // One cent over the credit: the refusal leaves both the balance and the table untouched.
    QTest::newRow("prepagato, manca un centesimo")
        << true << 1.01 << int(Archivio::EsitoStampa::CreditoInsufficiente) << 1.0 << qint64(0);
    // Without prepayment the credit is no limit: 1.00 - 1.50 = -0.50.
    QTest::newRow("non prepagato, va sotto zero")
        << false << 1.5 << int(Archivio::EsitoStampa::Addebitata) << -0.5 << qint64(1);
    // A job that costs nothing still leaves its row.
    QTest::newRow("gratis") << true << 0.0 << int(Archivio::EsitoStampa::Addebitata) << 1.0
                            << qint64(1);
}

void TestStampe::credito() {
    QFETCH(bool, prepagata);
    QFETCH(double, importo);
    QFETCH(int, esito);
    QFETCH(double, saldoDopo);
    QFETCH(qint64, righe);
    Archivio a(m_archivio);
    a.apri();
    QCOMPARE(int(a.addebitaStampa(stampa(QStringLiteral("zt/5/1"), importo), prepagata).esito),
             esito);
    a.chiudi();
    QCOMPARE(saldo(), saldoDopo);
    // The fetched local variable hides the method of the same name, so the call needs this->.
    QCOMPARE(this->righe(), righe);
    // A job number not used above, so the outcome cannot be "already charged" in the cases where
    // the first job went through.
    RigaStampa manca = stampa(QStringLiteral("zt/6/1"), importo);
    // The archive holds a single customer, so an id 100 higher belongs to nobody. The charge must
    // then write no row, prepaid or not.
    manca.IDUtente = m_cliente + 100;
    a.apri();
    QCOMPARE(a.addebitaStampa(manca, prepagata).esito, Archivio::EsitoStampa::UtenteMancante);
    a.chiudi();
    QCOMPARE(this->righe(), righe);
}

// What a restarted workstation reads: its own rows still to release; a row leaves
// "addebitata" once.
void TestStampe::statiPerPostazione() {
    Archivio a(m_archivio);
    a.apri();
    const qint32 uno = a.addebitaStampa(stampa(QStringLiteral("zt/1/1"), 0.1), true).riga.IDStampa;
    const qint32 due = a.addebitaStampa(stampa(QStringLiteral("zt/2/1"), 0.1), true).riga.IDStampa;
    a.addebitaStampa(stampa(QStringLiteral("zt/3/1"), 0.1, QStringLiteral("PC2")), true);
    // The PC2 job stays out of the list, and the rows come in the order they were charged.
    auto daRilasciare = a.stampeDaRilasciare(QStringLiteral("PC1"));
    QCOMPARE(daRilasciare.size(), 2);
    QCOMPARE(daRilasciare.at(0).IDStampa, uno);
    QCOMPARE(daRilasciare.at(0).Pagine, 3);
    QCOMPARE(daRilasciare.at(0).Copie, 2);
    // segnaStampa returns true only when it really moves the row. A second call fails both for the
    // same state and for a different one, so a released job cannot later be marked as lost.
    QVERIFY(a.segnaStampa(uno, statoStampa::rilasciata));
    QVERIFY(!a.segnaStampa(uno, statoStampa::rilasciata));
    QVERIFY(!a.segnaStampa(uno, statoStampa::persa));
    QVERIFY(a.segnaStampa(due, statoStampa::persa));
    QCOMPARE(a.stampeDaRilasciare(QStringLiteral("PC1")).size(), 0);
    QCOMPARE(a.stampeDaRilasciare(QStringLiteral("PC2")).size(), 1);
    // Unlike stampeDaRilasciare, the lookup by job still finds a row that has left the charged
    // state.
    QCOMPARE(a.stampaDelLavoro(QStringLiteral("PC1"), QStringLiteral("zt/1/1"))->Stato,
             statoStampa::rilasciata);
    // The job name alone is not enough: the same name asked for another workstation finds nothing.
    QVERIFY(!a.stampaDelLavoro(QStringLiteral("PC2"), QStringLiteral("zt/1/1")));
    a.chiudi();
}

void TestStampe::elencoPerGiorni() {
    Archivio a(m_archivio);
    a.apri();
    for (int giorno = 0; giorno < 3; ++giorno) {
        RigaStampa s = stampa(QStringLiteral("zt/%1/1").arg(giorno), 0.1,
                              giorno == 1 ? QStringLiteral("PC2") : QStringLiteral("PC1"));
        // The third print is placed in the last minute of its day: 10:00 plus 13 hours and 59
        // minutes is 23:59 on 17 December.
        s.Quando = m_adesso.addDays(giorno).addSecs(giorno == 2 ? 13 * 3600 + 59 * 60 : 0);
        a.addebitaStampa(s, false);
    }
    a.chiudi();
    ConnessioneGrezza c(m_archivio);
    const QDate oggi = m_adesso.date();
    QCOMPARE(elencoStampe(c.db(), oggi, oggi).size(), 1);
    // Both ends of the range are whole days, so the 23:59 print on the last day must still be
    // included.
    const auto tutte = elencoStampe(c.db(), oggi, oggi.addDays(2));
    QCOMPARE(tutte.size(), 3);
    QCOMPARE(tutte.front().Quando, m_adesso.addDays(2).addSecs(13 * 3600 + 59 * 60)); // newest
    QCOMPARE(tutte.front().Cliente, QStringLiteral("Mario Rossi"));
    QCOMPARE(elencoStampe(c.db(), oggi, oggi.addDays(2), QStringLiteral("PC2")).size(), 1);
    QCOMPARE(elencoStampe(c.db(), oggi.addDays(3), oggi.addDays(9)).size(), 0);
}

// An archive made before the prints gets the table at its upgrade, and then charges prints.
void TestStampe::aggiornamentoAggiungeLaTabella() {
    {
        // The block ends the life of this connection before the upgrade starts on the same
        // archive.
        ConnessioneGrezza c(m_archivio);
        c.esegui(QStringLiteral("DROP TABLE Stampe"));
    }
    AggiornamentoArchivio(m_archivio).VerificaPresenzaCampi();
    Archivio a(m_archivio);
    a.apri();
    QCOMPARE(a.addebitaStampa(stampa(QStringLiteral("zt/1/1"), 0.5), true).esito,
             Archivio::EsitoStampa::Addebitata);
    a.chiudi();
    QCOMPARE(saldo(), 0.5);
    QVERIFY(tabellaFacoltativa(QStringLiteral("Stampe")));
}

// zentorival-archivio stampe: the period's rows and their total, for the shop's scripts.
void TestStampe::strumentoElencaIlPeriodo() {
    Archivio a(m_archivio);
    a.apri();
    a.addebitaStampa(stampa(QStringLiteral("zt/1/1"), 0.6), true);
    RigaStampa ieri = stampa(QStringLiteral("zt/2/1"), 0.3, QStringLiteral("PC2"));
    ieri.Quando = m_adesso.addDays(-1);
    a.addebitaStampa(ieri, true);
    a.chiudi();
    const QString strumento = test::strumentoArchivio();
    QVERIFY2(QFileInfo::exists(strumento), qPrintable(strumento));
    const QString dove = test::argomentoArchivio(m_archivio);
    // Runs the tool once and returns its non-empty lines. Standard error is appended after
    // standard output, so a run that prints only an error has it as its first line.
    const auto elenco = [&](const QStringList& opzioni) {
        QProcess p;
        p.start(strumento,
                QStringList{QStringLiteral("--password-stdin"), QStringLiteral("stampe"), dove} +
                    opzioni);
        p.waitForStarted();
        // With --password-stdin the tool takes the password from its input. Closing the channel
        // afterwards marks the end of that input.
        p.write(m_archivio.password.toUtf8() + '\n');
        p.closeWriteChannel();
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    const QStringList due = elenco({QStringLiteral("--dal"), QStringLiteral("2026-12-14"),
                                    QStringLiteral("--al"), QStringLiteral("2026-12-15")});
    // One line ahead of the rows, two rows with the newest first, and the total: so due[1] is the
    // PC1 job and due[3] the sum.
    QCOMPARE(due.size(), 4);
    QVERIFY2(due[1].endsWith(QStringLiteral("\tPC1\t%1\t3\t2\t0\t0.60\taddebitata").arg(m_cliente)),
             qPrintable(due[1]));
    QCOMPARE(due[3], QStringLiteral("Totale: 2 stampe, 12 pagine, 0.90 euro"));
    const QStringList pc2 = elenco({QStringLiteral("--dal"), QStringLiteral("2026-12-14"),
                                    QStringLiteral("--al"), QStringLiteral("2026-12-15"),
                                    QStringLiteral("--postazione"), QStringLiteral("PC2")});
    QCOMPARE(pc2.size(), 3);
    // Dates must be written as yyyy-MM-dd. value(0) gives an empty string if the tool printed
    // nothing, so the comparison fails instead of reading past the list.
    QCOMPARE(elenco({QStringLiteral("--dal"), QStringLiteral("15/12/2026")}).value(0),
             QStringLiteral("Errore: Opzione non valida: --dal 15/12/2026"));
}

QTEST_GUILESS_MAIN(TestStampe)
#include "test_stampe.moc"
