/*
 * Runs a CollegamentoGestore against a real TCP listener on loopback that plays the manager, and
 * checks the bytes crossing in both directions. Before each test a fresh listener takes a free
 * port and a new link is pointed at it; most tests then call collega to join the two. What the
 * link understands ends up in m_comandi, and what it complains about in m_messaggi, so the
 * assertions read those two. Both ends live on one thread, so waits must keep the event loop
 * turning or neither side would progress.
 */
#include "ComandiFinti.h"
#include "finti/FakeMessaggi.h"
#include "finti/FakeRegionalSettings.h"
#include "finti/FakeSchedaRete.h"
#include "platform/codepage/CodePage.h"
#include "session/CollegamentoGestore.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>

using namespace zt;
using zt::test::ComandiFinti;

namespace {

// Milliseconds, and an upper bound only: qWaitFor returns as soon as its condition holds.
constexpr int attesa = 20000; // generous: the machine may be loaded

// The manager's side: a listening socket on loopback and the connection it accepted.
class GestoreFinto {
public:
    // Port 0 lets the system choose a free port, which porta() then reports. The result of
    // listening is not kept here, so callers check server.isListening().
    explicit GestoreFinto(quint16 porta = 0) { ascolta(porta); }
    bool ascolta(quint16 porta) {
        return server.listen(QHostAddress(QStringLiteral("127.0.0.1")), porta);
    }
    quint16 porta() const { return server.serverPort(); }
    bool accetta() {
        // Waits with the event loop running, so the link's own timer can retry meanwhile.
        if (!QTest::qWaitFor([&] { return server.hasPendingConnections(); }, attesa))
            return false;
        peer.reset(server.nextPendingConnection());
        return peer != nullptr;
    }
    // What the workstation sent, once at least `byte` bytes have arrived.
    QByteArray ricevi(qsizetype byte) {
        QByteArray ricevuti;
        (void)QTest::qWaitFor(
            [&] {
                // TCP may deliver a message in pieces, so each poll appends what has come. On
                // timeout the partial bytes are returned and the caller's comparison shows them;
                // more than `byte` bytes can come back too.
                ricevuti += peer->readAll();
                return ricevuti.size() >= byte;
            },
            attesa);
        return ricevuti;
    }
    void invia(const QByteArray& dati) {
        peer->write(dati);
        peer->flush();
    }
    QTcpServer server;
    // Declared after the server so that it is destroyed first: Qt makes an accepted socket a child
    // of its server, which would otherwise delete it before this pointer does.
    std::unique_ptr<QTcpSocket> peer;
};

} // namespace

class TestCollegamentoGestore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void notificheConIByteEsatti();
    void richieste_data();
    void richieste();
    void richiestaDivisaTraDueLetture();
    void richiesteDuranteUnMessaggioModale();
    void riconnessioneDopoIlRiavvioDelGestore();
    void inondazioneDiDatiConMemoriaLimitata();
    void senzaGestoreNienteSiBlocca();

private:
    bool collega();

    FakeMessaggi m_messaggi;
    FakeRegionalSettings m_regionali;
    CodePage m_codePage;
    ComandiFinti m_comandi;
    std::unique_ptr<GestoreFinto> m_gestore;
    std::unique_ptr<CollegamentoGestore> m_link;
};

// QtTest calls this before each test function and again before each data row, so no row sees
// another's messages or commands.
void TestCollegamentoGestore::init() {
    m_messaggi.svuota();
    // Also drops a leftover allaChiusura, whose captures would refer to the locals of a finished
    // test.
    m_comandi = {};
    m_gestore = std::make_unique<GestoreFinto>();
    QVERIFY(m_gestore->server.isListening());
    m_link = std::make_unique<CollegamentoGestore>(QStringLiteral("127.0.0.1"), m_messaggi,
                                                   m_regionali, m_codePage, m_gestore->porta());
    m_link->impostaDestinatario(&m_comandi);
    // Short enough for several attempts to fit in the 500 ms outage of the reconnection test.
    m_link->impostaIntervalloRiconnessione(200);
}

// The link goes first, so it never sees the listener vanish and start a round of retries.
void TestCollegamentoGestore::cleanup() {
    m_link.reset();
    m_gestore.reset();
}

// Waits for both ends: the listener can hold the connection before the link has processed its own
// connected state.
bool TestCollegamentoGestore::collega() {
    m_link->apri();
    if (!m_gestore->accetta())
        return false;
    return QTest::qWaitFor([&] { return m_link->connesso(); }, attesa);
}

void TestCollegamentoGestore::notificheConIByteEsatti() {
    QVERIFY(collega());
    m_link->NotificaConnessione(true);
    m_link->NotificaConnessione(false);
    // Two lines of 17 bytes each, line ends included: type 1 for the login, type 2 for the logout.
    QCOMPARE(m_gestore->ricevi(34), QByteArray("TipoMessaggio=1\r\nTipoMessaggio=2\r\n"));
}

