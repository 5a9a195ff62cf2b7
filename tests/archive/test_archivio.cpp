/*
 * Checks the operations of Archivio against real archives on SQLite, on PostgreSQL, and on
 * PostgreSQL through PgBouncer. The base class DueMotori chooses the engine for each run, and most
 * cases take an empty archive from nuovoArchivio(). They fill it with inserisciUtente() or raw
 * SQL, act through Archivio, and check through it or a separate raw connection. An Archivio is
 * used between apri() and chiudi(), and closing drops whatever was not committed with conferma().
 * Where the engines differ, a case branches on server().
 */
#include "Archivi.h"
#include "DueMotori.h"
#include "archive/Archivio.h"
#include "archive/Schema.h"

#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

using namespace zt;
using zt::test::ConnessioneGrezza;

// Every test runs once per engine: the engine is the column of the global data.
class TestArchivio : public test::DueMotori {
    Q_OBJECT
public:
    // The true asks for the third run through PgBouncer. No case here calls pooler(), so both
    // server runs must meet the same expectations.
    TestArchivio() : DueMotori(QStringLiteral("zentorival"), true) {}

private slots:
    void aperturaNonCreaMaiUnArchivio_data();
    void aperturaNonCreaMaiUnArchivio();
    void percorsiConCaratteriSpeciali_data();
    void percorsiConCaratteriSpeciali();
    void creazioneRifiutaUnFileEsistente();
    void ricercaPerCredenziali_data();
    void ricercaPerCredenziali();
    void ricercaPerCarta_data();
    void ricercaPerCarta();
    void sessioniNelFormatoCondiviso();
    void chiusuraDellaSessione_data();
    void chiusuraDellaSessione();
    void addebito_data();
    void addebito();
    void transazioneNonConfermataSiPerdeAllaChiusura();
    void programmiDellUtente();
    void preferitiInOrdine();
    void interoA16BitRifiutato_data();
    void interoA16BitRifiutato();
    void addebitiConcorrentiNonSiPerdono();
    void connessioneTenutaSoloSulServer();
    void chiusuraDelGiornaleSegnataUnaVolta();
    void addebitatoFinoSegueGliAddebiti();
};

void TestArchivio::aperturaNonCreaMaiUnArchivio_data() {
    QTest::addColumn<QByteArray>("contenuto"); // empty: no file at all
    QTest::newRow("file mancante") << QByteArray();
    // The length is given because the text contains zero bytes, at which a plain conversion would
    // stop. It counts 15 characters, 3 zeros, 11 characters and the literal's own closing zero: 30
    // bytes.
    QTest::newRow("file che non è un archivio")
        << QByteArray("Standard Jet DB\0\0\0 non sqlite", 30);
}

void TestArchivio::aperturaNonCreaMaiUnArchivio() {
    QFETCH(QByteArray, contenuto);
    if (server()) {
        // A missing database, or one without the archive, is never created nor filled.
        IndirizzoArchivio altro = database();
        // The data column is reused with another meaning on the server: empty stands for a
        // database that does not exist, anything else for an existing one that is emptied first.
        altro.database = contenuto.isEmpty() ? QStringLiteral("mancante") : altro.database;
        if (!contenuto.isEmpty())
            cluster().svuota(database());
        Archivio archivio(altro);
        if (contenuto.isEmpty())
            QVERIFY_THROWS_EXCEPTION(ErroreArchivio, archivio.apri());
        else {
            // On the server an empty database can be opened, since the connection itself succeeds.
            // The lack of tables shows only at the first lookup, which has to throw.
            archivio.apri();
            QVERIFY_THROWS_EXCEPTION(ErroreArchivio, archivio.cercaPerId(1));
        }
        archivio.chiudi();
        QVERIFY(!archivio.aperto());
        // Reading Utenti through a raw connection must still fail, which shows that neither the
        // opening nor the lookup created the tables.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 test::ConnessioneGrezza{IndirizzoArchivio(database())}.esegui(
                                     QStringLiteral("SELECT 1 FROM "
                                                    "Utenti")));
        return;
    }
    const QString percorso = cartellaCaso().filePath(QStringLiteral("ZentorivalExplorer.mdb"));
    if (!contenuto.isEmpty()) {
        QFile f(percorso);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contenuto);
    }
    Archivio archivio(percorso);
    QVERIFY_THROWS_EXCEPTION(ErroreArchivio, archivio.apri());
    QVERIFY(!archivio.aperto());
    // The file exists afterwards only if the test wrote it, so a failed opening did not create
    // one.
    QCOMPARE(QFile::exists(percorso), !contenuto.isEmpty());
    if (!contenuto.isEmpty()) {
        QFile f(percorso);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The foreign file must be unchanged byte for byte: a refused opening may not write a
        // header or anything else into it.
        QCOMPARE(f.readAll(), contenuto);
    }
    archivio.chiudi(); // closing an unopened connection does nothing
}

