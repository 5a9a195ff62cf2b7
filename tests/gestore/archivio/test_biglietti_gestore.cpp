/*
 * Creates ticket batches through BigliettiGestore and checks them in the rows of elenco(), in the
 * printed PDF, in the CSV and at a login on a simulated workstation. preparaCaso builds the
 * archive, the desk object and a model customer; dati() then gives the tests a valid request,
 * which they alter where the case needs it. The clock and the tariff are members the tests may
 * change after setup, because the desk reads the tariff through a callback. The archive must
 * outlive the desk object built on it.
 */
#include "Archivi.h"
#include "DueMotori.h"
#include "archive/Archivio.h"
#include "archive/Schema.h"
#include "gestore/archivio/BigliettiGestore.h"
#include "gestore/archivio/Operazione.h"
#include "gestore/archivio/StampaBiglietti.h"
#include "session/Banco.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace zt;
using namespace zt::gestore;
using zt::test::ConnessioneGrezza;

// The desk's tickets on both engines: batches in euro and in minutes, the PDF read back with
// pdftotext, the CSV, and a ticket made here logging in at a workstation's own session code.
class TestBigliettiGestore : public test::DueMotori {
    Q_OBJECT
public:
    TestBigliettiGestore() : DueMotori(QStringLiteral("zentorival")) {}

private slots:
    void pdfDelLottoSoloConIlLotto();
    void valoreInMinutiAllaTariffaAttuale_data();
    void valoreInMinutiAllaTariffaAttuale();
    void richiesteRifiutate_data();
    void richiesteRifiutate();
    void bigliettoDelBancoAllaPostazione();
    void csvSenzaPassword();
    void cleanup();

private:
    void preparaCaso() override;
    DatiLotto dati(int quanti) const;

    IndirizzoArchivio m_indirizzo;
    // The desk's own clock; the workstation in bigliettoDelBancoAllaPostazione has another one,
    // which that test lines up by hand.
    FakeClock m_clock{QDateTime(QDate(2026, 12, 15), QTime(18, 30, 0))};
    // Cost per hour, then the charge at connection. Tests assign it after the desk object exists.
    Tariffa m_tariffa{3.0, 0.0};
    // Declared before m_biglietti, so that it is destroyed after it even when cleanup() has not
    // run.
    std::unique_ptr<Archivio> m_archivio;
    std::unique_ptr<BigliettiGestore> m_biglietti;
    // IDUtente of the customer a batch takes as its model, new for each case; a request with 0
    // here has no model and is refused.
    qint32 m_modello = 0;
};

void TestBigliettiGestore::preparaCaso() {
    // QTest runs the tests on one object, so values set by an earlier test are still here. Without
    // the reset of the tariff, the case after "minuti a tariffa zero" would start at 0,00 per
    // hour.
    m_clock.imposta(QDateTime(QDate(2026, 12, 15), QTime(18, 30, 0)));
    m_tariffa = {3.0, 0.0};
    m_indirizzo = nuovoArchivio();
    m_archivio = std::make_unique<Archivio>(m_indirizzo);
    // The lambda returns m_tariffa as it is at the moment of the call, not as it was at
    // construction.
    m_biglietti = std::make_unique<BigliettiGestore>(
        *m_archivio, m_clock, [this] { return m_tariffa; }, QStringLiteral("BANCO"));
    // The model is written over a raw connection, not through the desk. It is passed with id 0;
    // the id that counts is the one inserisciUtente returns.
    ConnessioneGrezza c(m_indirizzo);
    m_modello =
        inserisciUtente(c.db(), test::utente(0, QStringLiteral("modello"), QStringLiteral("x")));
}

// QTest calls this after each test and data row, also after a failed one. The desk object goes
// first because it was built on *m_archivio.
void TestBigliettiGestore::cleanup() {
    m_biglietti.reset();
    m_archivio.reset();
}

// A request that is accepted as it stands: 5 euro, valid 2 days from the first access. The refusal
// tests depend on this, since a refusal proves something only if the rest of the request is good.
DatiLotto TestBigliettiGestore::dati(int quanti) const {
    DatiLotto d;
    d.quanti = quanti;
    d.euro = 5.0;
    d.regola = RegolaValidita::DopoPrimoAccesso;
    d.durata = 2;
    d.inGiorni = true;
    d.idModello = m_modello;
    return d;
}

