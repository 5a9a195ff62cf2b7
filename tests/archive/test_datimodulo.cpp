/*
 * Drives the start-up of a workstation's data module, from the configured folder to an open
 * archive. DataModuleCreate uses the folder if it holds an archive; otherwise it announces the
 * problem, searches the network computers, and as a last resort asks the operator to pick a
 * folder, starting over if that one is no good. Once settled, it opens the connection, reloads the
 * shared settings and prepares the card reader. Each such test builds a Postazione, adjusts its
 * fakes before the call, and then reads the messages, cursor changes and reader calls they
 * recorded. The last tests check the name parsing and the Linux list of computers without a
 * module.
 */
#include "ClusterPostgres.h"
#include "archive/Archivio.h"
#include "archive/Schema.h"
#include "archive/TdmDatiStile.h"
#include "config/Installazione.h"
#include "config/TClientConfig.h"
#include "config/TConfig.h"
#include "finti/FakeMessaggi.h"
#include "finti/FakeRegionalSettings.h"
#include "finti/FakeSystemInfo.h"
#include "finti/FakeVicinatoRete.h"
#include "platform/codepage/CodePage.h"
#include "platform/smartcard/ILettoreCarte.h"
#include "support/Supporto.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace zt;

namespace {

// These texts are compared in full with what the module shows, accents and spaces included, so a
// change of wording there must be repeated here.
const QString primoMessaggio = QStringLiteral(
    "Questa postazione deve essere configurata. Premere OK per avviare la ricerca automatica del "
    "server.");
const QString domandaManuale = QStringLiteral(
    "Non è stato possibile individuare automaticamente il server. Procedere alla ricerca "
    "manuale degli archivi sul server ? ");
// Only the beginning of the message: the tests append the folder that was found.
const QString rilevati = QStringLiteral("Gli archivi sono stati rilevati in : ");

// Records the two calls made at start-up, in order; the rest do nothing. An empty list therefore
// shows that start-up stopped before reaching the reader.
class LettoreRegistrato final : public ILettoreCarte {
public:
    QStringList chiamate;
    // Stays -1 until UseReaderNum is called, so reader 0 can be told from no choice.
    int lettore = -1;
    void prepara() override { chiamate << QStringLiteral("prepara"); }
    QStringList lettori() const override { return {}; }
    void UseReaderNum(int n) override {
        chiamate << QStringLiteral("UseReaderNum %1").arg(n);
        lettore = n;
    }
    int readerNum() const override { return lettore; }
    bool avviaMonitoraggio() override { return false; }
    void fermaMonitoraggio() override {}
    bool connetti() override { return false; }
    RispostaCarta trasmetti(const QByteArray&) override { return {}; }
    void disconnetti() override {}
    void rilascia() override {}
};

// A workstation with its program folder, a network root and the services the module needs.
struct Postazione {
    // Member order matters. The two paths below are initialised from dir, so it must come first;
    // modulo comes last, so it is destroyed first, while the configuration and fakes it was built
    // on still exist and before the temporary folder is removed.
    QTemporaryDir dir;
    QString programma = dir.filePath(QStringLiteral("programma"));
    QString rete = dir.filePath(QStringLiteral("rete"));
    Installazione installazione;
    CodePage codePage;
    FakeRegionalSettings regionali;
    FakeSystemInfo sistema;
    FakeMessaggi messaggi;
    FakeVicinatoRete vicinato;
    LettoreRegistrato lettore;
    std::unique_ptr<TClientConfig> client;
    std::unique_ptr<TConfig> config;
    // What the manual choice of a folder does in a test. It is looked up when the module calls it,
    // so it can be assigned after construction; left empty, the dialog changes nothing.
    std::function<void()> dialogo;
    // One entry for each cursor change, so a balanced wait leaves the pair "clessidra", "normale".
    QStringList cursore;
    std::unique_ptr<TdmDatiStile> modulo;

    Postazione() {
        QDir().mkpath(programma);
        QDir().mkpath(rete);
        installazione.radiceRete = rete;
        client = std::make_unique<TClientConfig>(programma);
        // A folder that is never created: unless a test sets another path, the workstation starts
        // unconfigured.
        client->PercorsoArchivi = dir.filePath(QStringLiteral("nessun archivio"));
        config = std::make_unique<TConfig>(client->PercorsoArchivi, QStringLiteral("pelorinx"),
                                           QStringLiteral("whFrGHOvIO7iWo1eJqfIscpTJXgP"), codePage,
                                           regionali, sistema);
        modulo = std::make_unique<TdmDatiStile>(
            *client, *config, installazione,
            TdmDatiStile::Servizi{messaggi, vicinato, lettore,
                                  [this] {
                                      if (dialogo)
                                          dialogo();
                                  },
                                  [this](bool attesa) {
                                      cursore << (attesa ? QStringLiteral("clessidra")
                                                         : QStringLiteral("normale"));
                                  }});
    }

