#include "Archivi.h"
#include "ClusterPostgres.h"
#include "archive/Archivio.h"
#include "archive/Connessione.h"
#include "archive/Schema.h"

#include <QDateTime>
#include <QTest>
#include <functional>

using namespace zt;
using zt::test::ConnessioneGrezza;

Q_DECLARE_METATYPE(std::function<void(Archivio&)>)

// The workstation's archive through PgBouncer pooling by transaction over two server
// connections that it never resets: consecutive transactions of one workstation may run on
// either, and whatever a transaction leaves on its server connection (a prepared statement, a
// setting) would reach the next client there.
class TestPooler : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void nienteRestaSulServer_data();
    void nienteRestaSulServer();
    void scritturaFuoriTransazioneConfermataSubito();
    void impostazioniDellaTransazione();
    void soloLePostazioniPassanoDalPooler();
    void valoriScrittiNelTesto_data();
    void valoriScrittiNelTesto();
    void valoriCheTornanoUguali_data();
    void valoriCheTornanoUguali();

private:
    // Holds both server connections with a transaction each and checks that neither has a
    // prepared statement or a changed setting.
    void verificaServerPuliti();

    std::unique_ptr<test::ClusterPostgres> m_cluster;
    IndirizzoArchivio m_diretto;
    IndirizzoArchivio m_pooler;
};

void TestPooler::initTestCase() {
    m_cluster = std::make_unique<test::ClusterPostgres>();
    m_diretto = m_cluster->creaDatabase(QStringLiteral("zentorival"));
    m_cluster->avviaPooler(2, 20);
    m_pooler = m_cluster->attraversoPooler(m_diretto);
    // Qt warns when it cannot release a statement, as when one is released outside the
    // transaction that prepared it on a server connection another client now holds.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
}

void TestPooler::init() {
    m_cluster->svuota(m_diretto);
    creaArchivioNuovo(m_diretto);
    inserisciUtente(m_diretto, test::utente(1, QStringLiteral("mario"), QStringLiteral("rossi"),
                                            QString(), QString(), 10));
}

void TestPooler::cleanupTestCase() {
    m_cluster.reset();
}

void TestPooler::verificaServerPuliti() {
    ConnessioneGrezza primo(m_pooler);
    ConnessioneGrezza secondo(m_pooler);
    for (ConnessioneGrezza* c : {&primo, &secondo}) {
        c->esegui(QStringLiteral("BEGIN"));
        QCOMPARE(c->valore(QStringLiteral("SELECT count(*) FROM pg_prepared_statements")).toInt(),
                 0);
        QCOMPARE(c->valore(QStringLiteral("SHOW lock_timeout")).toString(), QStringLiteral("0"));
    }
    QVERIFY(primo.valore(QStringLiteral("SELECT pg_backend_pid()")) !=
            secondo.valore(QStringLiteral("SELECT pg_backend_pid()")));
    for (ConnessioneGrezza* c : {&primo, &secondo})
        c->esegui(QStringLiteral("COMMIT"));
}

void TestPooler::nienteRestaSulServer_data() {
    using Operazione = std::function<void(Archivio&)>;
    QTest::addColumn<Operazione>("operazione");
    QTest::addColumn<double>("saldo"); // afterwards

    QTest::newRow("letture fuori transazione") << Operazione([](Archivio& a) {
        QVERIFY(a.cercaPerCredenziali(QStringLiteral("mario"), QStringLiteral("rossi")));
        QVERIFY(!a.UtenteGiaConnesso(1));
        (void)a.programmiUtente(1);
        (void)a.preferiti();
        QVERIFY(!a.addebitatoFino(QStringLiteral("s1")));
    }) << 10.0;
    QTest::newRow("login e addebito confermati") << Operazione([](Archivio& a) {
        QVERIFY(a.cercaPerId(1));
        a.iniziaTransazione();
        const qint32 id = a.aggiungiSessione(1, QDateTime::currentDateTime(), QStringLiteral("PC"));
        QCOMPARE(a.addebita(1, 1.5), 8.5);
        QVERIFY(a.segnaVoceGiornale(QStringLiteral("v1"), QDateTime::currentDateTime()));
        a.conferma();
        QCOMPARE(a.sessione(id)->IDUtente, 1);
    }) << 8.5;
    QTest::newRow("transazione annullata") << Operazione([](Archivio& a) {
        a.iniziaTransazione();
        QCOMPARE(a.addebita(1, 2), 8.0);
        a.annulla();
        QCOMPARE(a.cercaPerId(1)->Saldo, 10.0);
    }) << 10.0;
    QTest::newRow("istruzione fallita nella transazione") << Operazione([this](Archivio& a) {
        ConnessioneGrezza(m_diretto).esegui(QStringLiteral("ALTER TABLE Sessioni RENAME TO Via"));
        a.iniziaTransazione();
        QCOMPARE(a.addebita(1, 3), 7.0);
        QVERIFY_THROWS_EXCEPTION(ErroreArchivio,
                                 a.aggiungiSessione(1, QDateTime::currentDateTime(), {}));
        a.annulla();
        ConnessioneGrezza(m_diretto).esegui(QStringLiteral("ALTER TABLE Via RENAME TO Sessioni"));
        // The operation goes on, on a new connection.
        QCOMPARE(a.cercaPerId(1)->Saldo, 10.0);
    }) << 10.0;
    QTest::newRow("lettura fallita fuori transazione") << Operazione([this](Archivio& a) {
        QVERIFY(a.cercaPerId(1));
        ConnessioneGrezza(m_diretto).esegui(QStringLiteral("ALTER TABLE Sessioni RENAME TO Via"));
        QVERIFY_THROWS_EXCEPTION(ErroreArchivio, a.sessioniAperte());
        ConnessioneGrezza(m_diretto).esegui(QStringLiteral("ALTER TABLE Via RENAME TO Sessioni"));
    }) << 10.0;
}

