#include "Banco.h"

#include <QFileInfo>
#include <QTest>
#include <sys/wait.h>
#include <unistd.h>

using namespace zt;
using namespace zt::test;

namespace {
constexpr qint64 minuto = 60'000;
constexpr int uscitaArresto = 42;
} // namespace

// A settlement left in the journal is applied exactly once, wherever the program stops while
// applying it: the stop is real (a child process ends on the spot, its open transaction is
// abandoned as after a power cut) and the next start applies the journal again.
class TestGiornaleArresti : public QObject {
    Q_OBJECT
private slots:
    void arrestoAOgniPasso_data();
    void arrestoAOgniPasso();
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

    const QString cartella = QFileInfo(b.sessione->giornale().percorsoFile()).path();
    const pid_t figlio = fork();
    QVERIFY(figlio >= 0);
    if (figlio == 0) {
        // The program, stopped dead at the chosen step.
        GiornaleChiusure giornale(cartella);
        giornale.osservaPassi([&](const char* p) {
            if (passo == p)
                _exit(uscitaArresto);
        });
        Archivio archivio(b.fileArchivio);
        try {
            archivio.apri();
            giornale.applica(archivio);
        } catch (...) {
        }
        _exit(1);
    }
    int stato = 0;
    QCOMPARE(waitpid(figlio, &stato, 0), figlio);
    QVERIFY(WIFEXITED(stato));
    QCOMPARE(WEXITSTATUS(stato), uscitaArresto);

    // The next start.
    b.sessione->applicaGiornale();
    QVERIFY(b.sessione->giornale().vuoto());
    QCOMPARE(b.saldo(id), 7.0); // one hour at 3,00, once
    QCOMPARE(b.sessione_(idSessione)->SessioneAperta, dalGestore);
    b.sessione->applicaGiornale();
    QCOMPARE(b.saldo(id), 7.0);
}

QTEST_GUILESS_MAIN(TestGiornaleArresti)
#include "test_giornale_arresti.moc"