void TestArchivio::percorsiConCaratteriSpeciali_data() {
    QTest::addColumn<QString>("cartella");
    QTest::newRow("spazi") << "Archivi Zentorival Explorer";
    // In a SQLite file URI the question mark starts the options and the hash the fragment. Taken
    // that way, this name would be cut to "a" and opened in a mode that may create files.
    QTest::newRow("punto interrogativo e cancelletto") << "a?mode=rwc#b";
    // Read as a URI, %20 would turn into a space and lead to another folder; the name has to be
    // taken literally.
    QTest::newRow("percento") << "100%20pieno";
    QTest::newRow("accenti") << "città";
    // On disk the doubled slash is just a separator, giving folder b inside a; on the server the
    // whole text is the name of one database.
    QTest::newRow("barre doppie") << "a//b";
}

void TestArchivio::percorsiConCaratteriSpeciali() {
    QFETCH(QString, cartella);
    if (server()) {
        // On the server the same texts name the database: connection values are quoted.
        const IndirizzoArchivio indirizzo = cluster().creaDatabase(cartella);
        creaArchivioNuovo(indirizzo);
        inserisciUtente(indirizzo,
                        test::utente(7, QStringLiteral("mario"), QStringLiteral("rossi")));
        Archivio archivio(indirizzo);
        archivio.apri();
        QVERIFY(archivio.cercaPerId(7).has_value());
        return;
    }
    QVERIFY(QDir(cartellaCaso().path()).mkpath(cartella));
    const QString percorso =
        cartellaCaso().filePath(cartella + QStringLiteral("/ZentorivalExplorer.mdb"));
    creaArchivioNuovo(percorso);
    inserisciUtente(percorso, test::utente(7, QStringLiteral("mario"), QStringLiteral("rossi")));
    Archivio archivio(percorso);
    archivio.apri();
    QVERIFY(archivio.cercaPerId(7).has_value());
    // Listing the folder while the archive is still open proves two things: the file landed in the
    // folder with this exact name, and no other file was left beside it.
    QCOMPARE(QDir(cartellaCaso().filePath(cartella)).entryList(QDir::Files),
             QStringList{QStringLiteral("ZentorivalExplorer.mdb")});
}

// Creation must be refused when an archive is already there, on the server too, with or without
// the extra argument. The user inserted beforehand must survive both attempts.
void TestArchivio::creazioneRifiutaUnFileEsistente() {
    const IndirizzoArchivio percorso = nuovoArchivio();
    inserisciUtente(percorso, test::utente(1, QStringLiteral("mario"), QStringLiteral("rossi")));
    QVERIFY_THROWS_EXCEPTION(ErroreArchivio, creaArchivioNuovo(percorso));
    QVERIFY_THROWS_EXCEPTION(ErroreArchivio, creaArchivioNuovo(percorso, true));
    Archivio archivio(percorso);
    archivio.apri();
    QVERIFY(archivio.cercaPerId(1).has_value());
}