    // An archive with a shared settings file in `cartella`; returns the folder.
    QString archivioIn(const QString& cartella, const QByteArray& costoOrario = "3") {
        QDir().mkpath(cartella);
        creaArchivioNuovo(cartella + QStringLiteral("/ZentorivalExplorer.mdb"));
        // The hourly cost acts as a mark: with a different value in a folder, a test can tell that
        // the settings were loaded from there. It is written with a decimal comma, so "4,5" is
        // read as 4.5.
        test::scriviFile(cartella + QStringLiteral("/ZentorivalExplorer.ini"),
                         "[Varie]\r\nCostoOrario=" + costoOrario + "\r\n");
        return cartella;
    }
    // Reads the configuration again from the program folder, so it shows what was saved and not
    // what client holds in memory.
    QString salvato() const { return TClientConfig(programma).PercorsoArchivi; }
};

} // namespace

class TestDatiModulo : public QObject {
    Q_OBJECT
private slots:
    void percorsoGiaGiustoNessunMessaggio();
    void archivioSulServer();
    void ricercaInRete_data();
    void ricercaInRete();
    void nuovaPostazioneTrovaIlServer();
    void operatoreRinunciaAllaRicercaManuale();
    void cartellaSceltaSenzaArchivioRicomincia();
    void errori_data();
    void errori();
    void percorsoConBarraFinale();
    void nomeComputerDaVoce_data();
    void nomeComputerDaVoce();
    void vicinatoLinux_data();
    void vicinatoLinux();
};

void TestDatiModulo::percorsoGiaGiustoNessunMessaggio() {
    Postazione p;
    // Changed after config was built on the missing folder, so the module has to move config to
    // the new one during start-up.
    p.client->PercorsoArchivi = p.archivioIn(p.dir.filePath(QStringLiteral("arch")), "4,5");
    p.modulo->DataModuleCreate();
    QCOMPARE(p.messaggi.testi(), QStringList());
    QCOMPARE(p.vicinato.chiamate, 0);
    QVERIFY(p.modulo->cnUtenti().aperto());
    QCOMPARE(p.modulo->cnUtenti().percorsoFile(), p.modulo->percorsoDatabase());
    QCOMPARE(p.config->CartellaArchivi, p.client->PercorsoArchivi);
    QCOMPARE(p.config->CostoOrario, 4.5); // reloaded from the settled folder
    // The reader must be prepared before a reader number is chosen, and each happens once.
    QCOMPARE(p.lettore.chiamate, (QStringList{"prepara", "UseReaderNum 0"}));
}

void TestDatiModulo::archivioSulServer() {
    // [Archivio] names a server: the folder holds only the shared settings, the archive there
    // is brought up to date and the connection opened on it.
    test::ClusterPostgres cluster;
    const IndirizzoArchivio server = cluster.creaDatabase(QStringLiteral("zentorival"));
    creaArchivioNuovo(server);
    // Declared after the cluster and so destroyed before it: the module is gone by the time the
    // cluster is torn down.
    Postazione p;
    // The module already exists here, so these settings count only because it reads installazione
    // during DataModuleCreate and not in its constructor.
    p.installazione.archivio.motore = TipoMotore::PostgreSQL;
    p.installazione.archivio.server = server.server;
    p.installazione.archivio.porta = server.porta;
    p.installazione.passwordArchivio = server.password;
    const QString cartella = p.dir.filePath(QStringLiteral("arch"));
    QDir().mkpath(cartella);
    test::scriviFile(cartella + QStringLiteral("/ZentorivalExplorer.ini"),
                     "[Varie]\r\nCostoOrario=4,5\r\n");
    p.client->PercorsoArchivi = cartella;
    p.modulo->DataModuleCreate();
    QCOMPARE(p.messaggi.testi(), QStringList());
    QVERIFY(p.modulo->cnUtenti().aperto());
    QVERIFY(p.modulo->cnUtenti().motore().server());
    QCOMPARE(p.config->CostoOrario, 4.5);
    // A query that really goes through the connection; the new archive has no customer 1, so the
    // answer is empty rather than an error.
    QVERIFY(!p.modulo->cnUtenti().cercaPerId(1).has_value());
}

