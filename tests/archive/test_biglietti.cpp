/*
 * Checks that a request for prepaid tickets becomes a batch whose tickets are both customer rows
 * and ticket rows, and that bad requests, taken logins and simultaneous first accesses are
 * handled. preparaCaso builds an archive with a model customer, richiesta() gives a valid request
 * based on it, and the tests pass that to creaLotto over a raw connection. Results are read back
 * through Archivio, as a workstation would, or with plain SQL. The last test leaves the in-process
 * calls and runs the archive tool twice in parallel. Several counts are absolute, so they hold
 * only if the archive starts without tickets.
 */
#include "Archivi.h"
#include "ClusterPostgres.h"
#include "DueMotori.h"
#include "archive/Archivio.h"
#include "archive/Biglietti.h"
#include "archive/Schema.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace zt;
using zt::test::ConnessioneGrezza;

// Prepaid tickets in the archive, on both engines: the batch, its customer rows, the clashes of
// logins, and two processes making batches at once.
class TestBiglietti : public test::DueMotori {
    Q_OBJECT
public:
    TestBiglietti() : DueMotori(QStringLiteral("biglietti")) {}

private slots:
    void lottoDiClientiPrepagati();
    void loginGiaPresoSiRiestrae_data();
    void loginGiaPresoSiRiestrae();
    void richiesteRifiutate_data();
    void richiesteRifiutate();
    void primoAccessoUnaVolta();
    void dueProcessiNonRipetonoUnLogin();

protected:
    void preparaCaso() override;

private:
    RichiestaLotto richiesta(int quanti) const;
    IndirizzoArchivio m_archivio;
    // Set by preparaCaso from the id the insertion returns; richiesta() depends on it, so no
    // request can be built before that.
    qint32 m_modello = 0;
    // A fixed "now" handed to the archive functions, so creation and expiry times can be compared
    // exactly instead of within a tolerance.
    const QDateTime m_adesso{QDate(2026, 12, 15), QTime(10, 0)};
};

void TestBiglietti::preparaCaso() {
    m_archivio = nuovoArchivio();
    // Two flags are turned on and VisualizzaBarraIndirizzi is left alone, so the batch test can
    // tell a real copy of the model's rights from one that sets every flag.
    RigaUtente modello = test::utente(0, QStringLiteral("modello"), QStringLiteral("x"));
    modello.VisualizzaMenuIE = true;
    modello.DisabilitaLinkEsterni = true;
    modello.DriveAbilitati = 13;
    ConnessioneGrezza c(m_archivio);
    m_modello = inserisciUtente(c.db(), modello);
    // One program row for the model: a ticket whose customer has exactly one program must have got
    // it from here.
    c.esegui(QStringLiteral("INSERT INTO ApplicazioniUtente (IDUtente, IDApplicazione, Autorun) "
                            "VALUES (%1, 1, 1)")
                 .arg(m_modello));
}

// A request that creaLotto accepts; tests change single fields of it. No expiry date is set
// because DopoPrimoAccesso counts the 48 hours from the first login.
RichiestaLotto TestBiglietti::richiesta(int quanti) const {
    RichiestaLotto r;
    r.quanti = quanti;
    r.valore = 2.5;
    r.regola = RegolaValidita::DopoPrimoAccesso;
    r.oreValidita = 48;
    r.idModello = m_modello;
    r.postazione = QStringLiteral("BANCO");
    return r;
}

