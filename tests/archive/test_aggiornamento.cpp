/*
 * Checks how AggiornamentoArchivio brings an archive up to date when columns, tables or the whole
 * file are missing, mostly on SQLite files and once on a PostgreSQL server. The upgrade cases
 * share one path: build an archive, damage it with raw SQL through ConnessioneGrezza, run
 * VerificaPresenzaCampi(), then read the outcome through another raw connection. The connection
 * that does the damage lives in a block of its own, so it is gone before the upgrade opens the
 * same archive. Expected values are compared as text built by SQL, which shows a value and its
 * order at once. The cases share only the folder m_dir, which init() replaces.
 */
#include "Archivi.h"
#include "ClusterPostgres.h"
#include "archive/Aggiornamento.h"
#include "archive/Archivio.h"
#include "archive/Schema.h"

#include <QFile>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace zt;
using zt::test::ConnessioneGrezza;

class TestAggiornamento : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls a slot of this name before each test function, and again for each of its data
    // rows.
    void init();
    void archivioAggiornatoResta_data();
    void archivioAggiornatoResta();
    void campoMancante_data();
    void campoMancante();
    void tabellaMancante_data();
    void tabellaMancante();
    void utenteOltre16BitLasciaLaTabellaParziale();
    void ridenominazioneFallita();
    void exeNameConIndiceRicreato();
    void fieldExists_data();
    void fieldExists();
    void fileMancanteNonVieneCreato();
    void archivioPiuVecchioSulServer();

private:
    // An up-to-date archive with three users, two sessions, two programs and their links.
    QString archivioCompleto();
    // One text with the CREATE statement and the rows of each table in a SQLite archive; two equal
    // texts mean that neither structure nor content changed. Indexes are left out.
    static QString istantanea(const QString& percorso);
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Assigning the new folder destroys the previous QTemporaryDir, which deletes its directory, so no
// archive passes from one case or data row to the next.
void TestAggiornamento::init() {
    m_dir = std::make_unique<QTemporaryDir>();
}

QString TestAggiornamento::archivioCompleto() {
    const QString percorso = m_dir->filePath(QStringLiteral("ZentorivalExplorer.mdb"));
    creaArchivioNuovo(percorso);
    ConnessioneGrezza g(percorso);
    // The values differ from what the upgrade puts in a column it adds: balances of 1.5, 2 and 3
    // against 0.0, drives of 4, 8 and 0 against 1. A test can therefore tell a column made again
    // from one that was never dropped.
    g.esegui(QStringLiteral("INSERT INTO Utenti (IDUtente, Login, Password, Saldo, "
                            "AbilitaTastoDestro, DriveAbilitati, UsaSmartCard) VALUES "
                            "(3, 'a', 'a', 1.5, 1, 4, 0), (1, 'b', 'b', 2, 1, 8, 1), "
                            "(2, 'c', 'c', 3, 0, 0, 0)"));
    g.esegui(QStringLiteral("INSERT INTO Sessioni (IDUtente, Inizio, Host, SessioneAperta) "
                            "VALUES (3, '2026-01-02 10:00:00', 'PC1', 1), (1, '2026-01-02 "
                            "11:00:00', 'PC2', 0)"));
    // Only the second program is inserted here: the new archive already holds one, the
    // IExplore.exe that the expected values show. The links below can thus name programs 1 and 2.
    g.esegui(QStringLiteral("INSERT INTO Applicazioni (Descrizione, ExeName) VALUES ('Editor', "
                            "'/usr/bin/xedit')"));
    g.esegui(QStringLiteral("INSERT INTO ApplicazioniUtente (IDUtente, IDApplicazione, Autorun) "
                            "VALUES (3, 1, 0), (3, 2, 1), (1, 2, 0)"));
    return percorso;
}

