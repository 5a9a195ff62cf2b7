// The workstations' table of the operator station, kept from real link traffic on loopback:
// the workstation end is the client's own link (CollegamentoGestore), the archive a real demo
// SQLite file made by zentorival-archivio, or the same demo archive on a private PostgreSQL
// server. Login, logout, a dropped link, and the close and
// credit commands as the client receives them.
#include "DueMotori.h"
#include "archive/Archivio.h"
#include "config/TConfig.h"
#include "finti/FakeClock.h"
#include "finti/FakeMessaggi.h"
#include "finti/FakeRegionalSettings.h"
#include "finti/FakeSystemInfo.h"
#include "gestore/postazioni/ArchivioPostazioni.h"
#include "gestore/postazioni/AzioniPostazioni.h"
#include "gestore/postazioni/ModelloPostazioni.h"
#include "gestore/postazioni/NomiComputer.h"
#include "gestore/postazioni/RegistroPostazioni.h"
#include "platform/codepage/CodePage.h"
#include "session/CollegamentoGestore.h"
#include "session/ComandiFinti.h"
#include "support/Supporto.h"

#include <QDir>
#include <QHostInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace zt;
using zt::test::ComandiFinti;

namespace {

// In milliseconds, and an upper limit only: the waits end as soon as their condition holds, so a
// large value costs time just when a test is failing.
constexpr int attesa = 30000; // generous: the machine may be loaded
// A fixed start makes the expected texts constant: the start column reads 10:00:00, and a close 90
// seconds later is recorded as 10:01:30.
const QDateTime kInizio(QDate(2026, 12, 15), QTime(10, 0, 0));

// The client's link with the session's commands recorded.
struct ClientFinto {
    // Declared before the link because members are destroyed in reverse order: the link is given
    // the address of this object and has to go first.
    ComandiFinti comandi;
    std::unique_ptr<CollegamentoGestore> link;
};

} // namespace

// Every case gets its own archive, registry, table model and actions, joined to a client through a
// real socket. The clock, the message box and the regional settings are fakes that stay with the
// fixture, so preparaCaso has to reset what a previous case left in the clock and the messages.
class TestPostazioni : public test::DueMotori {
    Q_OBJECT
public:
    TestPostazioni() : DueMotori(QStringLiteral("postazioni")) {}

private slots:
    // Qt Test calls this after each test function and each data row, including those that failed.
    void cleanup();
    void loginMostraClienteTempoECosto();
    void logoutLiberaLaPostazione();
    void postazioneCadutaRestaDisconnessa();
    void chiusuraConfermataArrivaAlClient();
    void chiusuraNonConfermataNonParte();
    void creditoAumentaSaldoEArrivaAlClient();
    void creditoRifiutato_data();
    void creditoRifiutato();
    void postazioneGiaInSessioneAllAvvio();

private:
    void preparaCaso() override; // the case's archive and what works on it
    std::unique_ptr<ClientFinto> collegaClient();
    void accedi(ClientFinto& c); // the client's login: its session row, then its notice
    // Reads the first row, which is enough because the tests never have more than one workstation
    // in the table.
    QString cella(int colonna) const { return m_modello->testo(0, colonna); }
    double saldo(qint32 idUtente);

    // One clock for the registry, the model and the actions. It moves when a test moves it, so
    // elapsed times and costs do not depend on how long the waits really take.
    FakeClock m_clock{kInizio};
    FakeMessaggi m_messaggi;
    FakeRegionalSettings m_regionali;
    FakeSystemInfo m_sistema;
    CodePage m_codePage;
    NomiComputerDns m_nomi;
    QString m_nomeComputer; // as the client on this machine writes it into its sessions
    std::unique_ptr<TConfig> m_config;
    std::unique_ptr<Archivio> m_archivio;
    std::unique_ptr<ArchivioPostazioni> m_archivioPostazioni;
    std::unique_ptr<RegistroPostazioni> m_registro;
    std::unique_ptr<ModelloPostazioni> m_modello;
    std::unique_ptr<AzioniPostazioni> m_azioni;
};