// The rows rely on the users that ricercaPerCredenziali() inserts with ids 1 to 6; `atteso` is the
// id that must come back.
void TestArchivio::ricercaPerCredenziali_data() {
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("atteso"); // 0: not found
    QTest::newRow("giuste") << "mario"
                            << "rossi" << 1;
    QTest::newRow("maiuscole contano nel login") << "Mario"
                                                 << "rossi" << 0;
    QTest::newRow("maiuscole contano nella password") << "mario"
                                                      << "ROSSI" << 0;
    QTest::newRow("valore intero, non prefisso") << "mar"
                                                 << "rossi" << 0;
    QTest::newRow("spazio finale conta") << "mario "
                                         << "rossi" << 0;
    // Login and password are both right here, but a user with a smart card cannot be found by
    // credentials.
    QTest::newRow("utente con smart card mai trovato") << "giulia"
                                                       << "neri" << 0;
    // Users 3 and 4 have the same login and password; the lower id must win, so that the answer
    // does not depend on the engine's row order.
    QTest::newRow("primo di due uguali") << "doppio"
                                         << "x" << 3;
    // The smart card flag counts as set for -1 as well as for 1. A comparison with 1 alone would
    // let this user in by password.
    QTest::newRow("smart card scritta come -1") << "meno"
                                                << "uno" << 0;
    // Pasted into the statement, this text would make the condition true and return some user. It
    // has to be compared as an ordinary value, which matches nobody.
    QTest::newRow("testo che sarebbe SQL") << "' OR 1=1 --"
                                           << "' OR '1'='1" << 0;
    // User 5 is inserted with no login or password, so both are NULL; empty texts must not be
    // treated as equal to them.
    QTest::newRow("login vuoto non trova chi ha login nullo") << ""
                                                              << "" << 0;
}

void TestArchivio::ricercaPerCredenziali() {
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(int, atteso);
    const IndirizzoArchivio percorso = nuovoArchivio();
    // Fields are set away from their usual values, menu on and drives 4, so the checks at the end
    // can tell values read from the row from defaults.
    RigaUtente mario = test::utente(1, QStringLiteral("mario"), QStringLiteral("rossi"),
                                    QStringLiteral("Mario"), QStringLiteral("Rossi"), 10.0);
    mario.VisualizzaMenuIE = true;
    mario.DriveAbilitati = 4;
    inserisciUtente(percorso, mario);
    RigaUtente giulia = test::utente(2, QStringLiteral("giulia"), QStringLiteral("neri"));
    giulia.UsaSmartCard = true;
    inserisciUtente(percorso, giulia);
    inserisciUtente(percorso, test::utente(3, QStringLiteral("doppio"), QStringLiteral("x")));
    inserisciUtente(percorso, test::utente(4, QStringLiteral("doppio"), QStringLiteral("x")));
    {
        ConnessioneGrezza grezza(percorso);
        grezza.esegui(QStringLiteral("INSERT INTO Utenti (IDUtente) VALUES (5)"));
        // Another program may write yes as -1, as Jet does.
        grezza.esegui(QStringLiteral("INSERT INTO Utenti (IDUtente, Login, Password, "
                                     "UsaSmartCard) VALUES (6, 'meno', 'uno', -1)"));
    }
    Archivio archivio(percorso);
    archivio.apri();
    const auto trovato = archivio.cercaPerCredenziali(login, password);
    // Ids in this test start at 1, so 0 can stand for "not found" and a single comparison covers
    // both outcomes.
    QCOMPARE(trovato ? trovato->IDUtente : 0, atteso);
    if (atteso == 1) {
        QCOMPARE(trovato->Nome, QStringLiteral("Mario"));
        QCOMPARE(trovato->Saldo, 10.0);
        // One flag that was set and one that was not: together they would reveal a lookup that
        // returned the same answer for both.
        QVERIFY(trovato->VisualizzaMenuIE);
        QVERIFY(!trovato->ModalitaPrepagata);
        QCOMPARE(trovato->DriveAbilitati, 4);
    }
}

// Id, name and surname must all match, letter case included, and the user must have a smart card.
// Each negative row breaks just one of these conditions.
void TestArchivio::ricercaPerCarta_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("cognome");
    QTest::addColumn<bool>("trovato");
    QTest::newRow("tutti i campi") << 12 << "Giulia"
                                   << "Neri" << true;
    QTest::newRow("nome con altre maiuscole") << 12 << "GIULIA"
                                              << "Neri" << false;
    QTest::newRow("altro id") << 13 << "Giulia"
                              << "Neri" << false;
    // The three values match user 1 exactly; only the missing smart card makes the search fail.
    QTest::newRow("utente senza smart card") << 1 << "Mario"
                                             << "Rossi" << false;
}