QString TestAggiornamento::istantanea(const QString& percorso) {
    ConnessioneGrezza g(percorso);
    QString testo;
    QSqlQuery tabelle(g.db());
    // Ordering by name keeps the text independent of the order in which the tables were made. The
    // query yields type, name and sql, so value(2) below is the CREATE statement and value(1) the
    // table's name.
    tabelle.exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE type = 'table' "
                                "ORDER BY name"));
    while (tabelle.next()) {
        testo += tabelle.value(2).toString() + QLatin1Char('\n');
        QSqlQuery righe(g.db());
        // Without a fixed order the same rows could come out differently in two dumps; rowid gives
        // one that needs no knowledge of the table's key.
        righe.exec(
            QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(tabelle.value(1).toString()));
        while (righe.next()) {
            for (int i = 0; i < righe.record().count(); ++i)
                testo += righe.value(i).toString() + QLatin1Char('|');
            testo += QLatin1Char('\n');
        }
    }
    return testo;
}

// Both rows expect the same end state. One checks that a complete archive is left as it is, the
// other that missing indexes are made again without touching the tables.
void TestAggiornamento::archivioAggiornatoResta_data() {
    QTest::addColumn<bool>("senzaIndici");
    QTest::newRow("con gli indici") << false;
    QTest::newRow("senza gli indici") << true;
}

void TestAggiornamento::archivioAggiornatoResta() {
    QFETCH(bool, senzaIndici);
    const QString percorso = archivioCompleto();
    if (senzaIndici) {
        ConnessioneGrezza g(percorso);
        for (const char* indice : {"IX_Utenti_Login", "IX_Sessioni_IDUtente", "IX_Sessioni_Aperte",
                                   "IX_ApplicazioniUtente_IDUtente", "IX_Biglietti_IDUtente",
                                   "IX_Biglietti_Lotto", "IX_Stampe_Quando", "IX_Stampe_Stato"})
            g.esegui(QStringLiteral("DROP INDEX %1").arg(QString::fromLatin1(indice)));
    }
    // Taken after the indexes are dropped, but the text covers tables only, so their absence does
    // not show in it. The indexes are counted separately below.
    const QString prima = istantanea(percorso);
    AggiornamentoArchivio(percorso).VerificaPresenzaCampi();
    QCOMPARE(istantanea(percorso), prima);
    ConnessioneGrezza g(percorso);
    // The eight are the names in the list above: kept in one row, created again in the other. The
    // IX prefix leaves out the indexes SQLite makes on its own, whose names start with
    // sqlite_autoindex.
    QCOMPARE(g.valore(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' "
                                     "AND name LIKE 'IX_%'"))
                 .toInt(),
             8);
}

// Each row names a table, the columns to drop from it, and a query with the text it must give once
// the upgrade has put them back. The old values are lost with the column, so the text shows what
// the upgrade fills in.
void TestAggiornamento::campoMancante_data() {
    QTest::addColumn<QString>("tabella");
    QTest::addColumn<QStringList>("campiTolti");
    QTest::addColumn<QString>("interrogazione"); // the values after the upgrade, in row order
    QTest::addColumn<QString>("atteso");
    // Host comes back as NULL. group_concat skips NULLs, so without coalesce the two sessions
    // would give no text at all instead of null,null.
    QTest::newRow("Host") << "Sessioni" << QStringList{"Host"}
                          << "SELECT group_concat(coalesce(Host, 'null')) FROM Sessioni"
                          << "null,null";
    // The first session was written as open (1) and the second as closed (0). After the column is
    // made again both read 0, so no session counts as open.
    QTest::newRow("SessioneAperta") << "Sessioni" << QStringList{"SessioneAperta"}
                                    << "SELECT group_concat(SessioneAperta) FROM Sessioni"
                                    << "0,0";
    QTest::newRow("VisualizzaBarraIndirizzi")
        << "Utenti" << QStringList{"VisualizzaBarraIndirizzi"}
        << "SELECT group_concat(VisualizzaBarraIndirizzi) FROM Utenti"
        << "0,0,0";
    // The text 0.0 instead of 0 shows that the balance reads back as a real number and not as an
    // integer.
    QTest::newRow("Saldo") << "Utenti" << QStringList{"Saldo"}
                           << "SELECT group_concat(Saldo) FROM Utenti"
                           << "0.0,0.0,0.0";
    // The one row that drops several columns; campoMancante() relies on that to run its extra
    // checks on ExeName. Each user gives four digits, so three users give 0000,0000,0000. A NULL
    // in any of the four would make that user's whole text NULL and drop it from the list. The
    // part after the semicolon checks that the program paths kept their values.
    QTest::newRow("AbilitaTastoDestro e gli altri tre diritti")
        << "Utenti"
        << QStringList{"AbilitaTastoDestro", "DisabilitaLinkEsterni", "ModalitaPrepagata",
                       "VisualizzaMenuIE"}
        << "SELECT group_concat(AbilitaTastoDestro || DisabilitaLinkEsterni || ModalitaPrepagata "
           "|| VisualizzaMenuIE) || ';' || (SELECT group_concat(ExeName) FROM Applicazioni) FROM "
           "Utenti"
        << "0000,0000,0000;IExplore.exe,/usr/bin/xedit";
    // The links were written with Autorun 0, 1 and 0. Once the column is made again, the link to
    // program 1 reads 1 and the two to program 2 read 0, so the result is neither the old values
    // nor one constant.
    QTest::newRow("Autorun") << "ApplicazioniUtente" << QStringList{"Autorun"}
                             << "SELECT group_concat(coalesce(Autorun, 'null')) FROM "
                                "ApplicazioniUtente"
                             << "1,0,0";
    // Unlike the yes/no fields, this one does not start from zero: users who had 4, 8 and 0 all
    // end with 1.
    QTest::newRow("DriveAbilitati") << "Utenti" << QStringList{"DriveAbilitati"}
                                    << "SELECT group_concat(DriveAbilitati) FROM Utenti"
                                    << "1,1,1";
    QTest::newRow("UsaSmartCard") << "Utenti" << QStringList{"UsaSmartCard"}
                                  << "SELECT group_concat(UsaSmartCard) FROM Utenti"
                                  << "0,0,0";
}