void TestCollegamentoGestore::richieste_data() {
    QTest::addColumn<QByteArray>("dati");
    // Closures caused by the row's own data; the extra one that richieste() appends is not counted
    // here.
    QTest::addColumn<int>("chiusure");
    QTest::addColumn<QList<double>>("crediti");
    QTest::addColumn<QStringList>("errori");

    const QList<double> nessuno;
    QTest::newRow("chiusura") << QByteArray("TipoMessaggio=3\r\n") << 1 << nessuno << QStringList{};
    QTest::newRow("nome minuscolo e spazi")
        << QByteArray("tipomessaggio=  3 \t\r\n") << 1 << nessuno << QStringList{};
    QTest::newRow("credito con la virgola") << QByteArray("TipoMessaggio=6\r\nValore= 2,50\r\n")
                                            << 0 << QList<double>{2.5} << QStringList{};
    // The value may precede its type, and a lone LF ends a line as well as CR LF does.
    QTest::newRow("valore prima del tipo, LF soli") << QByteArray("Valore=1,25\nTipoMessaggio=6\n")
                                                    << 0 << QList<double>{1.25} << QStringList{};
    // With a decimal comma in force the point is an error: it is reported and no credit is given.
    QTest::newRow("credito col punto")
        << QByteArray("TipoMessaggio=6\r\nValore=2.50\r\n") << 0 << nessuno
        << QStringList{QString::fromUtf8("'2.50' non è un valore decimale valido")};
    QTest::newRow("tipo non numerico")
        << QByteArray("TipoMessaggio=tre\r\n") << 0 << nessuno
        << QStringList{QString::fromUtf8("'tre' non è un valore intero valido")};
    // Unlike a non-numeric type, an empty one is ignored without a message.
    QTest::newRow("tipo vuoto") << QByteArray("TipoMessaggio=\r\n") << 0 << nessuno
                                << QStringList{};
    // Lone CRs end lines here too; these types are read and cause neither a command nor an error.
    QTest::newRow("tipi 4 e 5") << QByteArray("TipoMessaggio=4\rTipoMessaggio=5\r") << 0 << nessuno
                                << QStringList{};
    QTest::newRow("riga senza uguale")
        << QByteArray("TipoMessaggio 3\r\n") << 0 << nessuno << QStringList{};
    QTest::newRow("due richieste in una lettura")
        << QByteArray("TipoMessaggio=6\r\nValore=1,00\r\nTipoMessaggio=3\r\n") << 1
        << QList<double>{1.0} << QStringList{};
}

void TestCollegamentoGestore::richieste() {
    QFETCH(QByteArray, dati);
    QFETCH(int, chiusure);
    QFETCH(QList<double>, crediti);
    QFETCH(QStringList, errori);
    QVERIFY(collega());
    // A closing request marks the end: everything before it has been acted on when it arrives.
    m_gestore->invia(dati + "TipoMessaggio=3\r\n");
    // For the row "chiusura" one closure is expected, so this waits for the second, the appended
    // one.
    QVERIFY(QTest::qWaitFor([&] { return m_comandi.chiusure > chiusure; }, attesa));
    QCOMPARE(m_comandi.chiusure, chiusure + 1);
    QCOMPARE(m_comandi.crediti, crediti);
    QCOMPARE(m_messaggi.testi(), errori);
    for (const auto& v : m_messaggi.voci)
        QCOMPARE(v.via, FakeMessaggi::Via::Errore);
}

void TestCollegamentoGestore::richiestaDivisaTraDueLetture() {
    QVERIFY(collega());
    // The cuts fall inside the names "Valore" and "TipoMessaggio": a fragment acted on too early
    // would lose the credit or the closure.
    m_gestore->invia("TipoMessaggio=6\r\nVal");
    QTest::qWait(50); // give the first half its own read; correctness does not depend on it
    m_gestore->invia("ore=0,75\r\nTipoMes");
    m_gestore->invia("saggio=3\r\n");
    QVERIFY(QTest::qWaitFor([&] { return m_comandi.chiusure == 1; }, attesa));
    QCOMPARE(m_comandi.crediti, QList<double>{0.75});
    QVERIFY(m_messaggi.voci.empty());
}

// The close command's message box runs its own event loop: requests arriving meanwhile are
// acted on after it, in order, and none is lost; the station's keep-alive is answered at once,
// so a workstation whose customer has not yet read the notice is not taken for gone.
void TestCollegamentoGestore::richiesteDuranteUnMessaggioModale() {
    FakeSchedaRete scheda;
    m_link->impostaIdentita({QStringLiteral("PC05"), QStringLiteral("3.1.0"), &scheda});
    QVERIFY(collega());
    m_gestore->invia("TipoMessaggio=100\r\nVersione=1\r\n");
    QVERIFY(m_gestore->ricevi(19).startsWith("TipoMessaggio=101\r\n"));
    // Runs inside ChiudiSessione, so the link is still delivering the close while the waits below
    // spin a nested event loop, as a modal box would.
    m_comandi.allaChiusura = [&] {
        // The keep-alive, type 102, sits between two credits: its reply must overtake the first
        // credit, which stays pending.
        m_gestore->invia("TipoMessaggio=6\r\nValore=1,00\r\nTipoMessaggio=102\r\n"
                         "TipoMessaggio=6\r\nValore=2,00\r\n");
        QCOMPARE(m_gestore->ricevi(17), QByteArray("TipoMessaggio=103\r\n"));
        // Time for a credit to slip through wrongly before checking that none has.
        QTest::qWait(300);
        QCOMPARE(m_comandi.crediti, QList<double>{});
    };
    m_gestore->invia("TipoMessaggio=3\r\n");
    QVERIFY(QTest::qWaitFor([&] { return m_comandi.crediti.size() == 2; }, attesa));
    QCOMPARE(m_comandi.crediti, (QList<double>{1.0, 2.0}));
    QCOMPARE(m_comandi.chiusure, 1);
}