void TestBiglietti::lottoDiClientiPrepagati() {
    ConnessioneGrezza c(m_archivio);
    const LottoCreato lotto = creaLotto(c.db(), richiesta(30), m_adesso);
    QCOMPARE(lotto.biglietti.size(), 30);
    // The alphabet goes into the character class unescaped, so characters with a meaning there,
    // such as "]" or "-", would change what the pattern accepts.
    const QRegularExpression alfabeto(
        QStringLiteral("^[%1]+$").arg(QString::fromLatin1(alfabetoBiglietti)));
    QSet<QString> login;
    for (const BigliettoCreato& b : lotto.biglietti) {
        QCOMPARE(b.Login.size(), lunghezzaLogin);
        QCOMPARE(b.Password.size(), lunghezzaPassword);
        QVERIFY2(alfabeto.match(b.Login).hasMatch(), qPrintable(b.Login));
        QVERIFY2(alfabeto.match(b.Password).hasMatch(), qPrintable(b.Password));
        login.insert(b.Login);
    }
    // The set drops duplicates, so 30 entries from 30 tickets means that no login repeats within
    // the batch.
    QCOMPARE(login.size(), 30);

    // Each ticket is a customer the workstation logs in as any other: prepaid, by password,
    // with the model's rights and programs.
    Archivio archivio(m_archivio);
    archivio.apri();
    const BigliettoCreato& primo = lotto.biglietti.front();
    const auto u = archivio.cercaPerCredenziali(primo.Login, primo.Password);
    QVERIFY(u);
    QVERIFY(u->ModalitaPrepagata && !u->UsaSmartCard);
    QCOMPARE(u->Saldo, 2.5);
    QVERIFY(u->VisualizzaMenuIE && u->DisabilitaLinkEsterni && !u->VisualizzaBarraIndirizzi);
    QCOMPARE(u->DriveAbilitati, 13);
    QCOMPARE(archivio.programmiUtente(u->IDUtente).size(), 1);
    const auto b = archivio.biglietto(u->IDUtente);
    QVERIFY(b);
    QCOMPARE(b->Lotto, lotto.Lotto);
    QCOMPARE(b->Stato, statoBiglietto::daVendere);
    QCOMPARE(b->Creato, m_adesso);
    // With validity counted from the first login there is no expiry to store yet; it appears
    // together with PrimoAccesso.
    QVERIFY(!b->Scadenza.isValid() && !b->PrimoAccesso.isValid() && !b->Stampato.isValid());
    QCOMPARE(b->OreValidita, 48);
    archivio.chiudi();

    // A second batch has its own number; the list filters by batch and by state.
    const LottoCreato altro = creaLotto(c.db(), richiesta(2), m_adesso);
    QVERIFY(altro.Lotto != lotto.Lotto);
    // 30 tickets of the first batch plus 2 of the second.
    QCOMPARE(elencoBiglietti(c.db(), m_adesso).size(), 32);
    QCOMPARE(elencoBiglietti(c.db(), m_adesso, altro.Lotto).size(), 2);
    QVERIFY(annullaBiglietto(c.db(), altro.biglietti[0].Login));
    QVERIFY(!annullaBiglietto(c.db(), QStringLiteral("nessuno")));
    // Batch 0 stands for no filter by batch. Of the 32 tickets one is now cancelled, which leaves
    // 31 for sale: 30 from the first batch and 1 from the second.
    QCOMPARE(elencoBiglietti(c.db(), m_adesso, 0, statoBiglietto::annullato).size(), 1);
    QCOMPARE(elencoBiglietti(c.db(), m_adesso, 0, statoBiglietto::daVendere).size(), 31);
    segnaStampato(c.db(), lotto.Lotto, m_adesso);
    // Checks both directions: the 30 tickets of the printed batch carry a print time and the 2
    // others, the cancelled one included, do not.
    for (const RigaBiglietto& r : elencoBiglietti(c.db(), m_adesso))
        QCOMPARE(r.Stampato.isValid(), r.Lotto == lotto.Lotto);
    // A cancelled ticket's customer row is still there (its history stays), but refused.
    archivio.apri();
    const auto annullato =
        archivio.cercaPerCredenziali(altro.biglietti[0].Login, altro.biglietti[0].Password);
    // Finding the customer by credentials is not enough to admit a ticket: the state is judged
    // separately by rifiutoBiglietto, which needs the ticket row and the current time.
    QVERIFY(annullato);
    QCOMPARE(rifiutoBiglietto(*archivio.biglietto(annullato->IDUtente), m_adesso),
             std::optional<QString>(QString::fromUtf8(testoBigliettoAnnullato)));
    archivio.chiudi();
}

// A drawn login already used by a customer, or already in the tickets' table (the unique
// constraint, as when another desk took it a moment before), is drawn again.
void TestBiglietti::loginGiaPresoSiRiestrae_data() {
    // The value is a table name that goes straight into the INSERT, so it must name a table with a
    // Login column.
    QTest::addColumn<QString>("tabella");
    QTest::newRow("cliente") << QStringLiteral("Utenti");
    QTest::newRow("biglietto") << QStringLiteral("Biglietti");
}