void TestArchivio::ricercaPerCarta() {
    QFETCH(int, id);
    QFETCH(QString, nome);
    QFETCH(QString, cognome);
    QFETCH(bool, trovato);
    const IndirizzoArchivio percorso = nuovoArchivio();
    inserisciUtente(percorso, test::utente(1, QStringLiteral("mario"), QStringLiteral("rossi"),
                                           QStringLiteral("Mario"), QStringLiteral("Rossi")));
    // Created without login and password, because the search by card must not depend on them.
    RigaUtente giulia =
        test::utente(12, QString(), QString(), QStringLiteral("Giulia"), QStringLiteral("Neri"));
    giulia.UsaSmartCard = true;
    inserisciUtente(percorso, giulia);
    Archivio archivio(percorso);
    archivio.apri();
    QCOMPARE(archivio.cercaPerCarta(id, nome, cognome).has_value(), trovato);
}

void TestArchivio::sessioniNelFormatoCondiviso() {
    const IndirizzoArchivio percorso = nuovoArchivio();
    Archivio archivio(percorso);
    archivio.apri();
    // Month, day, hour, minute and second all have one digit, so the stored text shows whether
    // each is padded with a zero.
    const QDateTime inizio(QDate(2026, 3, 5), QTime(9, 7, 3));
    QVERIFY(!archivio.UtenteGiaConnesso(4));
    // Both sessions are added in one transaction, and the ids returned before the commit must be
    // the ones that can be read after it.
    archivio.iniziaTransazione();
    const qint32 prima = archivio.aggiungiSessione(4, inizio, QStringLiteral("POSTAZIONE1"));
    const qint32 seconda = archivio.aggiungiSessione(5, inizio, QStringLiteral("POSTAZIONE2"));
    archivio.conferma();
    QVERIFY(prima > 0);
    // Two insertions in a row must give consecutive ids, each belonging to its own row, not twice
    // the latest one.
    QCOMPARE(seconda, prima + 1);
    QVERIFY(archivio.UtenteGiaConnesso(4));
    QVERIFY(!archivio.UtenteGiaConnesso(6));
    QCOMPARE(archivio.sessioniAperte().size(), 2);
    const auto riga = archivio.sessione(prima);
    QVERIFY(riga.has_value());
    QCOMPARE(riga->Inizio, inizio);
    // A session still open has NULL as its end, which must come back as an invalid date and not as
    // some fixed moment.
    QVERIFY(!riga->Fine.isValid());
    QCOMPARE(riga->Host, QStringLiteral("POSTAZIONE1"));
    archivio.chiudi();

    ConnessioneGrezza grezza(percorso);
    // The text as other programs see it: date and time separated by a space, and 1 for an open
    // session. COALESCE is needed because joining a NULL with || would make the whole result NULL.
    QCOMPARE(grezza
                 .valore(QStringLiteral("SELECT Inizio || '|' || COALESCE(Fine, 'null') || '|' "
                                        "|| SessioneAperta FROM Sessioni WHERE IDSessione = %1")
                             .arg(prima))
                 .toString(),
             QStringLiteral("2026-03-05 09:07:03|null|1"));
}

// The session belongs to user 4. `soloSeAperta` decides what happens to one that is already
// closed, and `atteso` is both the value returned and whether the row must have changed.
void TestArchivio::chiusuraDellaSessione_data() {
    QTest::addColumn<bool>("giaChiusa");
    QTest::addColumn<int>("utente");
    QTest::addColumn<bool>("soloSeAperta");
    QTest::addColumn<bool>("atteso");
    QTest::newRow("aperta") << false << 4 << false << true;
    QTest::newRow("aperta, solo se aperta") << false << 4 << true << true;
    // Without `soloSeAperta` a closed session is closed again, and the new end and log replace
    // those written before.
    QTest::newRow("già chiusa si richiude") << true << 4 << false << true;
    QTest::newRow("già chiusa, solo se aperta") << true << 4 << true << false;
    // The session's id is right but the user is not, so nothing is closed and the call returns
    // false.
    QTest::newRow("di un altro utente") << false << 5 << false << false;
}