void TestDatiModulo::ricercaInRete_data() {
    QTest::addColumn<QStringList>("voci");
    QTest::addColumn<QStringList>("archivi"); // folders under the network root holding one
    QTest::addColumn<QString>("atteso");      // under the network root; empty: not found
    const QString primo = QStringLiteral("/Archivi Zentorival Explorer");
    // The name is taken from the brackets and put in capitals, so "server1" is looked for as
    // SERVER1. The folders are in capitals for that reason, as case counts on Linux file systems.
    QTest::newRow("descrizione e nome") << QStringList{"Server del negozio (server1)"}
                                        << QStringList{"SERVER1" + primo} << "SERVER1" + primo;
    // Both folders hold an archive on the same computer, so the order of the candidates decides,
    // not which folders exist.
    QTest::newRow("il primo candidato prima del quarto")
        << QStringList{"server1"} << QStringList{"SERVER1/Archivi", "SERVER1" + primo}
        << "SERVER1" + primo;
    QTest::newRow("secondo candidato")
        << QStringList{"s"}
        << QStringList{"S/c/programmi/zentorival/shared/Archivi Zentorival Explorer"}
        << "S/c/programmi/zentorival/shared/Archivi Zentorival Explorer";
    QTest::newRow("ultimo candidato")
        << QStringList{"s"} << QStringList{"S/ArchiviZentorival"} << "S/ArchiviZentorival";
    // The entries are deliberately not in alphabetical order: B wins because it is listed first.
    QTest::newRow("vince il primo computer elencato")
        << QStringList{"b", "a"} << QStringList{"A" + primo, "B" + primo} << "B" + primo;
    QTest::newRow("computer senza archivio saltato")
        << QStringList{"vuoto", "pieno"} << QStringList{"PIENO/Archivi Z"} << "PIENO/Archivi Z";
    // mid(1) drops the slash and puts the archive directly under the network root. An empty
    // computer name would lead to it as root + "/" + "" + "/Archivi Zentorival Explorer", so the
    // entry has to be skipped, not joined.
    QTest::newRow("parentesi aperta senza chiusa: nome vuoto")
        << QStringList{"x(abc"} << QStringList{primo.mid(1)} << QString();
    // Joined to the root, ".." would climb to the temporary folder, where the test does place an
    // archive; finding it would count as a failure.
    QTest::newRow("nome che uscirebbe dalla radice")
        << QStringList{".."} << QStringList{"ALTRO" + primo} << QString();
    QTest::newRow("nessun computer") << QStringList{} << QStringList{} << QString();
}

void TestDatiModulo::ricercaInRete() {
    QFETCH(QStringList, voci);
    QFETCH(QStringList, archivi);
    QFETCH(QString, atteso);
    Postazione p;
    for (const QString& a : archivi)
        p.archivioIn(p.rete + QLatin1Char('/') + a);
    // ".." from the network root would reach this folder.
    p.archivioIn(p.dir.filePath(QStringLiteral("Archivi Zentorival Explorer")));
    p.vicinato.voci = voci;
    const QString prima = p.client->PercorsoArchivi;
    QCOMPARE(p.modulo->CercaArchiviInRete(), !atteso.isEmpty());
    // The normal cursor comes back whether or not an archive is found.
    QCOMPARE(p.cursore, (QStringList{"clessidra", "normale"}));
    // A failed search must leave no trace: the path in memory is unchanged and no configuration
    // file is written.
    if (atteso.isEmpty()) {
        QCOMPARE(p.client->PercorsoArchivi, prima);
        QVERIFY(!QFile::exists(p.client->percorsoFile()));
    } else {
        QCOMPARE(p.client->PercorsoArchivi, p.rete + QLatin1Char('/') + atteso);
        // A successful search is saved at once, without waiting for the rest of start-up.
        QCOMPARE(p.salvato(), p.client->PercorsoArchivi);
    }
}

void TestDatiModulo::nuovaPostazioneTrovaIlServer() {
    Postazione p;
    p.archivioIn(p.rete + QStringLiteral("/SERVER/Archivi Zentorival Explorer"), "2");
    // The first entry gives the name STAMPA, which has no folder under the root, so the search
    // must go on to the second.
    p.vicinato.voci = QStringList{QStringLiteral("Stampante (stampa)"), QStringLiteral("server")};
    p.modulo->DataModuleCreate();
    const QString cartella = p.rete + QStringLiteral("/SERVER/Archivi Zentorival Explorer");
    // The notice and the result, and no question in between: the operator is asked only when the
    // search fails.
    QCOMPARE(p.messaggi.testi(), (QStringList{primoMessaggio, rilevati + cartella}));
    QVERIFY(p.messaggi.voci[0].via == FakeMessaggi::Via::MessageBox);
    QCOMPARE(p.salvato(), cartella);
    QVERIFY(p.modulo->cnUtenti().aperto());
    QCOMPARE(p.config->CostoOrario, 2.0);
}