void TestAggiornamento::campoMancante() {
    QFETCH(QString, tabella);
    QFETCH(QStringList, campiTolti);
    QFETCH(QString, interrogazione);
    QFETCH(QString, atteso);
    const QString percorso = archivioCompleto();
    {
        ConnessioneGrezza g(percorso);
        // SQLite refuses to drop a column that an index uses, so the session indexes go before the
        // columns do. IF EXISTS and the unconditional calls let one body serve the rows for the
        // other tables too.
        g.esegui(QStringLiteral("DROP INDEX IF EXISTS IX_Sessioni_IDUtente"));
        g.esegui(QStringLiteral("DROP INDEX IF EXISTS IX_Sessioni_Aperte"));
        for (const QString& campo : campiTolti)
            g.esegui(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(tabella, campo));
    }
    AggiornamentoArchivio(percorso).VerificaPresenzaCampi();
    ConnessioneGrezza g(percorso);
    for (const QString& campo : campiTolti)
        QVERIFY2(g.campi(tabella).contains(campo), qPrintable(campo));
    QCOMPARE(g.valore(interrogazione).toString(), atteso);
    if (campiTolti.size() > 1) {
        // The program paths now sit in a 255-character field, the table's last.
        QCOMPARE(g.campi(QStringLiteral("Applicazioni")).last(), QStringLiteral("ExeName"));
        // SQLite keeps the declared type as text and does not enforce the length, so the
        // declaration is the only place where the 255 can be checked.
        QCOMPARE(g.valore(QStringLiteral("SELECT type FROM pragma_table_info('Applicazioni') "
                                         "WHERE name = 'ExeName'"))
                     .toString(),
                 QStringLiteral("VARCHAR(255)"));
        // ExeName being last fits a column that was added and filled in place of the earlier one,
        // since SQLite appends added columns. This makes sure that no column of the interim name
        // stays behind.
        QVERIFY(!g.campi(QStringLiteral("Applicazioni")).contains(QStringLiteral("ExeName_OLD")));
    }
}