void TestArchivio::chiusuraDellaSessione() {
    QFETCH(bool, giaChiusa);
    QFETCH(int, utente);
    QFETCH(bool, soloSeAperta);
    QFETCH(bool, atteso);
    const IndirizzoArchivio percorso = nuovoArchivio();
    Archivio archivio(percorso);
    archivio.apri();
    const QDateTime inizio(QDate(2026, 3, 5), QTime(9, 0));
    const QDateTime fine(QDate(2026, 3, 5), QTime(10, 30, 15));
    const qint32 id = archivio.aggiungiSessione(4, inizio, QStringLiteral("PC"));
    // The first closing writes a different end and log, so the checks below can tell whether the
    // second one really replaced them.
    if (giaChiusa)
        archivio.chiudiSessione(id, 4, inizio, QStringLiteral("vecchio"));
    const QString log = QStringLiteral("05/03/2026*09:00:00*http://127.0.0.1/\r\n");
    QCOMPARE(archivio.chiudiSessione(id, utente, fine, log, soloSeAperta), atteso);
    const auto riga = archivio.sessione(id);
    // The session stays open only if nobody closed it. For another user's attempt that is !false
    // && !false, so open; when it was already closed the first term makes it false, whatever the
    // second call returned.
    QCOMPARE(riga->SessioneAperta, !giaChiusa && !atteso);
    if (atteso) {
        QCOMPARE(riga->Fine, fine);
        QCOMPARE(riga->Log, log);
        QVERIFY(!archivio.UtenteGiaConnesso(4));
    }
}

// The new balance is the old one less the amount, rounded to four decimals; `azzera` turns a
// negative result into zero.
void TestArchivio::addebito_data() {
    QTest::addColumn<double>("saldo");
    QTest::addColumn<double>("importo");
    QTest::addColumn<bool>("azzera");
    QTest::addColumn<double>("atteso");
    QTest::newRow("semplice") << 10.0 << 0.05 << false << 9.95;
    // 10 - 0.0083333333 is 9.9916666667, which becomes 9.9917 at four decimals.
    QTest::newRow("arrotondato a 4 decimali") << 10.0 << 0.0083333333 << false << 9.9917;
    // 1 - 0.00005 is 0.99995, exactly half way between two values of four decimals, and it must go
    // up to 1.0000.
    QTest::newRow("mezzo arrotonda per eccesso") << 1.0 << 0.00005 << false << 1.0;
    // Without `azzera` the debt is kept: 0.01 - 0.05 leaves -0.04, while the next row ends at 0
    // from the same numbers.
    QTest::newRow("sotto zero resta") << 0.01 << 0.05 << false << -0.04;
    QTest::newRow("sotto zero azzerato") << 0.01 << 0.05 << true << 0.0;
    QTest::newRow("ricarica con importo negativo") << 1.0 << -2.5 << false << 3.5;
}

void TestArchivio::addebito() {
    QFETCH(double, saldo);
    QFETCH(double, importo);
    QFETCH(bool, azzera);
    QFETCH(double, atteso);
    const IndirizzoArchivio percorso = nuovoArchivio();
    RigaUtente u = test::utente(1, QStringLiteral("a"), QStringLiteral("b"));
    u.Saldo = saldo;
    inserisciUtente(percorso, u);
    Archivio archivio(percorso);
    archivio.apri();
    const auto nuovo = archivio.addebita(1, importo, azzera);
    QVERIFY(nuovo.has_value());
    QCOMPARE(*nuovo, atteso);
    // Debiting a user who does not exist gives no balance instead of an error or a zero, so the
    // caller can tell the two apart.
    QVERIFY(!archivio.addebita(99, importo).has_value());
    archivio.chiudi();
    ConnessioneGrezza grezza(percorso);
    // Stored as the rounded number itself, which other programs read back unchanged; an exact
    // decimal on the server.
    QCOMPARE(grezza
                 .valore(server() ? QStringLiteral("SELECT Saldo = round(Saldo, 4) AND "
                                                   "pg_typeof(Saldo)::text = 'numeric' FROM Utenti")
                                  : QStringLiteral("SELECT Saldo = round(Saldo, 4) AND "
                                                   "typeof(Saldo) IN ('real','integer') FROM "
                                                   "Utenti"))
                 .toInt(),
             1);
    // Read by raw SQL and not through Archivio, so the check concerns the number in the table and
    // not one adjusted while reading.
    QCOMPARE(grezza.valore(QStringLiteral("SELECT Saldo FROM Utenti")).toDouble(), atteso);
}

