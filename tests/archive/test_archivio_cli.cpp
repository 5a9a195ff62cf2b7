#include "ClusterPostgres.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Esito {
    int codice = -1;
    QString out;
    QString err;
};

Esito avvia(const QString& programma, const QStringList& argomenti, const QByteArray& input = {}) {
    QProcess p;
    p.start(programma, argomenti);
    if (!p.waitForStarted(60000))
        return {};
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QString strumento() {
    return qEnvironmentVariable("ZT_BIN_DIR", QStringLiteral(ZT_BIN_DIR)) +
           QStringLiteral("/zentorival-archivio");
}

} // namespace

class TestArchivioCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void demoLettaDaSqlite3();
    void sessioneRimastaAperta();
    void utenteAggiuntoPoiCambiato();
    void aggiornaUnArchivioVecchio();
    void copiaDaSqliteAPostgresqlERitorno();
    void chiaveNegozioNuovaOgniVolta();
    void errori_data();
    void errori();

private:
    Esito archivio(const QStringList& argomenti, const QByteArray& input = {}) {
        return avvia(strumento(), argomenti, input);
    }
    QString sql(const QString& testo) {
        const Esito e = avvia(m_sqlite3, {m_file, testo});
        if (e.codice != 0)
            qWarning("sqlite3: %s", qPrintable(e.err));
        return e.out.trimmed();
    }
    QString m_sqlite3;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_cartella;
    QString m_file;
};

void TestArchivioCli::initTestCase() {
    QVERIFY2(QFile::exists(strumento()), qPrintable(strumento()));
    m_sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    QVERIFY2(!m_sqlite3.isEmpty(), "sqlite3 non installato (pacchetto sqlite3)");
}

void TestArchivioCli::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_cartella = m_dir->filePath(QStringLiteral("Archivi Zentorival Explorer"));
    m_file = m_cartella + QStringLiteral("/ZentorivalExplorer.mdb");
}

