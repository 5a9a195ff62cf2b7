// Switching a workstation off, restarting it and waking it: logind's D-Bus calls against a
// stand-in for logind (logind_finto) on a private bus of its own, and the Wake-on-LAN packet as
// a loopback socket receives it.
#include "platform/network/RisveglioUdp.h"
#include "platform/power/AlimentazioneLogind.h"
#include "support/BusPrivato.h"
#include "support/ProcessoLegato.h"

#include <QDBusConnection>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTest>
#include <QUdpSocket>
#include <csignal>

using namespace zt;

namespace {

// Upper limit in milliseconds for each wait; the waits end as soon as their condition holds.
constexpr int attesa = 20000;

// Everything the process wrote until `testo` is among it.
bool attendiUscita(QProcess& p, QByteArray& uscita, const QByteArray& testo) {
    // qWaitFor keeps the event loop running, so the process output can arrive. Pieces are added to
    // `uscita`, which the caller keeps between calls: "pron" followed by "to\n" still matches
    // "pronto\n".
    return QTest::qWaitFor(
        [&] {
            uscita += p.readAllStandardOutput();
            return uscita.contains(testo);
        },
        attesa);
}

} // namespace

class TestAlimentazione : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void logind_data();
    void logind();
    void busNonRaggiungibile();
    void risveglio_data();
    void risveglio();

private:
    test::BusPrivato m_bus;
    QString m_indirizzo;
};

void TestAlimentazione::initTestCase() {
    // Runs before the other slots; a failure here makes Qt Test skip all of them.
    m_indirizzo = m_bus.avvia();
    QVERIFY2(!m_indirizzo.isEmpty(), "dbus-daemon non avviato (pacchetto dbus-daemon)");
}

void TestAlimentazione::logind_data() {
    QTest::addColumn<bool>("riavvio");
    QTest::addColumn<bool>("rifiuta");
    QTest::addColumn<QByteArray>("chiamata");
    QTest::newRow("spegni") << false << false << QByteArray("PowerOff false\n");
    QTest::newRow("riavvia") << true << false << QByteArray("Reboot false\n");
    QTest::newRow("spegni rifiutato da polkit") << false << true << QByteArray("PowerOff false\n");
}

// The call reaches logind's name, object and interface, never interactive; a refusal comes back
// as an Italian text with the system's reason.
void TestAlimentazione::logind() {
    QFETCH(bool, riavvio);
    QFETCH(bool, rifiuta);
    QFETCH(QByteArray, chiamata);
    QProcess logind;
    test::legaAlTest(logind, SIGTERM);
    QStringList argomenti{m_indirizzo};
    if (rifiuta)
        argomenti << QStringLiteral("rifiuta");
    logind.start(QStringLiteral(ZT_LOGIND_FINTO), argomenti);
    QByteArray uscita;
    QVERIFY(attendiUscita(logind, uscita, "pronto\n"));

    // connectToBus hands back the existing connection when a name is already in use, so the row's
    // tag gives each row its own.
    const QString nome = QStringLiteral("prova-%1").arg(QTest::currentDataTag());
    {
        // The inner block destroys this object, and the connection passed to it, before
        // disconnectFromBus; a connection really closes once no QDBusConnection refers to it.
        AlimentazioneLogind alimentazione(QDBusConnection::connectToBus(m_indirizzo, nome));
        const QString esito = riavvio ? alimentazione.riavvia() : alimentazione.spegni();
        if (rifiuta)
            QCOMPARE(esito, QStringLiteral("Il sistema ha rifiutato la richiesta: Interactive "
                                           "authentication required."));
        else
            QCOMPARE(esito, QString());
    }
    QDBusConnection::disconnectFromBus(nome);
    // Output and D-Bus reply travel by separate channels, so the reply may be here before the
    // printed line.
    QVERIFY(attendiUscita(logind, uscita, chiamata));
    // Comparing the whole output also catches a repeated or additional call: the first row must
    // give exactly "pronto\nPowerOff false\n".
    QCOMPARE(uscita, QByteArray("pronto\n") + chiamata);
    logind.terminate();
    QVERIFY(logind.waitForFinished(attesa));
}

void TestAlimentazione::busNonRaggiungibile() {
    const QString nome = QStringLiteral("assente");
    {
        // The socket path does not exist, so the object receives a connection that was never
        // established and must report that instead of a refusal.
        AlimentazioneLogind alimentazione(
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonesiste/bus"), nome));
        QCOMPARE(alimentazione.spegni(), QStringLiteral("Il bus di sistema non è raggiungibile."));
    }
    QDBusConnection::disconnectFromBus(nome);
}

void TestAlimentazione::risveglio_data() {
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QByteArray>("byte"); // the card's six bytes; empty when refused
    // Mixed case is deliberate: "AB:cd:0F" must give the bytes ab, cd and 0f. The next row covers
    // dashes as separators.
    QTest::newRow("due punti") << QStringLiteral("52:54:00:AB:cd:0F")
                               << QByteArray::fromHex("525400abcd0f");
    QTest::newRow("trattini") << QStringLiteral("52-54-00-12-34-56")
                              << QByteArray::fromHex("525400123456");
    QTest::newRow("vuoto") << QString() << QByteArray();
    QTest::newRow("tutto zero") << QStringLiteral("00:00:00:00:00:00") << QByteArray();
    QTest::newRow("troppo corto") << QStringLiteral("52:54:00:12:34") << QByteArray();
    QTest::newRow("non esadecimale") << QStringLiteral("52:54:00:12:34:ZZ") << QByteArray();
}

// The magic packet on a loopback socket: six 0xFF, then the card's address sixteen times.
void TestAlimentazione::risveglio() {
    QFETCH(QString, mac);
    QFETCH(QByteArray, byte);
    QUdpSocket ricevente;
    // Port 0 lets the system pick a free port, which is then handed to the sender, so parallel
    // runs do not collide.
    QVERIFY(ricevente.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    RisveglioUdp risveglio(QHostAddress(QStringLiteral("127.0.0.1")), ricevente.localPort());
    const QString esito = risveglio.sveglia(mac);
    if (byte.isEmpty()) {
        QCOMPARE(esito,
                 QStringLiteral("L'indirizzo della scheda di rete \"%1\" non è valido.").arg(mac));
        // Absence cannot be awaited as an event, so a packet sent by mistake gets 100 ms to arrive
        // before the check.
        QTest::qWait(100);
        QVERIFY(!ricevente.hasPendingDatagrams());
        return;
    }
    QCOMPARE(esito, QString());
    QTRY_VERIFY_WITH_TIMEOUT(ricevente.hasPendingDatagrams(), attesa);
    // 6 bytes of 0xFF plus 16 * 6 address bytes make 102; checking the size guards the expected
    // value itself against a malformed row.
    QByteArray atteso(6, '\xff');
    for (int i = 0; i < 16; ++i)
        atteso += byte;
    QCOMPARE(atteso.size(), 102);
    QCOMPARE(ricevente.receiveDatagram().data(), atteso);
}

// Starts a QCoreApplication, which gives sockets, processes and D-Bus their event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestAlimentazione)
#include "test_alimentazione.moc"