void TestArchivio::transazioneNonConfermataSiPerdeAllaChiusura() {
    const IndirizzoArchivio percorso = nuovoArchivio();
    inserisciUtente(percorso, test::utente(1, QStringLiteral("a"), QStringLiteral("b"), QString(),
                                           QString(), 5));
    Archivio archivio(percorso);
    archivio.apri();
    archivio.iniziaTransazione();
    archivio.aggiungiSessione(1, QDateTime::currentDateTime(), QStringLiteral("PC"));
    archivio.addebita(1, 1.0);
    // Closing in the middle of a transaction must undo it. The new session and the debit both have
    // to be gone when the archive is opened again.
    archivio.chiudi();
    archivio.apri();
    QVERIFY(archivio.sessioniAperte().isEmpty());
    QCOMPARE(archivio.cercaPerId(1)->Saldo, 5.0);

    // Another workstation sees the write at the commit, not before.
    Archivio altra(percorso);
    altra.apri();
    archivio.iniziaTransazione();
    archivio.addebita(1, 1.0);
    // The reader must neither wait for the open transaction nor see its debit. On the pooler run
    // the transaction holds one of the two server connections, and this read needs the other.
    QCOMPARE(altra.cercaPerId(1)->Saldo, 5.0);
    archivio.conferma();
    QCOMPARE(altra.cercaPerId(1)->Saldo, 4.0);
}

void TestArchivio::programmiDellUtente() {
    const IndirizzoArchivio percorso = nuovoArchivio();
    {
        ConnessioneGrezza grezza(percorso);
        // This becomes program 2, since the new archive already contains program 1, which is the
        // Chromium entry expected first below.
        grezza.esegui(QStringLiteral("INSERT INTO Applicazioni (Descrizione, ExeName) VALUES "
                                     "('Calcolatrice', '/usr/bin/xcalc')"));
        // User 8 has a link to the same program with Autorun on; if links were not filtered by
        // user, it would show up in the list of user 7 or change its flag.
        grezza.esegui(QStringLiteral("INSERT INTO ApplicazioniUtente (IDUtente, IDApplicazione, "
                                     "Autorun) VALUES (7, 1, 1), (7, 2, 0), (8, 2, 1)"));
    }
    Archivio archivio(percorso);
    archivio.apri();
    const auto programmi = archivio.programmiUtente(7);
    QCOMPARE(programmi.size(), 2);
    QCOMPARE(programmi[0].Descrizione, QStringLiteral("Chromium"));
    QCOMPARE(programmi[0].ExeName, QStringLiteral("IExplore.exe"));
    QVERIFY(programmi[0].Autorun);
    QCOMPARE(programmi[1].ExeName, QStringLiteral("/usr/bin/xcalc"));
    QVERIFY(!programmi[1].Autorun);
    // A user with no links gets an empty list and not an error.
    QVERIFY(archivio.programmiUtente(9).isEmpty());
}

void TestArchivio::preferitiInOrdine() {
    const IndirizzoArchivio percorso = nuovoArchivio();
    {
        ConnessioneGrezza grezza(percorso);
        // Zeta is inserted before Alfa so that insertion order and alphabetical order differ; the
        // list must follow the former.
        grezza.esegui(QStringLiteral("INSERT INTO TabPreferiti (Sito, URL) VALUES ('Zeta', "
                                     "'http://z/'), ('Alfa', 'http://a/')"));
    }
    Archivio archivio(percorso);
    archivio.apri();
    const auto preferiti = archivio.preferiti();
    QCOMPARE(preferiti.size(), 2);
    QCOMPARE(preferiti[0].Sito, QStringLiteral("Zeta"));
    QCOMPARE(preferiti[1].Url, QStringLiteral("http://a/"));
}

// The four values lie on each side of the two ends of a signed 16-bit integer, from -32768 to
// 32767.
void TestArchivio::interoA16BitRifiutato_data() {
    QTest::addColumn<int>("idUtente");
    QTest::addColumn<bool>("accettato");
    QTest::newRow("32767") << 32767 << true;
    QTest::newRow("32768") << 32768 << false;
    QTest::newRow("-32768") << -32768 << true;
    QTest::newRow("-32769") << -32769 << false;
}

