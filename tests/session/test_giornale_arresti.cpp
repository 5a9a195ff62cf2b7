#include "Banco.h"
#include "archive/TurnoArchivio.h"
#include "session/TestiSessione.h"

#include <QTest>

using namespace zt;
using namespace zt::test;

namespace {
constexpr qint64 minuto = 60'000;
} // namespace

// A settlement left in the journal is applied exactly once, wherever the program stops while
// applying it: the stop is real (a child process ends on the spot, its open transaction is
// abandoned as after a power cut) and the next start applies the journal again.
class TestGiornaleArresti : public QObject {
    Q_OBJECT
private slots:
    void arrestoAOgniPasso_data();
    void arrestoAOgniPasso();
    void addebitoPeriodicoInterrottoAOgniPasso_data();
    void addebitoPeriodicoInterrottoAOgniPasso();
    void uscitaOltreLAttesaMassimaNelGiornale();
};

void TestGiornaleArresti::arrestoAOgniPasso_data() {
    QTest::addColumn<bool>("dalGestore");
    QTest::addColumn<QByteArray>("passo");
    for (const char* passo :
         {"transazione", "registrazione", "sessione", "addebito", "conferma", "riscrittura"}) {
        QTest::addRow("uscita, arresto dopo %s", passo) << false << QByteArray(passo);
        QTest::addRow("chiusura dal gestore, arresto dopo %s", passo) << true << QByteArray(passo);
    }
}

void TestGiornaleArresti::arrestoAOgniPasso() {
    QFETCH(bool, dalGestore);
    QFETCH(QByteArray, passo);
    Banco b;
    const qint32 id = b.aggiungiUtente(QStringLiteral("mario"), QStringLiteral("pw"), 10.0);
    b.accedi(QStringLiteral("mario"), QStringLiteral("pw"));
    const qint32 idSessione = b.clientConfig->IDSessioneCorrente;
    b.avanza(10 * minuto);
    b.archivioRaggiungibile(false);
    b.avanza(50 * minuto);
    if (dalGestore)
        b.sessione->ChiudiSessione();
    else
        b.sessione->btLogoutClick();
    b.archivioRaggiungibile(true);
    QCOMPARE(b.sessione->giornale().voci().size(), 1);
    QCOMPARE(b.saldo(id), 9.5); // the first ten minutes only

    QVERIFY(b.applicaGiornaleFermandosiDopo(passo.constData()));

    // The next start.
    b.sessione->applicaGiornale();
    QVERIFY(b.sessione->giornale().vuoto());
    QCOMPARE(b.saldo(id), 7.0); // one hour at 3,00, once
    QCOMPARE(b.sessione_(idSessione)->SessioneAperta, dalGestore);
    b.sessione->applicaGiornale();
    QCOMPARE(b.saldo(id), 7.0);
}

// The client dies in the middle of a periodic debit, at each of its steps (the stop is real, as
// above); the next client settles the session from the record it left. Every slice of the
// session is charged once: the row is closed no earlier than the time already charged, and the
// charge is exactly the session's length at 3,00 an hour.
void TestGiornaleArresti::addebitoPeriodicoInterrottoAOgniPasso_data() {
    QTest::addColumn<QByteArray>("passo");
    QTest::addColumn<bool>("addebitato"); // the debit's transaction was committed
    QTest::newRow("dopo l'addebito, prima del segno") << QByteArray("addebito") << false;
    QTest::newRow("dopo il segno, prima della conferma") << QByteArray("segno") << false;
    QTest::newRow("dopo la conferma, prima della registrazione") << QByteArray("conferma") << true;
    QTest::newRow("dopo la registrazione") << QByteArray("registrazione") << true;
}