// With `errore` set the upgrade must throw and the query is never run, which is why those rows
// leave it empty.
void TestAggiornamento::tabellaMancante_data() {
    QTest::addColumn<QString>("tabella");
    QTest::addColumn<bool>("errore");
    QTest::addColumn<QString>("interrogazione");
    QTest::addColumn<QString>("atteso");
    // The table returns with a single default program under number 1; the Editor row that
    // archivioCompleto() added is gone with the dropped table.
    QTest::newRow("Applicazioni")
        << "Applicazioni" << false
        << "SELECT group_concat(IDApplicazione || ':' || Descrizione || ':' || ExeName) FROM "
           "Applicazioni"
        << "1:Internet Explorer:IExplore.exe";
    // The former links are lost. Each of the three users gets one link to program 1 with Autorun
    // 1, whatever links they had before.
    QTest::newRow("ApplicazioniUtente con tre utenti")
        << "ApplicazioniUtente" << false
        << "SELECT group_concat(IDUtente || ':' || IDApplicazione || ':' || Autorun) FROM "
           "ApplicazioniUtente"
        << "1:1:1,2:1:1,3:1:1";
    // Here the upgrade must end without an error and still leave the table absent, so the query
    // counts the name in sqlite_master instead of reading the table.
    QTest::newRow("TabPreferiti non la crea") << "TabPreferiti" << false
                                              << "SELECT count(*) FROM sqlite_master WHERE name "
                                                 "= 'TabPreferiti'"
                                              << "0";
    QTest::newRow("Sessioni ferma l'avvio") << "Sessioni" << true << QString() << QString();
    QTest::newRow("Utenti ferma l'avvio") << "Utenti" << true << QString() << QString();
}

void TestAggiornamento::tabellaMancante() {
    QFETCH(QString, tabella);
    QFETCH(bool, errore);
    QFETCH(QString, interrogazione);
    QFETCH(QString, atteso);
    const QString percorso = archivioCompleto();
    {
        ConnessioneGrezza g(percorso);
        g.esegui(QStringLiteral("DROP TABLE %1").arg(tabella));
    }
    AggiornamentoArchivio aggiornamento(percorso);
    if (errore) {
        QVERIFY_THROWS_EXCEPTION(ErroreArchivio, aggiornamento.VerificaPresenzaCampi());
        return;
    }
    aggiornamento.VerificaPresenzaCampi();
    ConnessioneGrezza g(percorso);
    QCOMPARE(g.valore(interrogazione).toString(), atteso);
}

void TestAggiornamento::utenteOltre16BitLasciaLaTabellaParziale() {
    const QString percorso = archivioCompleto();
    {
        ConnessioneGrezza g(percorso);
        // 40000 is beyond the 16-bit limit of 32767 that the link table accepts. User 5 is
        // inserted after it yet appears among the links, so users are taken by id and the refused
        // one comes last.
        g.esegui(QStringLiteral("INSERT INTO Utenti (IDUtente, Login) VALUES (40000, 'x'), (5, "
                                "'y')"));
        g.esegui(QStringLiteral("DROP TABLE ApplicazioniUtente"));
        // Gives a later step something to do: finding this column again proves that the refused
        // link did not end the upgrade.
        g.esegui(QStringLiteral("ALTER TABLE Utenti DROP COLUMN UsaSmartCard"));
    }
    AggiornamentoArchivio(percorso).VerificaPresenzaCampi();
    ConnessioneGrezza g(percorso);
    // The links made before the refused one stay; the upgrade goes on with the field steps.
    QCOMPARE(g.valore(QStringLiteral("SELECT group_concat(IDUtente) FROM ApplicazioniUtente"))
                 .toString(),
             QStringLiteral("1,2,3,5"));
    QVERIFY(g.campi(QStringLiteral("Utenti")).contains(QStringLiteral("UsaSmartCard")));
}