void TestBiglietti::loginGiaPresoSiRiestrae() {
    QFETCH(QString, tabella);
    ConnessioneGrezza c(m_archivio);
    c.esegui(QStringLiteral("INSERT INTO %1 (Login) VALUES ('aaaaaaaa')").arg(tabella));
    // The first draws all give "a"; then the system's generator.
    int chiamate = 0;
    const GeneratoreCasuale sistema = generatoreDiSistema();
    // Zeros for exactly one login's worth of draws, then real random numbers. If the zeros went
    // on, every new attempt would give the same taken login. The clash happens only while the
    // seeded text has lunghezzaLogin letters and index 0 of the alphabet is "a".
    const GeneratoreCasuale truccato = [&](quint32 limite) {
        return ++chiamate <= lunghezzaLogin ? 0u : sistema(limite);
    };
    const LottoCreato lotto = creaLotto(c.db(), richiesta(3), m_adesso, truccato);
    // The lost draw must not cost a ticket: the batch still has all 3.
    QCOMPARE(lotto.biglietti.size(), 3);
    for (const BigliettoCreato& b : lotto.biglietti)
        QVERIFY(b.Login != QLatin1String("aaaaaaaa"));
    // With the clash in Biglietti, the one row is the seeded one. With the clash in Utenti the
    // count is 0, so the refused draw left no ticket row behind.
    QCOMPARE(
        c.valore(QStringLiteral("SELECT COUNT(*) FROM Biglietti WHERE Login = 'aaaaaaaa'")).toInt(),
        tabella == QLatin1String("Biglietti") ? 1 : 0);
}

void TestBiglietti::richiesteRifiutate_data() {
    QTest::addColumn<int>("quanti");
    QTest::addColumn<double>("valore");
    QTest::addColumn<int>("regola");
    QTest::addColumn<int>("ore");
    QTest::addColumn<bool>("modelloEsiste");
    // The rule travels through the table as an int and is cast back to RegolaValidita in the test.
    const int dopo = int(RegolaValidita::DopoPrimoAccesso);
    QTest::newRow("nessun biglietto") << 0 << 2.0 << dopo << 1 << true;
    QTest::newRow("501 biglietti") << 501 << 2.0 << dopo << 1 << true;
    QTest::newRow("valore zero") << 1 << 0.0 << dopo << 1 << true;
    QTest::newRow("valore negativo") << 1 << -1.0 << dopo << 1 << true;
    QTest::newRow("zero ore") << 1 << 2.0 << dopo << 0 << true;
    // The hours are 0 here because FinoAl goes by the date, which the test sets in the past.
    QTest::newRow("data passata") << 1 << 2.0 << int(RegolaValidita::FinoAl) << 0 << true;
    QTest::newRow("modello mancante") << 1 << 2.0 << dopo << 1 << false;
}

void TestBiglietti::richiesteRifiutate() {
    QFETCH(int, quanti);
    QFETCH(double, valore);
    QFETCH(int, regola);
    QFETCH(int, ore);
    QFETCH(bool, modelloEsiste);
    RichiestaLotto r = richiesta(quanti);
    r.valore = valore;
    r.regola = RegolaValidita(regola);
    r.oreValidita = ore;
    // One second before m_adesso, so the smallest delay is already refused. The value is set for
    // every row but is aimed at the one using FinoAl.
    r.scadenza = m_adesso.addSecs(-1);
    if (!modelloEsiste)
        r.idModello = 9999;
    ConnessioneGrezza c(m_archivio);
    // Counted beforehand because the model customer is already in Utenti, whereas Biglietti can be
    // compared with 0.
    const auto utentiPrima = c.valore(QStringLiteral("SELECT COUNT(*) FROM Utenti")).toInt();
    QVERIFY_THROWS_EXCEPTION(ErroreArchivio, creaLotto(c.db(), r, m_adesso));
    // Nothing written, and the connection usable again.
    QCOMPARE(c.valore(QStringLiteral("SELECT COUNT(*) FROM Utenti")).toInt(), utentiPrima);
    QCOMPARE(c.valore(QStringLiteral("SELECT COUNT(*) FROM Biglietti")).toInt(), 0);
}