void TestArchivio::interoA16BitRifiutato() {
    QFETCH(int, idUtente);
    QFETCH(bool, accettato);
    // The insertion goes through a raw connection, so it is the table itself that refuses the
    // value, on SQLite as well, where a column's integer type sets no such limit.
    ConnessioneGrezza grezza(nuovoArchivio());
    QCOMPARE(grezza.prova(QStringLiteral("INSERT INTO ApplicazioniUtente (IDUtente, "
                                         "IDApplicazione) VALUES (%1, 1)")
                              .arg(idUtente)),
             accettato);
    QCOMPARE(grezza.valore(QStringLiteral("SELECT count(*) FROM ApplicazioniUtente")).toInt(),
             accettato ? 1 : 0);
}

void TestArchivio::addebitiConcorrentiNonSiPerdono() {
    // Workstations debiting the same user at once: each reads and writes under the lock, so
    // no debit overwrites another.
    const IndirizzoArchivio indirizzo = nuovoArchivio();
    inserisciUtente(indirizzo, test::utente(1, QStringLiteral("a"), QStringLiteral("b"), QString(),
                                            QString(), 100));
    constexpr int postazioni = 4;
    constexpr int addebiti = 25;
    // The check macros of Qt Test are meant for the test's own thread, so the workers only count
    // their failures here and the main thread checks the total after joining them.
    QAtomicInt errori;
    std::vector<std::thread> fili;
    for (int p = 0; p < postazioni; ++p)
        fili.emplace_back([&] {
            // An exception leaving a thread's function would end the whole program, so each one is
            // caught and counted inside the thread.
            try {
                // Every thread makes its own Archivio, because a Qt SQL connection may be used
                // only in the thread that created it.
                Archivio archivio(indirizzo);
                for (int i = 0; i < addebiti; ++i) {
                    // Opening and closing around each debit makes the workers compete for the
                    // archive a hundred times in all. No transaction is begun here, so addebita()
                    // alone has to keep its read and its write together.
                    archivio.apri();
                    archivio.addebita(1, 0.0125);
                    archivio.chiudi();
                }
            } catch (const std::exception& e) {
                qWarning("%s", e.what());
                errori.fetchAndAddRelaxed(1);
            }
        });
    for (std::thread& f : fili)
        f.join();
    QCOMPARE(errori.loadRelaxed(), 0);
    Archivio archivio(indirizzo);
    archivio.apri();
    // 4 workstations by 25 debits of 0.0125 make 1.25, so 98.75 must remain. A single debit
    // overwritten by another would leave 0.0125 more. The amount fits in four decimals, so
    // rounding plays no part.
    QCOMPARE(archivio.cercaPerId(1)->Saldo, 100 - postazioni * addebiti * 0.0125);
}

void TestArchivio::connessioneTenutaSoloSulServer() {
    const IndirizzoArchivio indirizzo = nuovoArchivio();
    const double saldo = 2;
    inserisciUtente(indirizzo, test::utente(1, QStringLiteral("a"), QStringLiteral("b"), QString(),
                                            QString(), saldo));
    Archivio archivio(indirizzo);
    archivio.apri();
    QVERIFY(archivio.cercaPerId(1).has_value());
    archivio.chiudi();
    // aperto() speaks for the Archivio object, which is closed on both engines. The connection
    // beneath is asked by name, and the false argument keeps that question from opening it.
    QVERIFY(!archivio.aperto());
    // SQLite: never held open while idle. Server: kept for the next operation.
    QCOMPARE(QSqlDatabase::database(archivio.nomeConnessione(), false).isOpen(), server());
    if (!server())
        return;
    // The server ends the idle connection (an administrator, a cut) or restarts between two
    // operations: the next operation, a read or a debit, finds out at its first statement and
    // works on a new connection.
    cluster().interrompiConnessioni();
    // apri() must not fail on the dead connection it kept, and the lookup must succeed without the
    // caller having to retry.
    archivio.apri();
    QVERIFY(archivio.cercaPerId(1).has_value());
    archivio.chiudi();
    cluster().riavvia();
    archivio.apri();
    archivio.iniziaTransazione();
    // From 2 the debit leaves 1.5. Here the restart is discovered inside a transaction that has
    // done nothing yet, so starting over on a new connection loses no work.
    QCOMPARE(archivio.addebita(1, 0.5), saldo - 0.5);
    archivio.conferma();
    archivio.chiudi();
    // Lost in the middle of an operation: that operation fails, whatever it did is undone, and
    // the one after it works on a new connection.
    archivio.apri();
    archivio.iniziaTransazione();
    // From 1.5 the debit leaves 1.25, but it is not committed when the connection is cut just
    // below.
    QCOMPARE(archivio.addebita(1, 0.25), saldo - 0.75);
    cluster().interrompiConnessioni();
    // Carrying on with a new connection here would hide the loss of the debit made earlier in the
    // transaction, so the lookup has to throw.
    QVERIFY_THROWS_EXCEPTION(ErroreArchivio, archivio.cercaPerId(1));
    archivio.chiudi();
    archivio.apri();
    // The balance is back to 1.5, the last committed value, so the debit of 0.25 left no trace.
    QCOMPARE(archivio.cercaPerId(1)->Saldo, saldo - 0.5);
}