void TestDatiModulo::operatoreRinunciaAllaRicercaManuale() {
    // Nothing is put in the network neighbourhood, so the automatic search ends without a result
    // and the question follows.
    Postazione p;
    p.messaggi.risposte = {mrNo};
    bool dialogoAperto = false;
    p.dialogo = [&] { dialogoAperto = true; };
    p.modulo->DataModuleCreate();
    QCOMPARE(p.messaggi.testi(), (QStringList{primoMessaggio, domandaManuale}));
    QCOMPARE(p.messaggi.voci[1].tipo, int(mtConfirmation));
    QCOMPARE(p.messaggi.voci[1].pulsanti, unsigned(mbYes | mbNo));
    // Answering no ends start-up there: no dialog, no connection, no call to the reader.
    QVERIFY(!dialogoAperto);
    QVERIFY(!p.modulo->cnUtenti().aperto());
    QVERIFY(p.lettore.chiamate.isEmpty());
}

void TestDatiModulo::cartellaSceltaSenzaArchivioRicomincia() {
    Postazione p;
    const QString giusta = p.archivioIn(p.dir.filePath(QStringLiteral("scelta giusta")));
    p.messaggi.risposte = {mrYes, mrYes};
    int aperture = 0;
    // The first choice is a folder without an archive, the second a good one, so the module needs
    // two rounds.
    p.dialogo = [&] {
        ++aperture;
        p.client->PercorsoArchivi =
            aperture == 1 ? p.dir.filePath(QStringLiteral("scelta sbagliata")) : giusta;
    };
    p.modulo->DataModuleCreate();
    // The whole sequence is repeated after a bad choice, first message and network search
    // included, instead of just reopening the dialog.
    QCOMPARE(p.messaggi.testi(),
             (QStringList{primoMessaggio, domandaManuale, primoMessaggio, domandaManuale}));
    QCOMPARE(aperture, 2);
    QCOMPARE(p.vicinato.chiamate, 2);
    QVERIFY(p.modulo->cnUtenti().aperto());
    // One prepara and one UseReaderNum: the reader is set up once at the end, not at every round.
    QCOMPARE(p.lettore.chiamate.size(), 2);
}

void TestDatiModulo::errori_data() {
    QTest::addColumn<bool>("reteIllegibile");
    QTest::addColumn<QByteArray>("contenutoArchivio"); // empty: no archive at all
    // Empty means that the text is not compared, only that the message is an error.
    QTest::addColumn<QString>("errore");
    QTest::newRow("rete illegibile")
        << true << QByteArray() << "Impossibile leggere l'elenco dei computer della rete";
    QTest::newRow("archivio che l'aggiornamento non apre")
        << false << QByteArray("non è un archivio, è un file di testo qualunque.") << "";
}

void TestDatiModulo::errori() {
    QFETCH(bool, reteIllegibile);
    QFETCH(QByteArray, contenutoArchivio);
    QFETCH(QString, errore);
    Postazione p;
    p.vicinato.fallisci = reteIllegibile;
    if (!contenutoArchivio.isEmpty()) {
        p.client->PercorsoArchivi = p.dir.filePath(QStringLiteral("rotto"));
        // The path is derived from PercorsoArchivi, so the folder must be set before asking for
        // it. A file does exist there, so this case fails on opening the archive and not on
        // looking for it.
        test::scriviFile(p.modulo->percorsoDatabase(), contenutoArchivio);
    }
    p.modulo->DataModuleCreate();
    QVERIFY(!p.messaggi.voci.empty());
    // The error must be the last message: start-up stops at it and does not go on to the question
    // or to another round.
    const auto& ultimo = p.messaggi.voci.back();
    QVERIFY(ultimo.via == FakeMessaggi::Via::Errore);
    if (!errore.isEmpty())
        QCOMPARE(ultimo.testo, errore);
    QVERIFY(!p.modulo->cnUtenti().aperto());
    QVERIFY(p.lettore.chiamate.isEmpty());
    QCOMPARE(p.cursore.size() % 2, 0); // the hourglass never stays on
}