void TestCollegamentoGestore::riconnessioneDopoIlRiavvioDelGestore() {
    QVERIFY(collega());
    // Kept because the link goes on retrying the address and port it was built with.
    const quint16 porta = m_gestore->porta();
    m_gestore.reset(); // the manager stops
    QVERIFY(QTest::qWaitFor([&] { return !m_link->connesso(); }, attesa));
    m_link->NotificaConnessione(true); // lost silently while down
    QTest::qWait(500);                 // a few reconnection attempts fail meanwhile
    m_gestore = std::make_unique<GestoreFinto>(porta);
    QVERIFY(m_gestore->server.isListening());
    // Nobody calls apri again: this connection comes from the link's own retry timer.
    QVERIFY(m_gestore->accetta());
    QVERIFY(QTest::qWaitFor([&] { return m_link->connesso(); }, attesa));
    m_link->NotificaConnessione(false);
    // Nothing queued from the outage.
    QCOMPARE(m_gestore->ricevi(17), QByteArray("TipoMessaggio=2\r\n"));
    m_gestore->invia("TipoMessaggio=3\r\n");
    QVERIFY(QTest::qWaitFor([&] { return m_comandi.chiusure == 1; }, attesa));
}

// 10 MB of garbage, with and without line ends: what the link keeps stays within its bound,
// and a real request afterwards still works.
void TestCollegamentoGestore::inondazioneDiDatiConMemoriaLimitata() {
    QVERIFY(collega());
    // Random bytes, line ends among them, fill the odd rounds; the even rounds send 1 MiB of 'x'
    // with no line end at all.
    QByteArray blocco(1 << 20, '\0');
    auto* gen = QRandomGenerator::global();
    for (auto& c : blocco)
        c = static_cast<char>(gen->bounded(256));
    QByteArray senzaFine(1 << 20, 'x');
    qsizetype massimo = 0;
    using collegamento::RicevitoreRichieste;
    // One unfinished line, plus a full queue of lines at their greatest length, plus a 64 KiB
    // margin.
    const qsizetype limite =
        RicevitoreRichieste::massimoRiga +
        RicevitoreRichieste::massimoRighe * 2 * (RicevitoreRichieste::massimoRiga + 1) + 64 * 1024;
    for (int i = 0; i < 10; ++i) {
        m_gestore->invia(i % 2 ? blocco : senzaFine);
        // Short waits alternate with event processing because the link reads on this same thread;
        // sampling at each turn catches the peak, not just the final size.
        while (m_gestore->peer->bytesToWrite() > 0) {
            m_gestore->peer->waitForBytesWritten(10);
            QCoreApplication::processEvents();
            massimo = std::max(massimo, m_link->byteTrattenuti());
        }
    }
    // The leading line end closes whatever unfinished line the garbage left, so the request starts
    // on a line of its own.
    m_gestore->invia("\r\nTipoMessaggio=6\r\nValore=4,00\r\nTipoMessaggio=3\r\n");
    QVERIFY(QTest::qWaitFor([&] { return m_comandi.chiusure >= 1; }, 60000));
    QVERIFY2(massimo <= limite, qPrintable(QString::number(massimo)));
    QVERIFY(m_link->byteTrattenuti() <= limite);
    QVERIFY2(m_comandi.crediti.contains(4.0), qPrintable(m_messaggi.testi().join('|')));
    QVERIFY(m_link->connesso());
}

// The listener is destroyed to leave a port where nobody answers. No event loop runs here, so what
// is checked is that opening, notifying and a hand-fired retry return by themselves and show no
// message.
void TestCollegamentoGestore::senzaGestoreNienteSiBlocca() {
    const quint16 porta = m_gestore->porta();
    m_gestore.reset();
    CollegamentoGestore link(QStringLiteral("127.0.0.1"), m_messaggi, m_regionali, m_codePage,
                             porta);
    link.apri();
    link.NotificaConnessione(true);
    link.TimerSocketConnTimer();
    QVERIFY(!link.connesso());
    QVERIFY(m_messaggi.voci.empty());
}

// A core application is enough: sockets and timers need its event loop, but no display.
QTEST_GUILESS_MAIN(TestCollegamentoGestore)
#include "test_collegamento_gestore.moc"