void TestAggiornamento::ridenominazioneFallita() {
    const QString percorso = archivioCompleto();
    {
        ConnessioneGrezza g(percorso);
        // Tables and indexes share one set of names in SQLite, so the table has to go before the
        // index below can take its name.
        g.esegui(QStringLiteral("DROP TABLE Applicazioni"));
        // An index already holds the name, so the table cannot be created.
        g.esegui(QStringLiteral("CREATE INDEX Applicazioni ON TabPreferiti (Sito)"));
        // The first four columns are restored by a step that comes before the programs table,
        // UsaSmartCard by one that comes after it. Dropping both kinds shows how far the upgrade
        // got.
        for (const char* campo : {"AbilitaTastoDestro", "DisabilitaLinkEsterni",
                                  "ModalitaPrepagata", "VisualizzaMenuIE", "UsaSmartCard"})
            g.esegui(QStringLiteral("ALTER TABLE Utenti DROP COLUMN %1")
                         .arg(QString::fromLatin1(campo)));
    }
    QVERIFY_THROWS_EXCEPTION(ErroreArchivio,
                             AggiornamentoArchivio(percorso).VerificaPresenzaCampi());
    ConnessioneGrezza g(percorso);
    const QStringList campi = g.campi(QStringLiteral("Utenti"));
    // Done before the failure: kept. After it: not run.
    QVERIFY(campi.contains(QStringLiteral("VisualizzaMenuIE")));
    // The restored column holds zeros and not NULLs, so the step before the failure was completed,
    // values included, and not just begun.
    QCOMPARE(
        g.valore(QStringLiteral("SELECT group_concat(AbilitaTastoDestro) FROM Utenti")).toString(),
        QStringLiteral("0,0,0"));
    QVERIFY(!campi.contains(QStringLiteral("UsaSmartCard")));
    // The archive is not left locked.
    Archivio archivio(percorso);
    // These three calls have no check of their own: an exception from any of them fails the case,
    // as a lock left behind by the upgrade would cause.
    archivio.apri();
    archivio.iniziaTransazione();
    archivio.conferma();
}

void TestAggiornamento::exeNameConIndiceRicreato() {
    const QString percorso = archivioCompleto();
    {
        ConnessioneGrezza g(percorso);
        // SQLite will not drop a column while an index uses it, so this index stands in the way of
        // replacing ExeName with the wider field.
        g.esegui(QStringLiteral("CREATE INDEX IX_Exe ON Applicazioni (ExeName)"));
        // The absence of these four columns is what sets off the replacement of ExeName, as in the
        // matching row of campoMancante_data().
        for (const char* campo : {"AbilitaTastoDestro", "DisabilitaLinkEsterni",
                                  "ModalitaPrepagata", "VisualizzaMenuIE"})
            g.esegui(QStringLiteral("ALTER TABLE Utenti DROP COLUMN %1")
                         .arg(QString::fromLatin1(campo)));
    }
    AggiornamentoArchivio(percorso).VerificaPresenzaCampi();
    ConnessioneGrezza g(percorso);
    QCOMPARE(g.valore(QStringLiteral("SELECT group_concat(ExeName) FROM Applicazioni")).toString(),
             QStringLiteral("IExplore.exe,/usr/bin/xedit"));
}

void TestAggiornamento::fieldExists_data() {
    QTest::addColumn<QString>("tabella");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<int>("atteso"); // 1 true, 0 false, -1 error
    QTest::newRow("stesso nome") << "Utenti"
                                 << "Saldo" << 1;
    QTest::newRow("maiuscole ignorate") << "utenti"
                                        << "SALDO" << 1;
    QTest::newRow("campo assente") << "Utenti"
                                   << "Credito" << 0;
    // A name that is only the beginning of a real field must not match: the comparison covers the
    // whole name, ignoring case.
    QTest::newRow("prefisso non basta") << "Utenti"
                                        << "Sald" << 0;
    // An unknown table is an error and not a plain "no", so a caller cannot mistake a missing
    // table for a missing field.
    QTest::newRow("tabella assente") << "Clienti"
                                     << "Saldo" << -1;
}

void TestAggiornamento::fieldExists() {
    QFETCH(QString, tabella);
    QFETCH(QString, campo);
    QFETCH(int, atteso);
    AggiornamentoArchivio aggiornamento(archivioCompleto());
    // FieldExists() works on an open connection, so the test opens it; VerificaPresenzaCampi() is
    // called in the other cases without this step.
    aggiornamento.apri();
    if (atteso < 0)
        QVERIFY_THROWS_EXCEPTION(ErroreArchivio, aggiornamento.FieldExists(tabella, campo));
    else
        QCOMPARE(aggiornamento.FieldExists(tabella, campo), atteso == 1);
}

// SQLite by default creates a file that it is asked to open and does not find. The upgrade has to
// fail instead, and leave the folder without an archive.
void TestAggiornamento::fileMancanteNonVieneCreato() {
    const QString percorso = m_dir->filePath(QStringLiteral("ZentorivalExplorer.mdb"));
    QVERIFY_THROWS_EXCEPTION(ErroreArchivio,
                             AggiornamentoArchivio(percorso).VerificaPresenzaCampi());
    QVERIFY(!QFile::exists(percorso));
}

