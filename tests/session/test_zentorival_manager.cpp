/*
 * Runs the real console manager as a child process and checks it through its standard input and
 * output, with either a `CollegamentoGestore` or a bare TCP socket as the workstation on loopback.
 * A test takes a port from `portaLibera`, starts the manager with `avvia` and then alternates an
 * action with a wait for the text or callback it must cause. `m_manager` and `m_uscita` are shared
 * by the tests, so `cleanup` has to reset both between them.
 */
#include "ComandiFinti.h"
#include "finti/FakeMessaggi.h"
#include "finti/FakeRegionalSettings.h"
#include "platform/codepage/CodePage.h"
#include "session/CollegamentoGestore.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace zt;
using zt::test::ComandiFinti;

namespace {

constexpr int attesa = 20000;

// Port 0 lets the system choose; the listener closes on return, which leaves the number for the
// manager to bind.
quint16 portaLibera() {
    QTcpServer s;
    s.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    return s.serverPort();
}

} // namespace

// The console manager and a workstation's link talking on loopback.
class TestZentorivalManager : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void notificheEComandi();
    void ingressoMalformato();
    void opzioniNonValide();

private:
    bool avvia(quint16 porta);
    bool attendiUscita(const QString& testo);

    QProcess m_manager;
    QString m_uscita;
};

// A failure here makes Qt Test skip the test functions, so a missing binary is reported once
// instead of as several timeouts.
void TestZentorivalManager::initTestCase() {
    QVERIFY(QFile::exists(QStringLiteral(ZT_BIN_DIR "/zentorival-manager")));
}

// Qt Test calls this after a failed test too, when the manager is still running. Without the
// clear, the next test would find its texts in the old output.
void TestZentorivalManager::cleanup() {
    if (m_manager.state() != QProcess::NotRunning) {
        m_manager.kill();
        m_manager.waitForFinished(attesa);
    }
    m_uscita.clear();
}

// Output accumulates in `m_uscita`, so a text split over two reads is still found. Nothing is
// consumed: a text printed earlier in the same test matches at once, so wait for one that is new.
bool TestZentorivalManager::attendiUscita(const QString& testo) {
    return QTest::qWaitFor(
        [&] {
            m_uscita += QString::fromUtf8(m_manager.readAllStandardOutput());
            return m_uscita.contains(testo);
        },
        attesa);
}

bool TestZentorivalManager::avvia(quint16 porta) {
    m_manager.start(QStringLiteral(ZT_BIN_DIR "/zentorival-manager"),
                    {QStringLiteral("--porta"), QString::number(porta),
                     QStringLiteral("--indirizzo"), QStringLiteral("127.0.0.1")});
    return m_manager.waitForStarted(attesa) &&
           attendiUscita(QStringLiteral("In ascolto sulla porta %1").arg(porta));
}

void TestZentorivalManager::notificheEComandi() {
    const quint16 porta = portaLibera();
    QVERIFY(avvia(porta));

    FakeMessaggi messaggi;
    FakeRegionalSettings regionali;
    CodePage codePage;
    ComandiFinti comandi;
    CollegamentoGestore link(QStringLiteral("127.0.0.1"), messaggi, regionali, codePage, porta);
    link.impostaDestinatario(&comandi);
    // A workstation of this version: towards the console, an older manager that never announces
    // itself, it stays an older peer and sends only today's lines.
    link.impostaIdentita({QStringLiteral("PC01"), QStringLiteral("3.1.0"), nullptr});
    link.impostaIntervalloRiconnessione(200);
    link.apri();
    QVERIFY(QTest::qWaitFor([&] { return link.connesso(); }, attesa));
    QVERIFY(attendiUscita(QStringLiteral("postazione 1 (127.0.0.1:")));

    link.NotificaConnessione(true);
    QVERIFY(attendiUscita(QStringLiteral("): login")));
    m_manager.write("credito tutte 2.50\n");
    QVERIFY(QTest::qWaitFor([&] { return !comandi.crediti.isEmpty(); }, attesa));
    QCOMPARE(comandi.crediti, QList<double>{2.5});
    // "due" is not a number: the refusal is printed on the console, and the manager must still
    // take the "close" that follows.
    m_manager.write("credito 1 due\n");
    QVERIFY(attendiUscita(QStringLiteral("Importo non valido")));
    m_manager.write("close\n");
    QVERIFY(QTest::qWaitFor([&] { return comandi.chiusure == 1; }, attesa));
    link.NotificaConnessione(false);
    QVERIFY(attendiUscita(QStringLiteral("): logout")));
    QVERIFY(messaggi.voci.empty());
    QVERIFY(!link.stazionePresentata());
    QVERIFY2(!m_uscita.contains(QStringLiteral("non previsto")), qPrintable(m_uscita));

    // The manager ends by itself here, so the exit code is its own and not the result of the kill
    // in `cleanup`.
    m_manager.write("esci\n");
    QVERIFY(m_manager.waitForFinished(attesa));
    QCOMPARE(m_manager.exitCode(), 0);
}

// A peer that sends an endless line, an unknown type and control bytes: the console says so,
// keeps running and still reads the login that follows.
void TestZentorivalManager::ingressoMalformato() {
    const quint16 porta = portaLibera();
    QVERIFY(avvia(porta));
    QTcpSocket peer;
    peer.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), porta);
    QVERIFY(peer.waitForConnected(attesa));
    // 1 << 20 is 1,048,576 bytes with no line end; the end comes with the first "\r\n" of the next
    // write.
    peer.write(QByteArray(1 << 20, 'x'));
    peer.write(QByteArray("\r\nTipoMessaggio=9\r\n\x01\x02=\xff\r\nTipoMessaggio=1\r\n"));
    QVERIFY(attendiUscita(QStringLiteral("messaggio non previsto \"TipoMessaggio=9 | ")));
    QVERIFY(attendiUscita(QStringLiteral("): login")));
    QCOMPARE(m_manager.state(), QProcess::Running);
}

void TestZentorivalManager::opzioniNonValide() {
    // Started directly because `avvia` takes a quint16: 70000 exceeds 65535 and would wrap to
    // 4464, a valid port.
    m_manager.start(QStringLiteral(ZT_BIN_DIR "/zentorival-manager"),
                    {QStringLiteral("--porta"), QStringLiteral("70000")});
    QVERIFY(m_manager.waitForFinished(attesa));
    QCOMPARE(m_manager.exitCode(), 2);
}

QTEST_GUILESS_MAIN(TestZentorivalManager)
#include "test_zentorival_manager.moc"