void TestArchivio::chiusuraDelGiornaleSegnataUnaVolta() {
    const IndirizzoArchivio indirizzo = nuovoArchivio();
    inserisciUtente(indirizzo, test::utente(1, QStringLiteral("a"), QStringLiteral("b"), QString(),
                                            QString(), 5));
    Archivio archivio(indirizzo);
    // The same entry is marked twice, as when a journal is replayed. The first time
    // segnaVoceGiornale() returns true, the second time false, and the result tells the caller
    // whether to debit.
    for (const bool attesa : {true, false}) {
        archivio.apri();
        archivio.iniziaTransazione();
        // The mark and the debit belong to one transaction, so either both are stored or neither
        // is. Committed apart, an interruption between them could lose the debit or repeat it.
        QCOMPARE(archivio.segnaVoceGiornale(QStringLiteral("voce-1"), QDateTime::currentDateTime()),
                 attesa);
        if (attesa)
            archivio.addebita(1, 1.5);
        archivio.conferma();
        archivio.chiudi();
    }
    archivio.apri();
    // 5 - 1.5 is 3.5; debiting on both rounds would have left 2.
    QCOMPARE(archivio.cercaPerId(1)->Saldo, 3.5);
}

// The end of the time a session's debits charged: one row per session, overwritten by each
// debit, kept only when its transaction is committed, read back to the millisecond.
void TestArchivio::addebitatoFinoSegueGliAddebiti() {
    const IndirizzoArchivio indirizzo = nuovoArchivio();
    Archivio archivio(indirizzo);
    const QString id = QStringLiteral("addebiti-7-1");
    // The 125 milliseconds are there to show a value cut to whole seconds when stored or read.
    const QDateTime primo(QDate(2026, 12, 15), QTime(10, 0, 30, 125));
    archivio.apri();
    // A session with no debit recorded gives no value, not an error or an invalid date.
    QCOMPARE(archivio.addebitatoFino(id), std::nullopt);
    // The second round writes 10:01:00.125 over 10:00:30.125 under the same id, so it must replace
    // the row and not fail because one is already there.
    for (const QDateTime& fino : {primo, primo.addMSecs(30'000)}) {
        archivio.iniziaTransazione();
        archivio.segnaAddebitatoFino(id, fino);
        archivio.conferma();
        QCOMPARE(archivio.addebitatoFino(id), fino);
    }
    archivio.iniziaTransazione();
    // 10:01:30.125 is written and then rolled back, so the reading after it must still give
    // 10:01:00.125.
    archivio.segnaAddebitatoFino(id, primo.addMSecs(60'000));
    archivio.annulla();
    QCOMPARE(archivio.addebitatoFino(id), primo.addMSecs(30'000));
    // The id differs only in its middle number: the time recorded for one session must not be
    // returned for another.
    QCOMPARE(archivio.addebitatoFino(QStringLiteral("addebiti-8-1")), std::nullopt);
    archivio.chiudi();
}

QTEST_GUILESS_MAIN(TestArchivio)
#include "test_archivio.moc"