// After each operation neither server connection keeps anything of it, and the same operation
// then works on the other server connection: nothing prepared in one transaction is used in
// the next.
void TestPooler::nienteRestaSulServer() {
    QFETCH(std::function<void(Archivio&)>, operazione);
    QFETCH(double, saldo);
    Archivio archivio(m_pooler);
    archivio.apri();
    operazione(archivio);
    if (QTest::currentTestFailed())
        return;
    archivio.chiudi();
    verificaServerPuliti();

    // The server connection used last is the pooler's first choice: held, the next operation
    // runs on the other one.
    ConnessioneGrezza altro(m_pooler);
    altro.esegui(QStringLiteral("BEGIN"));
    altro.esegui(QStringLiteral("SELECT 1"));
    archivio.apri();
    QCOMPARE(archivio.cercaPerId(1)->Saldo, saldo);
    archivio.iniziaTransazione();
    QCOMPARE(archivio.addebita(1, 0.25), saldo - 0.25);
    archivio.conferma();
    archivio.chiudi();
    altro.esegui(QStringLiteral("COMMIT"));
    verificaServerPuliti();
    QCOMPARE(ConnessioneGrezza(m_diretto)
                 .valore(QStringLiteral("SELECT Saldo FROM Utenti WHERE IDUtente = 1"))
                 .toDouble(),
             saldo - 0.25);
}

// Without a pooler a statement outside a transaction commits at once; through one it must too.
void TestPooler::scritturaFuoriTransazioneConfermataSubito() {
    Archivio archivio(m_pooler);
    archivio.apri();
    QVERIFY(archivio.cercaPerId(1)); // a read first: its transaction must not hold the writes
    const qint32 id =
        archivio.aggiungiSessione(1, QDateTime::currentDateTime(), QStringLiteral("PC"));
    QCOMPARE(archivio.addebita(1, 4), 6.0);
    ConnessioneGrezza altro(m_diretto);
    QCOMPARE(
        altro.valore(QStringLiteral("SELECT count(*) FROM Sessioni WHERE IDSessione = %1").arg(id))
            .toInt(),
        1);
    QCOMPARE(altro.valore(QStringLiteral("SELECT Saldo FROM Utenti WHERE IDUtente = 1")).toDouble(),
             6.0);
    archivio.chiudi();
}

// The settings the direct connection sets once hold in every transaction.
void TestPooler::impostazioniDellaTransazione() {
    Archivio archivio(m_pooler);
    archivio.apri();
    archivio.iniziaTransazione();
    QSqlQuery q(QSqlDatabase::database(archivio.nomeConnessione(), false));
    QVERIFY(q.exec(QStringLiteral("SHOW lock_timeout")) && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("10s"));
    QVERIFY(q.exec(QStringLiteral("SHOW client_min_messages")) && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("warning"));
    q = QSqlQuery();
    archivio.conferma();
    archivio.chiudi();
    verificaServerPuliti();
}