void TestAggiornamento::archivioPiuVecchioSulServer() {
    // The oldest archive on PostgreSQL: every step runs through the server's catalogue, a
    // refused link (IDUtente beyond 16 bits, last in the server's row order) keeps the ones
    // before it, and a second run changes nothing.
    test::ClusterPostgres cluster;
    const IndirizzoArchivio server = cluster.creaDatabase(QStringLiteral("vecchio"));
    {
        ConnessioneGrezza g(server);
        g.esegui(QStringLiteral("CREATE TABLE Utenti (IDUtente INTEGER PRIMARY KEY, Login "
                                "VARCHAR(50), Password VARCHAR(50), Nome VARCHAR(50), Cognome "
                                "VARCHAR(50))"));
        // 40000 comes before 5 here, yet the links expected below include 5: the refused user must
        // be reached after it.
        g.esegui(QStringLiteral("INSERT INTO Utenti (IDUtente, Login) VALUES (1, 'a'), (2, 'b'), "
                                "(40000, 'c'), (5, 'd')"));
        // Sessioni lacks Host and SessioneAperta, Utenti lacks its balance and rights, and
        // ApplicazioniUtente does not exist, so one run has to add both columns and a table.
        g.esegui(QStringLiteral("CREATE TABLE Sessioni (IDSessione INTEGER PRIMARY KEY, IDUtente "
                                "INTEGER, Inizio TEXT, Fine TEXT, Log TEXT)"));
        g.esegui(QStringLiteral("CREATE TABLE Applicazioni (IDApplicazione INTEGER PRIMARY KEY, "
                                "Descrizione VARCHAR(50), ExeName VARCHAR(50))"));
        g.esegui(QStringLiteral("CREATE INDEX IX_Exe ON Applicazioni (ExeName)"));
        g.esegui(QStringLiteral("INSERT INTO Applicazioni VALUES (1, 'Internet Explorer', "
                                "'IExplore.exe')"));
    }
    // The second round expects exactly the same results, so a repeated run neither duplicates
    // links nor resets or moves columns.
    for (int volta = 0; volta < 2; ++volta) {
        AggiornamentoArchivio(server).VerificaPresenzaCampi();
        ConnessioneGrezza g(server);
        // The balance reads 0.0000 because the server's decimal type keeps its four places in the
        // text form.
        QCOMPARE(g.valore(QStringLiteral("SELECT string_agg(IDUtente || ':' || Saldo || ':' || "
                                         "DriveAbilitati || ':' || UsaSmartCard, ',' ORDER BY "
                                         "IDUtente) FROM Utenti"))
                     .toString(),
                 QStringLiteral("1:0.0000:1:0,2:0.0000:1:0,5:0.0000:1:0,40000:0.0000:1:0"));
        QCOMPARE(g.valore(QStringLiteral("SELECT string_agg(IDUtente || ':' || Autorun, ',' ORDER "
                                         "BY IDApplicazioneUtente) FROM ApplicazioniUtente"))
                     .toString(),
                 QStringLiteral("1:1,2:1,5:1"));
        // PostgreSQL folds names written without quotes to lower case, hence exename here and the
        // lower-case names in the checks that follow.
        QCOMPARE(g.campi(QStringLiteral("Applicazioni")).last(), QStringLiteral("exename"));
        QCOMPARE(g.valore(QStringLiteral("SELECT ExeName FROM Applicazioni")).toString(),
                 QStringLiteral("IExplore.exe"));
        QCOMPARE(g.valore(QStringLiteral("SELECT data_type FROM information_schema.columns WHERE "
                                         "table_name = 'utenti' AND column_name = 'saldo'"))
                     .toString(),
                 QStringLiteral("numeric"));
        QVERIFY(g.campi(QStringLiteral("Sessioni")).contains(QStringLiteral("sessioneaperta")));
    }
}

QTEST_GUILESS_MAIN(TestAggiornamento)
#include "test_aggiornamento.moc"