// Every login and password of the batch is in the PDF, and nothing of another batch; only the
// printed batch is marked printed.
void TestBigliettiGestore::pdfDelLottoSoloConIlLotto() {
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // A missing pdftotext fails the test instead of skipping it, so the PDF check cannot drop out
    // unnoticed.
    QVERIFY2(!pdftotext.isEmpty(), "pdftotext non installato (pacchetto poppler-utils)");
    const LottoCreato stampato = m_biglietti->crea(dati(23)); // three pages
    const LottoCreato altro = m_biglietti->crea(dati(5));
    const QString pdf = cartellaCaso().filePath(QStringLiteral("lotto.pdf"));
    salvaPdfBiglietti(pdf, m_biglietti->perStampa(stampato.Lotto),
                      QStringLiteral("Internet Point Zentorival"));
    // Marking is a step of its own after the file is saved: salvaPdfBiglietti gets just the
    // tickets and the shop's name, not the desk object.
    m_biglietti->segnaStampato(stampato.Lotto);

    QProcess p;
    // The "-" makes pdftotext write the text to standard output, so there is no second file to
    // read.
    p.start(pdftotext, {pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const QString testo = QString::fromUtf8(p.readAllStandardOutput());
    // The shop's name stands once on each ticket, so its count is the number of tickets printed.
    QCOMPARE(testo.count(QStringLiteral("Internet Point Zentorival")), 23);
    QCOMPARE(testo.count(QLatin1Char('\f')), 3); // a form feed ends every page
    for (const BigliettoCreato& b : stampato.biglietti) {
        QVERIFY2(testo.contains(b.Login), qPrintable(b.Login));
        QVERIFY2(testo.contains(b.Password), qPrintable(b.Login));
    }
    for (const BigliettoCreato& b : altro.biglietti) {
        QVERIFY(!testo.contains(b.Login));
        QVERIFY(!testo.contains(b.Password));
    }
    QVERIFY(testo.contains(QStringLiteral("5,00")));
    QVERIFY(testo.contains(QStringLiteral("2 giorni dal primo accesso")));
    // Both sides are booleans, so the check works in two directions: a ticket of the printed batch
    // carries the present moment, one of the other batch does not. It needs the clock to stand
    // still during the test, since adesso() is compared with the time segnaStampato stored.
    for (const RigaBiglietto& r : m_biglietti->elenco())
        QCOMPARE(r.Stampato == m_clock.adesso(), r.Lotto == stampato.Lotto);
}

// The expected value is hourly cost × minutes / 60 plus the connection charge, taken up to the
// next cent: 3,00 × 60 / 60 + 0,50 = 3,50. For 2,50 × 7 / 60 = 0,2917 the nearest cent would be
// 0,29, so 0,30 shows that the rounding goes up.
void TestBigliettiGestore::valoreInMinutiAllaTariffaAttuale_data() {
    QTest::addColumn<double>("costoOrario");
    QTest::addColumn<double>("addebito");
    QTest::addColumn<int>("minuti");
    QTest::addColumn<double>("euro");
    QTest::newRow("un'ora a 3,00") << 3.0 << 0.0 << 60 << 3.0;
    QTest::newRow("con addebito alla connessione") << 3.0 << 0.5 << 60 << 3.5;
    QTest::newRow("arrotondato al centesimo in su") << 2.5 << 0.0 << 7 << 0.30; // 0,2917
    QTest::newRow("tariffa cambiata") << 4.2 << 0.0 << 30 << 2.1;
}

void TestBigliettiGestore::valoreInMinutiAllaTariffaAttuale() {
    QFETCH(double, costoOrario);
    QFETCH(double, addebito);
    QFETCH(int, minuti);
    QFETCH(double, euro);
    m_tariffa = {costoOrario, addebito};
    DatiLotto d = dati(1);
    // d.euro still holds the 5,00 from dati(). No row expects 5,00, so a batch that ignored the
    // minutes would fail.
    d.inMinuti = true;
    d.minuti = minuti;
    m_biglietti->crea(d);
    QCOMPARE(m_biglietti->elenco().front().Valore, euro);
    // On a ticket nobody has used yet, the balance equals the value.
    QCOMPARE(m_biglietti->elenco().front().Saldo, euro);
}

// Each row spoils one thing in a request that is otherwise good. In the last one the tariff is
// zero, so the minutes would be worth 0,00 euro.
void TestBigliettiGestore::richiesteRifiutate_data() {
    QTest::addColumn<int>("quanti");
    QTest::addColumn<int>("regola");
    QTest::addColumn<int>("durata");
    QTest::addColumn<int>("giorniFinoAl"); // from today
    QTest::addColumn<bool>("modello");
    QTest::addColumn<bool>("gratis");
    const int dopo = int(RegolaValidita::DopoPrimoAccesso);
    QTest::newRow("501") << 501 << dopo << 1 << 0 << true << false;
    QTest::newRow("senza modello") << 1 << dopo << 1 << 0 << false << false;
    QTest::newRow("367 giorni") << 1 << dopo << 367 << 0 << true << false;
    QTest::newRow("ieri") << 1 << int(RegolaValidita::FinoAl) << 0 << -1 << true << false;
    QTest::newRow("minuti a tariffa zero") << 1 << dopo << 1 << 0 << true << true;
}

void TestBigliettiGestore::richiesteRifiutate() {
    QFETCH(int, quanti);
    QFETCH(int, regola);
    QFETCH(int, durata);
    QFETCH(int, giorniFinoAl);
    QFETCH(bool, modello);
    QFETCH(bool, gratis);
    DatiLotto d = dati(quanti);
    d.regola = RegolaValidita(regola);
    d.durata = durata;
    // Counted from the fake clock: for the row "ieri" this gives 14 December 2026.
    d.finoAl = m_clock.adesso().date().addDays(giorniFinoAl);
    if (!modello)
        d.idModello = 0;
    if (gratis) {
        m_tariffa = {0.0, 0.0};
        d.inMinuti = true;
        d.minuti = 60;
    }
    QVERIFY_THROWS_EXCEPTION(ErroreDati, m_biglietti->crea(d));
    // The archive is new, so an empty list means that the refused batch left no ticket behind, not
    // even part of the 501.
    QVERIFY(m_biglietti->elenco().isEmpty());
}

// Until the end of the chosen day; a ticket of the desk logs in at the workstation, is charged
// as a prepaid customer, and once cancelled at the desk is refused there.
void TestBigliettiGestore::bigliettoDelBancoAllaPostazione() {
    // Two tickets for two stories: the first logs in and is cancelled, the second is sold and
    // expires.
    DatiLotto d = dati(2);
    d.regola = RegolaValidita::FinoAl;
    d.finoAl = m_clock.adesso().date(); // today, through midnight
    const LottoCreato lotto = m_biglietti->crea(d);
    // The expiry is the midnight that ends the chosen day, so 15 December stays valid to its last
    // minute.
    QCOMPARE(m_biglietti->elenco().front().Scadenza, QDateTime(QDate(2026, 12, 16), QTime(0, 0)));

    test::Banco banco;
    banco.archivio->impostaIndirizzo(m_indirizzo);
    // The workstation judges the validity by its own clock, so it has to start at the desk's time.
    banco.clock.imposta(m_clock.adesso());
    const BigliettoCreato& b = lotto.biglietti.front();
    banco.accedi(b.Login, b.Password);
    QVERIFY2(banco.stato.UtenteConnesso, qPrintable(banco.messaggi.testi().join(QLatin1Char('|'))));
    QVERIFY(banco.stato.ModalitaPrepagataUtente);
    banco.avanza(30 * 60 * 1000); // half an hour at 3,00
    banco.sessione->btLogoutClick();
    // 5,00 less 1,50 for half an hour, read after the logout has ended the session.
    QCOMPARE(banco.saldo(b.IDUtente), 3.5);
    QCOMPARE(m_biglietti->elenco(0, statoBiglietto::inUso).size(), 1);

    m_biglietti->annulla(b.Login);
    QVERIFY_THROWS_EXCEPTION(ErroreDati, m_biglietti->annulla(QStringLiteral("nessuno")));
    // The texts are compared as a whole list below, so what came before this login must go.
    banco.messaggi.svuota();
    banco.accedi(b.Login, b.Password);
    QVERIFY(!banco.stato.UtenteConnesso);
    QCOMPARE(banco.messaggi.testi(), QStringList{QString::fromUtf8(testoBigliettoAnnullato)});

    // The other one is sold, then refused once the day is over.
    m_biglietti->vendi(lotto.biglietti[1].Login);
    QVERIFY_THROWS_EXCEPTION(ErroreDati, m_biglietti->vendi(lotto.biglietti[1].Login));
    // The refused second sale changes nothing: the ticket still counts as sold, once.
    QCOMPARE(m_biglietti->elenco(lotto.Lotto, statoBiglietto::venduto).size(), 1);
    // Exactly the expiry moment: it no longer belongs to the validity, so the login is already
    // refused.
    banco.clock.imposta(QDateTime(QDate(2026, 12, 16), QTime(0, 0)));
    banco.messaggi.svuota();
    banco.accedi(lotto.biglietti[1].Login, lotto.biglietti[1].Password);
    QVERIFY(!banco.stato.UtenteConnesso);
    QCOMPARE(banco.messaggi.testi(), QStringList{QString::fromUtf8(testoBigliettoScaduto)});
}

void TestBigliettiGestore::csvSenzaPassword() {
    const LottoCreato lotto = m_biglietti->crea(dati(3));
    const QString csv = BigliettiGestore::csv(m_biglietti->elenco(), m_clock.adesso());
    const QStringList righe = csv.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The header and three tickets. SkipEmptyParts drops the empty piece after the last line end.
    QCOMPARE(righe.size(), 4);
    QVERIFY(righe[0].startsWith(QStringLiteral("Lotto;Login;Stato;Valore;Residuo")));
    for (const BigliettoCreato& b : lotto.biglietti) {
        QVERIFY(csv.contains(QString::number(lotto.Lotto) + QLatin1Char(';') + b.Login +
                             QStringLiteral(";da vendere;5,00;5,00;2 giorni dal primo accesso")));
        // crea() hands the passwords out in LottoCreato, for the print; the export must not carry
        // them.
        QVERIFY(!csv.contains(b.Password));
    }
}

QTEST_MAIN(TestBigliettiGestore)
#include "test_biglietti_gestore.moc"