// The manager station and the archive tool connect to the server itself.
void TestPooler::soloLePostazioniPassanoDalPooler() {
    ImpostazioniArchivio impostazioni;
    impostazioni.motore = TipoMotore::PostgreSQL;
    impostazioni.portaPooler = 6432;
    const auto postazione = IndirizzoArchivio::postazione(impostazioni, QStringLiteral("p"));
    QCOMPARE(postazione.porta, 6432);
    QVERIFY(postazione.pooler);
    const auto server = IndirizzoArchivio::postgresql(impostazioni, QStringLiteral("p"));
    QCOMPARE(server.porta, 5432);
    QVERIFY(!server.pooler);
    impostazioni.portaPooler = 0;
    QVERIFY(!IndirizzoArchivio::postazione(impostazioni, QStringLiteral("p")).pooler);
    QCOMPARE(IndirizzoArchivio::postazione(impostazioni, QStringLiteral("p")).porta, 5432);
}

using Valori = QList<std::pair<QString, QVariant>>;

void TestPooler::valoriScrittiNelTesto_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<Valori>("valori");
    QTest::addColumn<QString>("atteso"); // empty: refused

    const Valori id{{":id", 7}};
    QTest::newRow("intero") << "SELECT 1 WHERE IDUtente = :id" << id
                            << "SELECT 1 WHERE IDUtente = 7";
    QTest::newRow("nomi che iniziano uguali")
        << ":id, :idx, :id_2" << Valori{{":idx", 2}, {":id", 1}, {":id_2", 3}} << "1, 2, 3";
    QTest::newRow("apice nel testo")
        << "x = :t" << Valori{{":t", QStringLiteral("l'uno")}} << "x = 'l''uno'";
    QTest::newRow("segnaposto tra apici lasciato")
        << "':id', \":id\", :id" << id << "':id', \":id\", 7";
    QTest::newRow("apici raddoppiati") << "'a'':id' || :id" << id << "'a'':id' || 7";
    QTest::newRow("conversione con due punti") << "x::text = :id" << id << "x::text = 7";
    QTest::newRow("ora senza segnaposto") << "'12:30:00' < :id" << id << "'12:30:00' < 7";
    QTest::newRow("decimale") << ":v" << Valori{{":v", 0.1 + 0.2}} << "0.30000000000000004";
    QTest::newRow("nullo") << ":v" << Valori{{":v", QVariant()}} << "NULL";
    QTest::newRow("valore mancante") << "WHERE a = :a AND b = :b" << Valori{{":a", 1}} << "";
    QTest::newRow("iniettare non si può")
        << "WHERE Login = :l" << Valori{{":l", QStringLiteral("x' OR '1'='1")}}
        << "WHERE Login = 'x'' OR ''1''=''1'";
}

// As the driver writes values, with what is not a placeholder left as it is.
void TestPooler::valoriScrittiNelTesto() {
    QFETCH(QString, sql);
    QFETCH(Valori, valori);
    QFETCH(QString, atteso);
    ConnessioneGrezza db(m_pooler);
    if (atteso.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(ErroreArchivio, testoConValori(sql, valori, *db.db().driver()));
        return;
    }
    QCOMPARE(testoConValori(sql, valori, *db.db().driver()), atteso);
}

void TestPooler::valoriCheTornanoUguali_data() {
    QTest::addColumn<QVariant>("valore");
    QTest::newRow("apici e barre") << QVariant(QStringLiteral("a'b\\'c\\\\'';--"));
    QTest::newRow("dollari e punto e virgola")
        << QVariant(QStringLiteral("$$; DROP TABLE Utenti; $x$"));
    QTest::newRow("lettere accentate e simboli") << QVariant(QStringLiteral("perché € ½ 日本"));
    QTest::newRow("segnaposto nel valore") << QVariant(QStringLiteral(":v :w"));
    QTest::newRow("a capo e tabulazioni") << QVariant(QStringLiteral("a\r\n\tb"));
    QTest::newRow("quattro decimali") << QVariant(1234.5678);
    QTest::newRow("negativo") << QVariant(-0.0001);
    QTest::newRow("intero grande") << QVariant(qint64(9007199254740993));
}

// Written into the statement and read back from the server, every value is itself: nothing in
// it ends the text or changes the statement.
void TestPooler::valoriCheTornanoUguali() {
    QFETCH(QVariant, valore);
    ConnessioneGrezza db(m_pooler);
    const QString sql = testoConValori(QStringLiteral("SELECT :v, :w"),
                                       {{QStringLiteral(":v"), valore}, {QStringLiteral(":w"), 1}},
                                       *db.db().driver());
    QSqlQuery q(db.db());
    QVERIFY2(q.exec(sql) && q.next(), qPrintable(sql));
    QCOMPARE(q.value(0).toString(), valore.toString());
    QCOMPARE(q.value(1).toInt(), 1);
}

QTEST_GUILESS_MAIN(TestPooler)
#include "test_pooler.moc"