// Two workstations logging the same ticket in for the first time: the first login's moment wins.
void TestBiglietti::primoAccessoUnaVolta() {
    ConnessioneGrezza c(m_archivio);
    const LottoCreato lotto = creaLotto(c.db(), richiesta(1), m_adesso);
    Archivio uno(m_archivio), due(m_archivio);
    uno.apri();
    // Both copies are read before either login, so each shows a ticket never used. The second is
    // out of date by the time it is passed to accessoBiglietto, which must therefore go by the
    // stored row and not by the copy.
    const RigaBiglietto vistoDaUno = *uno.biglietto(lotto.biglietti[0].IDUtente);
    uno.chiudi();
    due.apri();
    const RigaBiglietto vistoDaDue = *due.biglietto(lotto.biglietti[0].IDUtente);
    due.chiudi();
    const QDateTime primo = m_adesso.addSecs(60);
    uno.apri();
    // The returned expiry is the first login plus 48 * 3600 = 172800 seconds.
    QCOMPARE(uno.accessoBiglietto(vistoDaUno, primo), primo.addSecs(48 * 3600));
    uno.chiudi();
    due.apri();
    // One minute later with the stale copy. Had it overwritten the row, both PrimoAccesso and
    // Scadenza below would be 60 seconds late.
    due.accessoBiglietto(vistoDaDue, primo.addSecs(60));
    const RigaBiglietto dopo = *due.biglietto(lotto.biglietti[0].IDUtente);
    due.chiudi();
    QCOMPARE(dopo.PrimoAccesso, primo);
    QCOMPARE(dopo.Scadenza, primo.addSecs(48 * 3600));
    QCOMPARE(dopo.Stato, statoBiglietto::inUso);
}

// Two processes of the archive tool make batches at the same time: no login twice.
void TestBiglietti::dueProcessiNonRipetonoUnLogin() {
    const QString strumento = test::strumentoArchivio();
    QVERIFY2(QFileInfo::exists(strumento), qPrintable(strumento));
    const QString dove = test::argomentoArchivio(m_archivio);
    constexpr int perProcesso = 250;
    QProcess processi[2];
    // Both processes are started before either is waited for; waiting inside this loop would run
    // them one after the other and test nothing.
    for (QProcess& p : processi) {
        p.start(strumento,
                {QStringLiteral("--password-stdin"), QStringLiteral("biglietti"),
                 QStringLiteral("crea"), dove, QStringLiteral("--quanti"),
                 QString::number(perProcesso), QStringLiteral("--valore"), QStringLiteral("1,50"),
                 QStringLiteral("--modello"), QString::number(m_modello)});
        QVERIFY(p.waitForStarted());
        // The tool reads the password as a line from its standard input; closing the channel then
        // gives it end of input.
        p.write(m_archivio.password.toUtf8() + '\n');
        p.closeWriteChannel();
    }
    QSet<QString> stampati;
    for (QProcess& p : processi) {
        QVERIFY(p.waitForFinished(180000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        const QStringList righe = QString::fromUtf8(p.readAllStandardOutput())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // One heading line comes before the 250 tickets, hence 251 lines. The login is the first
        // field, up to the first tab.
        QCOMPARE(righe.size(), perProcesso + 1);
        for (const QString& riga : righe.mid(1))
            stampati.insert(riga.section(QLatin1Char('\t'), 0, 0));
    }
    // 500 distinct printed logins; the queries below check that the stored ones agree, in both
    // tables.
    QCOMPARE(stampati.size(), 2 * perProcesso);
    ConnessioneGrezza c(m_archivio);
    QCOMPARE(c.valore(QStringLiteral("SELECT COUNT(DISTINCT Login) FROM Biglietti")).toInt(),
             2 * perProcesso);
    // The condition leaves out customers who are not prepaid, such as the model, which would
    // otherwise make 501.
    QCOMPARE(c.valore(QStringLiteral("SELECT COUNT(DISTINCT Login) FROM Utenti WHERE "
                                     "ModalitaPrepagata <> 0"))
                 .toInt(),
             2 * perProcesso);
    // Each process made one batch, and the two must not have ended up sharing a number.
    QCOMPARE(c.valore(QStringLiteral("SELECT COUNT(DISTINCT Lotto) FROM Biglietti")).toInt(), 2);
}

// The Q_OBJECT class is declared in a .cpp, so the moc output has to be included after it or the
// program does not link.
QTEST_GUILESS_MAIN(TestBiglietti)
#include "test_biglietti.moc"
