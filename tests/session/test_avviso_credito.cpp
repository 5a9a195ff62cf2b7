#include "Banco.h"

#include "session/AvvisoCredito.h"

#include <QTest>

using namespace zt;
using namespace zt::test;

namespace {
constexpr qint64 minuto = 60'000;
const QString kTitolo = QStringLiteral("Credito in esaurimento");

QString testoMinuti(int n) {
    return QStringLiteral("Restano circa %1 minuti di connessione.").arg(n);
}

// The notices shown so far, as their texts.
QStringList avvisi(const FakeMessaggi& m) {
    QStringList out;
    for (const auto& v : m.voci)
        if (v.via == FakeMessaggi::Via::Avviso)
            out << v.testo;
    return out;
}
} // namespace

// The warning before prepaid credit runs out, driven by the session clock on a fake clock; the
// notice goes through the message seam, which returns at once.
class TestAvvisoCredito : public QObject {
    Q_OBJECT
private slots:
    void minutiRimasti_data() {
        QTest::addColumn<double>("residuo");
        QTest::addColumn<double>("costo");
        QTest::addColumn<int>("minuti"); // -1: no cost, no minutes
        QTest::newRow("5 minuti esatti") << 0.25 << 3.0 << 5;
        QTest::newRow("4 minuti e 48 s") << 0.24 << 3.0 << 4;
        QTest::newRow("meno di un minuto") << 0.02 << 3.0 << 1;
        QTest::newRow("credito finito") << -0.30 << 3.0 << 1;
        QTest::newRow("tempo gratuito") << 1.0 << 0.0 << -1;
    }
    void minutiRimasti() {
        QFETCH(double, residuo);
        QFETCH(double, costo);
        QFETCH(int, minuti);
        QCOMPARE(AvvisoCredito::minutiRimasti(residuo, costo).value_or(-1), minuti);
    }

    // 1,00 prepaid at 3,00 an hour: 20 minutes of connection.
    void unaVoltaPerSessione_data() {
        QTest::addColumn<int>("soglia");
        QTest::addColumn<bool>("prepagato");
        QTest::addColumn<bool>("gratis");
        QTest::addColumn<qint64>("primaDi");     // time before which nothing shows
        QTest::addColumn<QStringList>("attesi"); // notices by minute 19
        QTest::newRow("5 minuti predefiniti")
            << 5 << true << false << 15 * minuto - 900 << QStringList{testoMinuti(5)};
        QTest::newRow("10 minuti")
            << 10 << true << false << 10 * minuto - 900
            << QStringList{testoMinuti(9)}; // first tick at 9 min 59.7 s left
        QTest::newRow("spento con 0") << 0 << true << false << 19 * minuto << QStringList{};
        QTest::newRow("spento con negativo") << -3 << true << false << 19 * minuto << QStringList{};
        QTest::newRow("non prepagato") << 5 << false << false << 19 * minuto << QStringList{};
        QTest::newRow("navigazione gratis") << 5 << true << true << 19 * minuto << QStringList{};
    }
    void unaVoltaPerSessione() {
        QFETCH(int, soglia);
        QFETCH(bool, prepagato);
        QFETCH(bool, gratis);
        QFETCH(qint64, primaDi);
        QFETCH(QStringList, attesi);
        Banco b;
        b.config->MinutiAvvisoCredito = soglia;
        b.config->NavigazioneGratis = gratis;
        b.aggiungiUtente(QStringLiteral("mario"), QStringLiteral("pw"), 1.00, prepagato);
        b.accedi(QStringLiteral("mario"), QStringLiteral("pw"));
        QVERIFY(b.stato.UtenteConnesso);
        b.avanza(primaDi);
        QCOMPARE(avvisi(b.messaggi), QStringList{});
        b.avanza(19 * minuto - primaDi);
        QCOMPARE(avvisi(b.messaggi), attesi);
        if (attesi.isEmpty())
            return;
        const FakeMessaggi::Voce& v = b.messaggi.voci.front();
        QCOMPARE(v.titolo, kTitolo);
        QCOMPARE(v.pulsanti, unsigned(mbOK));
        QCOMPARE(v.secondi, 15);
        // Neither the clock nor the debits waited for it.
        QVERIFY(b.finestra.orologio.startsWith(QStringLiteral("00:18:59"))); // the last tick
        QCOMPARE(b.addebitiPeriodici, qsizetype(19 * 2));
        // Logout closes it; nothing else was said.
        QVERIFY(b.messaggi.avvisoAperto);
        b.sessione->btLogoutClick();
        QVERIFY(!b.messaggi.avvisoAperto);
        QCOMPARE(b.messaggi.voci.size(), size_t(1));
    }

    void giaSottoLaSogliaAlLogin() {
        Banco b;
        b.aggiungiUtente(QStringLiteral("anna"), QStringLiteral("pw"), 0.11, true);
        b.accedi(QStringLiteral("anna"), QStringLiteral("pw"));
        b.avanza(900);
        QCOMPARE(avvisi(b.messaggi), QStringList{testoMinuti(2)});
        // A new session of the same customer warns again.
        b.sessione->btLogoutClick();
        b.accedi(QStringLiteral("anna"), QStringLiteral("pw"));
        QVERIFY(b.stato.UtenteConnesso);
        b.avanza(900);
        QCOMPARE(avvisi(b.messaggi), QStringList({testoMinuti(2), testoMinuti(2)}));
    }

    // Credit from the manager arms the warning again only when it lifts the time left above
    // the threshold.
    void creditoDelGestore() {
        Banco b;
        b.aggiungiUtente(QStringLiteral("mario"), QStringLiteral("pw"), 1.00, true);
        b.accedi(QStringLiteral("mario"), QStringLiteral("pw"));
        b.avanza(16 * minuto); // warned at 15: 4 minutes left
        QCOMPARE(avvisi(b.messaggi), QStringList{testoMinuti(5)});
        b.sessione->aggiungiCredito(0.03); // 4 min 36 s: still within 5
        b.avanza(minuto);
        QCOMPARE(avvisi(b.messaggi).size(), 1);
        b.sessione->aggiungiCredito(1.00); // 23 min 36 s left
        b.avanza(18 * minuto);
        QCOMPARE(avvisi(b.messaggi).size(), 1);
        b.avanza(minuto); // 4 min 36 s left
        QCOMPARE(avvisi(b.messaggi), QStringList({testoMinuti(5), testoMinuti(4)}));
    }
};

QTEST_GUILESS_MAIN(TestAvvisoCredito)
#include "test_avviso_credito.moc"
