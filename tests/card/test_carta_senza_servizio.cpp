// The connector when the PC/SC service is absent: the client library is pointed at a socket
// where no daemon listens, so no daemon of the machine is touched.
#include "platform/pcsc/LettorePcsc.h"
#include "session/carta/EventiCarta.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

using namespace zt;

class TestCartaSenzaServizio : public QObject {
    Q_OBJECT
private slots:
    void nessunEventoENessunMessaggio();
};

void TestCartaSenzaServizio::nessunEventoENessunMessaggio() {
    LettorePcsc lettore;
    StatoFinestra stato;
    QObject finestra;
    int conferme = 0;
    preparaLettoreCarte(lettore);
    armaEventiCarta(
        lettore, stato, &finestra, [&] { ++conferme; }, [] {});
    QCOMPARE(lettore.lettori(), QStringList{});
    QCOMPARE(lettore.readerNum(), -1);
    QVERIFY(!lettore.avviaMonitoraggio());
    QVERIFY(!lettore.monitoraggioAttivo());
    QVERIFY(!lettore.connetti());
    const RispostaCarta r = lettore.trasmetti(QByteArray::fromHex("0020000003A5C3E1"));
    QVERIFY(!r.ok);
    QCOMPARE(r.dati, QByteArray());
    QCOMPARE(r.SW1, quint8{0});
    QCOMPARE(r.SW2, quint8{0});
    QVERIFY(stato.EventiCartaAttivi); // typed login goes on as usual
    lettore.rilascia();
}

QTEST_GUILESS_MAIN(TestCartaSenzaServizio)
#include "test_carta_senza_servizio.moc"