void TestDatiModulo::percorsoConBarraFinale() {
    Postazione p;
    // The path is joined as it stands, so "arch/" plus "/ZentorivalExplorer.mdb" has two slashes.
    // The file system treats them as one, and the archive must still be found and opened.
    p.client->PercorsoArchivi = p.archivioIn(p.dir.filePath(QStringLiteral("arch"))) + '/';
    QVERIFY(p.modulo->percorsoDatabase().endsWith(QStringLiteral("arch//ZentorivalExplorer.mdb")));
    p.modulo->DataModuleCreate();
    QCOMPARE(p.messaggi.testi(), QStringList());
    QVERIFY(p.modulo->cnUtenti().aperto());
}

void TestDatiModulo::nomeComputerDaVoce_data() {
    QTest::addColumn<QString>("voce");
    QTest::addColumn<QString>("atteso");
    QTest::newRow("nome semplice") << "server1"
                                   << "SERVER1";
    QTest::newRow("descrizione e nome") << "Server del negozio (srv-01)"
                                        << "SRV-01";
    // Capitals are made for a to z only, so the accented letter stays as it is.
    QTest::newRow("solo lettere ASCII in maiuscolo") << "città"
                                                     << "CITTà";
    // An opening bracket after the first character announces a name that must be closed; without
    // the closing one the result is empty, not "ABC".
    QTest::newRow("aperta senza chiusa dopo il primo carattere") << "x(abc"
                                                                 << "";
    // In first position the bracket does not count as an opening, so the whole entry is the name,
    // bracket included.
    QTest::newRow("aperta in prima posizione, nient'altro") << "(abc"
                                                            << "(ABC";
    // Without an opening bracket the name runs from the start and still ends before the closing
    // one.
    QTest::newRow("chiusa senza aperta") << "abc)def"
                                         << "ABC";
    // The closing bracket comes before the opening one, so nothing lies between them and the name
    // is empty.
    QTest::newRow("chiusa prima dell'aperta") << "a)b(c"
                                              << "";
    QTest::newRow("parentesi vuote") << "descr ()"
                                     << "";
    QTest::newRow("prima coppia") << "a (b) (c)"
                                  << "B";
}

void TestDatiModulo::nomeComputerDaVoce() {
    QFETCH(QString, voce);
    QFETCH(QString, atteso);
    QCOMPARE(TdmDatiStile::NomeComputerDaVoce(voce), atteso);
}

void TestDatiModulo::vicinatoLinux_data() {
    QTest::addColumn<QStringList>("elencoFisso");
    QTest::addColumn<QString>("radice"); // "cartelle", "file", "mancante"
    // "errore" is a marker for an expected ErroreRete, not a computer name.
    QTest::addColumn<QStringList>("atteso");
    // The root does contain alfa and beta here, but a usable fixed list hides them. Its entries
    // are trimmed, so " pc2 " becomes "pc2", and the blank one is dropped.
    QTest::newRow("l'elenco fisso vince")
        << QStringList{"server", " pc2 ", ""} << "cartelle" << QStringList{"server", "pc2"};
    QTest::newRow("cartelle della radice per nome")
        << QStringList{} << "cartelle" << QStringList{"alfa", "beta"};
    // A missing root is an ordinary empty network, unlike a root that exists but cannot be listed.
    QTest::newRow("radice mancante: nessun computer")
        << QStringList{} << "mancante" << QStringList{};
    // A list with nothing but blank entries counts as no list, so the root is read after all, and
    // fails because it is a file.
    QTest::newRow("radice che non è una cartella: errore")
        << QStringList{""} << "file" << QStringList{"errore"};
}

void TestDatiModulo::vicinatoLinux() {
    QFETCH(QStringList, elencoFisso);
    QFETCH(QString, radice);
    QFETCH(QStringList, atteso);
    QTemporaryDir dir;
    const QString percorso = dir.filePath(QStringLiteral("net"));
    if (radice == QLatin1String("cartelle")) {
        // Created in reverse order, so that the expected alfa, beta comes from sorting. The text
        // file beside them must be left out because it is not a folder.
        QDir().mkpath(percorso + QStringLiteral("/beta"));
        QDir().mkpath(percorso + QStringLiteral("/alfa"));
        test::scriviFile(percorso + QStringLiteral("/non-un-computer.txt"), "x");
    } else if (radice == QLatin1String("file")) {
        test::scriviFile(percorso, "x");
    }
    VicinatoReteLinux vicinato(elencoFisso, percorso);
    if (atteso == QStringList{QStringLiteral("errore")})
        QVERIFY_THROWS_EXCEPTION(ErroreRete, vicinato.elencaComputer());
    else
        QCOMPARE(vicinato.elencaComputer(), atteso);
}

// No graphical application is needed: messages, dialog and cursor all go through the fakes and
// callbacks of Postazione.
QTEST_GUILESS_MAIN(TestDatiModulo)
#include "test_datimodulo.moc"