// Builds the case from the bottom up: demo archive, settings file, configuration, archive access,
// registry, then the model and the actions that use the registry.
void TestPostazioni::preparaCaso() {
    QVERIFY(cartellaCaso().isValid());
    const QString archivi = cartellaCaso().filePath(QStringLiteral("archivi"));
    const IndirizzoArchivio indirizzo = indirizzoVuoto(QStringLiteral("archivi"));
    QString dove = archivi;
    QProcess demo;
    // On a server the demo tool gets a URL instead of a folder. The URL leaves out the password,
    // which travels in PGPASSWORD, the variable PostgreSQL's client library reads, and so stays
    // off the command line.
    if (server()) {
        dove = QStringLiteral("postgresql://%1@%2:%3/%4")
                   .arg(indirizzo.utente, indirizzo.server)
                   .arg(indirizzo.porta)
                   .arg(indirizzo.database);
        // Starts from the current environment, because setProcessEnvironment replaces the whole
        // set and the tool would otherwise lose variables such as PATH.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), indirizzo.password);
        demo.setProcessEnvironment(env);
        QVERIFY(QDir().mkpath(archivi)); // the shared settings stay in the folder
    }
    // The tool is looked for in the folder named by ZT_BIN_DIR, so the tests need that variable
    // set and the tool built beforehand.
    demo.start(qEnvironmentVariable("ZT_BIN_DIR") + QStringLiteral("/zentorival-archivio"),
               {QStringLiteral("demo"), dove});
    // waitForFinished also returns false when the program could not be started, so a missing tool
    // ends up here as well as a failed or slow one.
    QVERIFY2(demo.waitForFinished(60000) && demo.exitCode() == 0,
             "zentorival-archivio demo non riuscito");
    // These two prices are the basis of the expected cost in loginMostraClienteTempoECosto: 3 euro
    // an hour and 0,50 for connecting.
    test::scriviFile(archivi + QStringLiteral("/ZentorivalExplorer.ini"),
                     "[Varie]\r\nCostoOrario=3\r\nAddebitoAllaConnessione=0,5\r\n");
    m_config =
        std::make_unique<TConfig>(test::configDiProva(archivi, m_codePage, m_regionali, m_sistema));
    m_archivio = std::make_unique<Archivio>(indirizzo);
    m_archivioPostazioni = std::make_unique<ArchivioPostazioni>(*m_archivio);
    // The client writes the host name without domain, at most 15 characters, in capitals.
    m_nomeComputer = QHostInfo::localHostName().section(QLatin1Char('.'), 0, 0).left(15).toUpper();
    // A host called pc-gestore-principale.lan would give PC-GESTORE-PRIN. An empty name would make
    // the comparisons with the table meaningless.
    QVERIFY(!m_nomeComputer.isEmpty());

    // The clock still holds the time that the previous case moved it to.
    m_clock.imposta(kInizio);
    m_messaggi.svuota();
    // An answer prepared by an earlier case, such as a No, must not be given to the first question
    // of this one.
    m_messaggi.risposte.clear();
    // The registry gets a plain pointer to the archive object, which the fixture owns and must
    // keep alive as long as the registry.
    m_registro = std::make_unique<RegistroPostazioni>(RegistroPostazioni::Servizi{
        m_clock, m_messaggi, m_nomi, m_archivioPostazioni.get(), QLatin1Char(','), m_codePage});
    // Port 0 lets the system choose a free port, so test runs side by side do not collide.
    // collegaClient asks the registry which one it got.
    QVERIFY(m_registro->ascolta(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    m_modello = std::make_unique<ModelloPostazioni>(*m_registro, *m_config, m_clock, m_regionali);
    m_azioni = std::make_unique<AzioniPostazioni>(*m_registro, m_archivioPostazioni.get(),
                                                  m_messaggi, m_regionali, m_clock);
}

// Takes the objects down in the reverse order of their creation: the model and the actions refer
// to the registry, the registry to the archive access, and that to the archive.
void TestPostazioni::cleanup() {
    m_azioni.reset();
    m_modello.reset();
    m_registro.reset();
    m_archivioPostazioni.reset();
    m_archivio.reset();
}

// Sets up the client side as far as opening the link, but does not wait for the connection.
// Callers have to wait for the table or for connesso() before they rely on it. The link reports to
// the same m_messaggi as the station, so a check on its messages covers both ends.
std::unique_ptr<ClientFinto> TestPostazioni::collegaClient() {
    auto c = std::make_unique<ClientFinto>();
    c->link = std::make_unique<CollegamentoGestore>(QStringLiteral("127.0.0.1"), m_messaggi,
                                                    m_regionali, m_codePage, m_registro->porta());
    // Set before the link is opened, so that the recorder is already in place for the first
    // command that arrives.
    c->link->impostaDestinatario(&c->comandi);
    c->link->AllocaSocket();
    c->link->apri();
    return c;
}

// Brings a connected client to a session of user 1, who is Mario Rossi in the demo archive. It
// returns once the station shows the workstation as taken, so the caller can go on with commands
// for that session.
void TestPostazioni::accedi(ClientFinto& c) {
    // Connected and known to the station first, as a workstation is long before a login.
    QVERIFY(QTest::qWaitFor([&] { return c.link->connesso(); }, attesa));
    QTRY_COMPARE_WITH_TIMEOUT(cella(ModelloPostazioni::Computer), m_nomeComputer, attesa);
    QCOMPARE(cella(ModelloPostazioni::Stato), QStringLiteral("Libera"));
    // The session row has to be in the archive before the notice goes out, because the notice
    // carries just a yes or no and the station finds the customer through the row. The archive is
    // opened for this step alone and closed again.
    m_archivio->apri();
    m_archivio->aggiungiSessione(1, kInizio, m_nomeComputer);
    m_archivio->chiudi();
    c.link->NotificaConnessione(true);
    QTRY_COMPARE_WITH_TIMEOUT(cella(ModelloPostazioni::Stato), QStringLiteral("Occupata"), attesa);
}

// Reads the balance straight from the archive, past the station's own objects. The user must
// exist, as the search result is used without a test, and the amount is copied before the archive
// is closed.
double TestPostazioni::saldo(qint32 idUtente) {
    m_archivio->apri();
    const double s = m_archivio->cercaPerId(idUtente)->Saldo;
    m_archivio->chiudi();
    return s;
}

void TestPostazioni::loginMostraClienteTempoECosto() {
    auto c = collegaClient();
    // The row and the computer's name are waited for separately, since a row can appear before its
    // name is known.
    QTRY_COMPARE_WITH_TIMEOUT(m_modello->rowCount(), 1, attesa);
    QTRY_COMPARE_WITH_TIMEOUT(cella(ModelloPostazioni::Computer), m_nomeComputer, attesa);
    QCOMPARE(cella(ModelloPostazioni::Indirizzo), QStringLiteral("127.0.0.1"));
    QCOMPARE(cella(ModelloPostazioni::Stato), QStringLiteral("Libera"));
    QCOMPARE(cella(ModelloPostazioni::Cliente), QString());

    // The columns are checked first for a free workstation and then, from here on, for a session
    // ten minutes old.
    accedi(*c);
    m_clock.avanzaSecondi(10 * 60);
    // 10 minutes at 3,00 an hour plus the connection fee of 0,50.
    QCOMPARE(m_modello->rigaTesti(0),
             (QStringList{QStringLiteral("1"), m_nomeComputer, QStringLiteral("127.0.0.1"),
                          QStringLiteral("Occupata"), QStringLiteral("Mario Rossi (mario)"),
                          QStringLiteral("10:00:00"), QStringLiteral("00:10:00"),
                          QStringLiteral("€ 1,00")}));
    QVERIFY(m_messaggi.voci.empty());
}

// The test sends the logout notice without closing the session row in the archive. The table must
// go back to free and empty its customer, time and cost on the notice alone.
void TestPostazioni::logoutLiberaLaPostazione() {
    auto c = collegaClient();
    accedi(*c);
    c->link->NotificaConnessione(false);
    QTRY_COMPARE_WITH_TIMEOUT(cella(ModelloPostazioni::Stato), QStringLiteral("Libera"), attesa);
    QCOMPARE(cella(ModelloPostazioni::Cliente), QString());
    QCOMPARE(cella(ModelloPostazioni::Tempo), QString());
    QCOMPARE(cella(ModelloPostazioni::Costo), QString());
}

// A lost connection must not remove the row: the operator still sees the workstation, marked as
// disconnected, and finds it again under the same number when it returns.
void TestPostazioni::postazioneCadutaRestaDisconnessa() {
    auto c = collegaClient();
    QTRY_COMPARE_WITH_TIMEOUT(m_modello->rowCount(), 1, attesa);
    QVERIFY(QTest::qWaitFor([&] { return c->link->connesso(); }, attesa));
    c->link->chiudi();
    QTRY_COMPARE_WITH_TIMEOUT(cella(ModelloPostazioni::Stato), QStringLiteral("Disconnessa"),
                              attesa);
    // Commands to it are refused with the reason.
    QVERIFY(!m_azioni->chiudiSessione(m_registro->postazioni().at(0).numero));
    // The list holds the refusal and nothing else, so the operator is not asked to confirm a close
    // that cannot be sent.
    QCOMPARE(m_messaggi.testi(),
             QStringList{QStringLiteral("La postazione %1 non è connessa.").arg(m_nomeComputer)});

    // Back from the same address: the same row, connected again.
    auto diNuovo = collegaClient();
    QTRY_COMPARE_WITH_TIMEOUT(cella(ModelloPostazioni::Stato), QStringLiteral("Libera"), attesa);
    // A second row would mean that the returning client was taken for a new workstation.
    QCOMPARE(m_modello->rowCount(), 1);
    QCOMPARE(cella(ModelloPostazioni::Numero), QStringLiteral("1"));
}

// No answer is prepared, and the fake message box then lets the question pass as confirmed. The
// test follows the close to the client, into the archive and back to the wording of the question.
void TestPostazioni::chiusuraConfermataArrivaAlClient() {
    auto c = collegaClient();
    accedi(*c);
    // Moves the clock so that the end time differs from the start: 10:00:00 plus 90 seconds is
    // 10:01:30, the value expected in the row below.
    m_clock.avanzaSecondi(90);
    QVERIFY(m_azioni->chiudiSessione(m_registro->postazioni().at(0).numero));
    QTRY_COMPARE_WITH_TIMEOUT(c->comandi.chiusure, 1, attesa);
    // The workstation leaves the row to the manager: closed now, its log kept.
    m_archivio->apri();
    // The registry still knows the session's number at this point, so the row can be found
    // although it has just been closed.
    const auto riga = m_archivio->sessione(m_registro->postazioni().at(0).idSessione);
    m_archivio->chiudi();
    QVERIFY(riga);
    QVERIFY(!riga->SessioneAperta);
    QCOMPARE(riga->Fine, kInizio.addSecs(90));
    // One entry in total, the question itself: a close that succeeds is not followed by another
    // message.
    QCOMPARE(m_messaggi.voci.size(), size_t(1));
    QCOMPARE(m_messaggi.voci.at(0).testo,
             QStringLiteral("Chiudere la sessione di Mario Rossi (mario) sulla postazione %1?")
                 .arg(m_nomeComputer));
    QCOMPARE(m_messaggi.voci.at(0).tipo, int(mtConfirmation));
    QCOMPARE(m_messaggi.voci.at(0).pulsanti, unsigned(mbYes | mbNo));
}

// Shows that nothing was sent without waiting for a fixed time: a second command follows the
// refused one, and its arrival proves that an earlier close would have arrived too.
void TestPostazioni::chiusuraNonConfermataNonParte() {
    auto c = collegaClient();
    accedi(*c);
    const int numero = m_registro->postazioni().at(0).numero;
    // Holds a single answer, used up by the question about closing. The credit command that
    // follows finds none left and goes through as confirmed.
    m_messaggi.risposte = {mrNo};
    QVERIFY(!m_azioni->chiudiSessione(numero));
    // A later command on the same connection arrives after anything sent before it.
    QVERIFY(m_azioni->aggiungiCredito(numero, QStringLiteral("1")));
    QTRY_COMPARE_WITH_TIMEOUT(c->comandi.crediti.size(), 1, attesa);
    QCOMPARE(c->comandi.chiusure, 0);
}

// A confirmed credit has two effects that must agree: the balance in the archive grows and the
// client receives the same amount. The typed 2,50 reaches it as the number 2.5.
void TestPostazioni::creditoAumentaSaldoEArrivaAlClient() {
    auto c = collegaClient();
    accedi(*c);
    // Read beforehand, so the test does not depend on the balance the demo archive starts with.
    const double prima = saldo(1);
    QVERIFY(
        m_azioni->aggiungiCredito(m_registro->postazioni().at(0).numero, QStringLiteral("2,50")));
    QTRY_COMPARE_WITH_TIMEOUT(c->comandi.crediti, QList<double>{2.5}, attesa);
    QCOMPARE(saldo(1), prima + 2.5);
    QCOMPARE(m_messaggi.testi(),
             QStringList{QStringLiteral("Aggiungere € 2,50 al credito di Mario Rossi (mario) "
                                        "sulla postazione %1?")
                             .arg(m_nomeComputer)});
}

// The messages are complete except for %1. Qt Test runs this function before the case is prepared,
// when the computer's name is not known yet, so creditoRifiutato fills it in.
void TestPostazioni::creditoRifiutato_data() {
    QTest::addColumn<QString>("importo");
    QTest::addColumn<bool>("inSessione");
    QTest::addColumn<QString>("messaggio");
    const QString nonValido = QStringLiteral("Importo non valido: scrivere un numero maggiore di "
                                             "zero e fino a 1000, con al più due decimali, ad "
                                             "esempio 2,50.");
    QTest::newRow("lettere") << "due" << true << nonValido;
    // A third decimal is refused and not rounded to a cent.
    QTest::newRow("tre decimali") << "2,505" << true << nonValido;
    QTest::newRow("negativo") << "-1" << true << nonValido;
    QTest::newRow("zero") << "0" << true << nonValido;
    QTest::newRow("vuoto") << "" << true << nonValido;
    // One cent above the limit. The message says "fino a 1000", so 1000 itself is still within the
    // range.
    QTest::newRow("oltre il massimo") << "1000,01" << true << nonValido;
    // The amount is valid here, so the missing session is the only thing left to refuse.
    QTest::newRow("senza sessione")
        << "2" << false << QStringLiteral("Sulla postazione %1 non c'è una sessione in corso.");
}

void TestPostazioni::creditoRifiutato() {
    QFETCH(QString, importo);
    QFETCH(bool, inSessione);
    QFETCH(QString, messaggio);
    auto c = collegaClient();
    // Waited for in the rows without a session too: it makes sure that the workstation is in the
    // table and that the message can name it.
    QTRY_COMPARE_WITH_TIMEOUT(cella(ModelloPostazioni::Computer), m_nomeComputer, attesa);
    if (inSessione)
        accedi(*c);
    const double prima = saldo(1);
    QVERIFY(!m_azioni->aggiungiCredito(m_registro->postazioni().at(0).numero, importo));
    // The name is put in only where there is a place for it, because QString::arg prints a warning
    // when the text has no marker.
    QCOMPARE(m_messaggi.testi(),
             QStringList{messaggio.contains(QLatin1String("%1")) ? messaggio.arg(m_nomeComputer)
                                                                 : messaggio});
    // The refusal must come before the archive is touched, so the balance is exactly what it was.
    QCOMPARE(saldo(1), prima);
    // Nothing went out: a close sent now is the first command the client sees.
    if (inSessione) {
        QVERIFY(m_azioni->chiudiSessione(m_registro->postazioni().at(0).numero));
        QTRY_COMPARE_WITH_TIMEOUT(c->comandi.chiusure, 1, attesa);
        // Checked after the close has arrived: commands on one connection keep their order, so a
        // credit sent earlier would be in the list by now.
        QVERIFY(c->comandi.crediti.isEmpty());
    }
}

// The client never sends a login notice here. On a new connection the station has to look for an
// open session of that computer in the archive, as it must when it is restarted while customers
// are at work.
void TestPostazioni::postazioneGiaInSessioneAllAvvio() {
    // A session was opened before the station started listening: the connection alone shows it.
    m_archivio->apri();
    m_archivio->aggiungiSessione(2, kInizio, m_nomeComputer);
    m_archivio->chiudi();
    auto c = collegaClient();
    QTRY_COMPARE_WITH_TIMEOUT(cella(ModelloPostazioni::Stato), QStringLiteral("Occupata"), attesa);
    QCOMPARE(cella(ModelloPostazioni::Cliente), QStringLiteral("Anna Bianchi (anna)"));
    // The start time comes from the session row, not from the moment the workstation connected.
    QCOMPARE(cella(ModelloPostazioni::Dalle), QStringLiteral("10:00:00"));
}

// No window is created, so a QCoreApplication is enough: it provides the event loop that the
// sockets and the waits need.
QTEST_GUILESS_MAIN(TestPostazioni)
#include "test_postazioni.moc"