void TestArchivioCli::demoLettaDaSqlite3() {
    const Esito e = archivio({QStringLiteral("demo"), m_cartella});
    QCOMPARE(e.codice, 0);
    QVERIFY(e.out.contains(QStringLiteral("mario")));
    QCOMPARE(sql(QStringLiteral("SELECT IDUtente, Login, Password, Saldo, typeof(Saldo), "
                                "ModalitaPrepagata, DisabilitaLinkEsterni, UsaSmartCard FROM "
                                "Utenti ORDER BY IDUtente")),
             QStringLiteral("1|mario|rossi|10.0|real|0|0|0\n"
                            "2|anna|bianchi|2.0|real|1|0|0\n"
                            "3|luca|verdi|10.0|real|0|1|0\n"
                            "12|||10.0|real|0|0|1"));
    QCOMPARE(sql(QStringLiteral("SELECT group_concat(IDApplicazione || ':' || ExeName) FROM "
                                "Applicazioni WHERE IDApplicazione = 1")),
             QStringLiteral("1:IExplore.exe"));
    QCOMPARE(sql(QStringLiteral("SELECT count(*) FROM TabPreferiti")), QStringLiteral("3"));
    QCOMPARE(sql(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("delete"));
    const QString ini = QString::fromUtf8([&] {
        QFile f(m_cartella + QStringLiteral("/ZentorivalExplorer.ini"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }());
    QVERIFY(ini.contains(QStringLiteral("HomePage=http://127.0.0.1:8080/")));
    QVERIFY(ini.contains(QStringLiteral("NomeHostServer=localhost")));
}

void TestArchivioCli::sessioneRimastaAperta() {
    QCOMPARE(archivio({QStringLiteral("demo"), m_cartella}).codice, 0);
    // A workstation that crashed left this row open.
    sql(QStringLiteral("INSERT INTO Sessioni (IDUtente, Inizio, Host, SessioneAperta) VALUES "
                       "(2, '2026-02-01 08:30:00', 'POSTAZIONE3', 1)"));
    const Esito elenco = archivio({QStringLiteral("sessioni"), m_cartella});
    QCOMPARE(elenco.codice, 0);
    QVERIFY2(elenco.out.contains(QStringLiteral("1\t2\t2026-02-01 08:30:00\tPOSTAZIONE3")),
             qPrintable(elenco.out));
    QCOMPARE(archivio({QStringLiteral("chiudi-sessione"), m_cartella, QStringLiteral("1")}).codice,
             0);
    const QString riga = sql(QStringLiteral("SELECT SessioneAperta || '|' || Fine FROM Sessioni"));
    QVERIFY2(QRegularExpression(QStringLiteral("^0\\|\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                 .match(riga)
                 .hasMatch(),
             qPrintable(riga));
    QVERIFY(archivio({QStringLiteral("sessioni"), m_cartella})
                .out.contains(QStringLiteral("Nessuna sessione aperta")));
    const Esito ancora = archivio({QStringLiteral("chiudi-sessione"), m_cartella, "1"});
    QCOMPARE(ancora.codice, 1);
    QVERIFY(ancora.err.contains(QStringLiteral("già chiusa")));
}

void TestArchivioCli::utenteAggiuntoPoiCambiato() {
    QCOMPARE(archivio({QStringLiteral("crea"), m_cartella}).codice, 0);
    const Esito nuovo = archivio({"utente", m_cartella, "--login", "pino", "--password", "x",
                                  "--saldo", "3,123456", "--solo-dominio", "1", "--drive", "4"});
    QCOMPARE(nuovo.codice, 0);
    QCOMPARE(nuovo.out.trimmed(), QStringLiteral("Utente aggiunto: IDUtente 1"));
    // The password read from the input never appears on the command line.
    const Esito cambiato =
        archivio({"utente", m_cartella, "--login", "pino", "--password-stdin", "--prepagato", "1"},
                 "nuova segreta\n");
    QCOMPARE(cambiato.out.trimmed(), QStringLiteral("Utente modificato: IDUtente 1"));
    QCOMPARE(sql(QStringLiteral("SELECT Login, Password, Saldo, ModalitaPrepagata, "
                                "DisabilitaLinkEsterni, DriveAbilitati FROM Utenti")),
             QStringLiteral("pino|nuova segreta|3.1235|1|1|4"));
    QCOMPARE(archivio({"utente", m_cartella, "--id", "40", "--nome", "O'Brien"}).codice, 0);
    QCOMPARE(sql(QStringLiteral("SELECT Nome FROM Utenti WHERE IDUtente = 40")),
             QStringLiteral("O'Brien"));
}

void TestArchivioCli::aggiornaUnArchivioVecchio() {
    QDir().mkpath(m_cartella);
    sql(QStringLiteral("CREATE TABLE Utenti (IDUtente INTEGER PRIMARY KEY, Login TEXT, Password "
                       "TEXT, Nome TEXT, Cognome TEXT); CREATE TABLE Sessioni (IDSessione "
                       "INTEGER PRIMARY KEY AUTOINCREMENT, IDUtente INTEGER, Inizio TEXT, Fine "
                       "TEXT, Log TEXT); INSERT INTO Utenti VALUES (1, 'a', 'b', 'A', 'B')"));
    const Esito e = archivio({QStringLiteral("aggiorna"), m_cartella});
    QCOMPARE(e.codice, 0);
    QCOMPARE(sql(QStringLiteral("SELECT Saldo, DriveAbilitati, UsaSmartCard FROM Utenti; SELECT "
                                "IDUtente, IDApplicazione, Autorun FROM ApplicazioniUtente")),
             QStringLiteral("0.0|1|0\n1|1|1"));
}

void TestArchivioCli::copiaDaSqliteAPostgresqlERitorno() {
    // The move of a shop: the demo archive onto a server, then back into a new folder.
    zt::test::ClusterPostgres cluster;
    cluster.creaDatabase(QStringLiteral("negozio"));
    const QString server =
        QStringLiteral("postgresql://zentorival@127.0.0.1:%1/negozio").arg(cluster.porta());
    const QByteArray password = QByteArray(zt::test::ClusterPostgres::password) + '\n';
    QCOMPARE(archivio({QStringLiteral("demo"), m_cartella}).codice, 0);
    sql(QStringLiteral("INSERT INTO Sessioni (IDUtente, Inizio, Host, SessioneAperta) VALUES "
                       "(2, '2026-02-01 08:30:00', 'POSTAZIONE3', 1)"));
    sql(QStringLiteral("UPDATE Utenti SET Saldo = 7.1234 WHERE IDUtente = 3"));
    // A top-up recorded at the operator's desk travels with the archive.
    sql(QStringLiteral("INSERT INTO Ricariche (IDUtente, Importo, Quando, Postazione) VALUES "
                       "(2, 2.5, '2026-02-01 08:00:00', 'BANCO')"));

    const Esito verso = archivio({"--password-stdin", "copia", m_cartella, server}, password);
    QVERIFY2(verso.codice == 0, qPrintable(verso.err));
    QVERIFY2(verso.out.contains(QStringLiteral("Utenti: 4 righe")), qPrintable(verso.out));
    QVERIFY(verso.out.contains(QStringLiteral("Sessioni: 1 righe")));
    QVERIFY(verso.out.contains(QStringLiteral("Ricariche: 1 righe")));
    QVERIFY(verso.out.contains(QStringLiteral("Somma dei saldi: 29.1234")));
    // The server archive works for the tool's other commands, and no password shows.
    const Esito elenco = archivio({"--password-stdin", "sessioni", server}, password);
    QVERIFY2(elenco.out.contains(QStringLiteral("1\t2\t2026-02-01 08:30:00\tPOSTAZIONE3")),
             qPrintable(elenco.err));
    QVERIFY(!(verso.out + verso.err + elenco.out)
                 .contains(QLatin1String(zt::test::ClusterPostgres::password)));

    // A destination that holds data is refused and left as it is.
    const Esito ancora = archivio({"--password-stdin", "copia", m_cartella, server}, password);
    QCOMPARE(ancora.codice, 1);
    QVERIFY2(ancora.err.contains(QStringLiteral("contiene già dati")), qPrintable(ancora.err));

    // A new user gets the next IDUtente on the server too.
    const Esito nuovo = archivio(
        {"--password-stdin", "utente", server, "--login", "pino", "--password", "x"}, password);
    QVERIFY2(nuovo.out.contains(QStringLiteral("IDUtente 13")), qPrintable(nuovo.err));

    const QString ritorno = m_dir->filePath(QStringLiteral("ritorno"));
    const Esito indietro = archivio({"--password-stdin", "copia", server, ritorno}, password);
    QVERIFY2(indietro.codice == 0, qPrintable(indietro.err));
    m_file = ritorno + QStringLiteral("/ZentorivalExplorer.mdb");
    QCOMPARE(sql(QStringLiteral("SELECT IDUtente || '|' || Saldo FROM Utenti ORDER BY IDUtente")),
             QStringLiteral("1|10.0\n2|2.0\n3|7.1234\n12|10.0\n13|0.0"));
    QCOMPARE(sql(QStringLiteral("SELECT ExeName FROM Applicazioni WHERE IDApplicazione = 1")),
             QStringLiteral("IExplore.exe"));
    QCOMPARE(sql(QStringLiteral("SELECT IDUtente || '|' || Importo || '|' || Postazione FROM "
                                "Ricariche")),
             QStringLiteral("2|2.5|BANCO"));

    // A password in the address is refused before anything is read.
    const Esito chiara =
        archivio({QStringLiteral("sessioni"),
                  QStringLiteral("postgresql://zentorival:segreta@127.0.0.1:%1/negozio")
                      .arg(cluster.porta())});
    QCOMPARE(chiara.codice, 1);
    QVERIFY(chiara.err.contains(QStringLiteral("--password-stdin")));
}

// One line for the installation file, 32 bytes in hexadecimal, different every time.
void TestArchivioCli::chiaveNegozioNuovaOgniVolta() {
    const Esito prima = archivio({QStringLiteral("chiave-negozio")});
    const Esito seconda = archivio({QStringLiteral("chiave-negozio")});
    QCOMPARE(prima.codice, 0);
    QCOMPARE(seconda.codice, 0);
    const QRegularExpression forma(QStringLiteral("^ChiaveNegozio=[0-9A-F]{64}\\n$"));
    QVERIFY2(forma.match(prima.out).hasMatch(), qPrintable(prima.out));
    QVERIFY2(forma.match(seconda.out).hasMatch(), qPrintable(seconda.out));
    QVERIFY(prima.out != seconda.out);
    QCOMPARE(prima.err, QString());
}

void TestArchivioCli::errori_data() {
    QTest::addColumn<QStringList>("argomenti"); // "@" stands for the archive folder
    QTest::addColumn<bool>("conArchivio");
    QTest::addColumn<int>("codice");
    QTest::addColumn<QString>("messaggio");
    QTest::newRow("crea non sovrascrive") << QStringList{"crea", "@"} << true << 1 << "esiste già";
    QTest::newRow("demo non sovrascrive") << QStringList{"demo", "@"} << true << 1 << "esiste già";
    QTest::newRow("comando sconosciuto")
        << QStringList{"cancella", "@"} << true << 2 << "Comando sconosciuto: cancella";
    QTest::newRow("senza cartella") << QStringList{"sessioni"} << true << 2 << "Manca la CARTELLA";
    QTest::newRow("archivio mancante")
        << QStringList{"sessioni", "@"} << false << 1 << "Impossibile aprire l'archivio";
    QTest::newRow("aggiorna non crea")
        << QStringList{"aggiorna", "@"} << false << 1 << "Impossibile aprire l'archivio";
    QTest::newRow("sessione inesistente")
        << QStringList{"chiudi-sessione", "@", "9"} << true << 1 << "Sessione inesistente: 9";
    QTest::newRow("id non numerico")
        << QStringList{"chiudi-sessione", "@", "x"} << true << 2 << "IDSessione non valido";
    QTest::newRow("saldo non valido") << QStringList{"utente", "@", "--login", "a", "--saldo", "x"}
                                      << true << 1 << "Importo non valido";
    QTest::newRow("diritto non 0 o 1")
        << QStringList{"utente", "@", "--login", "a", "--prepagato", "sì"} << true << 1
        << "--prepagato vuole 0 o 1";
    QTest::newRow("utente senza id né login")
        << QStringList{"utente", "@", "--nome", "a"} << true << 1 << "Indicare --id o --login";
    QTest::newRow("chiave del negozio con argomenti")
        << QStringList{"chiave-negozio", "@"} << true << 2
        << "Numero di argomenti errato per chiave-negozio";
    QTest::newRow("id utente zero")
        << QStringList{"utente", "@", "--id", "0"} << true << 1 << "--id vuole un numero";
}

void TestArchivioCli::errori() {
    QFETCH(QStringList, argomenti);
    QFETCH(bool, conArchivio);
    QFETCH(int, codice);
    QFETCH(QString, messaggio);
    if (conArchivio)
        QCOMPARE(archivio({QStringLiteral("crea"), m_cartella}).codice, 0);
    const QByteArray prima = [&] {
        QFile f(m_file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    argomenti.replaceInStrings(QStringLiteral("@"), m_cartella);
    const Esito e = archivio(argomenti);
    QCOMPARE(e.codice, codice);
    QVERIFY2(e.err.contains(messaggio), qPrintable(e.err));
    QFile f(m_file);
    QCOMPARE(f.exists(), conArchivio);
    if (conArchivio) {
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), prima);
    }
}

QTEST_GUILESS_MAIN(TestArchivioCli)
#include "test_archivio_cli.moc"