void TestGiornaleArresti::addebitoPeriodicoInterrottoAOgniPasso() {
    QFETCH(QByteArray, passo);
    QFETCH(bool, addebitato);
    Banco b;
    const qint32 id = b.aggiungiUtente(QStringLiteral("mario"), QStringLiteral("pw"), 10.0);
    b.accedi(QStringLiteral("mario"), QStringLiteral("pw"));
    const qint32 idSessione = b.clientConfig->IDSessioneCorrente;
    const QDateTime inizio = b.clock.adesso();
    b.avanza(10 * minuto + 20'000);
    const QDateTime momentoAddebito = b.clock.adesso().addMSecs(10'000);

    QVERIFY(b.addebitoFermandosiDopo(passo.constData()));
    QCOMPARE(b.saldo(id), addebitato ? 9.475 : 9.5);

    b.clock.avanzaMs(5 * minuto);
    b.riavviaClient();
    b.sessione->applicaGiornale();
    QVERIFY(b.sessione->giornale().vuoto());
    const auto riga = b.sessione_(idSessione);
    QVERIFY(riga && !riga->SessioneAperta);
    if (addebitato)
        QCOMPARE(riga->Fine, momentoAddebito);
    QVERIFY2(riga->Fine <= momentoAddebito, qPrintable(riga->Fine.toString(Qt::ISODateWithMs)));
    const double atteso = static_cast<double>(inizio.msecsTo(riga->Fine)) / 3'600'000.0 * 3.0;
    QVERIFY2(qAbs(10.0 - b.saldo(id) - atteso) < 0.001,
             qPrintable(QStringLiteral("addebitati %1, attesi %2")
                            .arg(10.0 - b.saldo(id), 0, 'f', 6)
                            .arg(atteso, 0, 'f', 6)));

    // Another start settles nothing more.
    const double saldo = b.saldo(id);
    b.riavviaClient();
    b.sessione->applicaGiornale();
    QCOMPARE(b.saldo(id), saldo);
}

// Another workstation stuck inside the archive keeps it past the longest wait: the logout fails
// with the message a busy archive always gave, and its settlement waits in the journal until the
// archive is free again, then is charged once.
void TestGiornaleArresti::uscitaOltreLAttesaMassimaNelGiornale() {
    Banco b;
    const qint32 id = b.aggiungiUtente(QStringLiteral("mario"), QStringLiteral("pw"), 10.0);
    b.accedi(QStringLiteral("mario"), QStringLiteral("pw"));
    b.avanza(10 * minuto);
    b.archivio->impostaAttesaMassima(std::chrono::milliseconds(1500));
    const size_t messaggiPrima = b.messaggi.voci.size();
    {
        // Queued as another workstation would be: not through prendi(), whose turn this
        // thread's own connections would share.
        const auto scadenza = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        TurnoArchivio bloccato(b.fileArchivio);
        QVERIFY(bloccato.mettitiInCoda(scadenza));
        bloccato.aspetta(scadenza);
        b.clock.avanzaMs(50 * minuto);
        b.sessione->btLogoutClick();
    }
    QCOMPARE(b.messaggi.voci.size(), messaggiPrima + 1);
    const FakeMessaggi::Voce& errore = b.messaggi.voci.back();
    QCOMPARE(errore.via, FakeMessaggi::Via::Errore);
    QVERIFY2(errore.testo.startsWith(QString::fromUtf8(testi::addebitoInSospeso)) &&
                 errore.testo.contains(QLatin1String("database is locked")),
             qPrintable(errore.testo));
    QCOMPARE(b.sessione->giornale().voci().size(), 1);
    QCOMPARE(b.saldo(id), 9.5); // the first ten minutes only

    b.sessione->applicaGiornale();
    QVERIFY(b.sessione->giornale().vuoto());
    QCOMPARE(b.saldo(id), 7.0); // one hour at 3,00, once
    b.sessione->applicaGiornale();
    QCOMPARE(b.saldo(id), 7.0);
}

QTEST_GUILESS_MAIN(TestGiornaleArresti)
#include "test_giornale_arresti.moc"
