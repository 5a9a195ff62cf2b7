#include "Banco.h"

#include "archive/Biglietti.h"
#include "archive/Connessione.h"
#include "session/TestiSessione.h"

#include <QSqlQuery>
#include <QTest>

using namespace zt;
using namespace zt::test;

namespace {
QString t(const char* testo) {
    return QString::fromUtf8(testo);
}
using Via = FakeMessaggi::Via;
} // namespace

// Prepaid tickets at the workstation: made as the desk makes them, logged in through the login
// window, with the validity driven by the fake clock.
class TestBigliettiLogin : public QObject {
    Q_OBJECT
private slots:
    void rifiuti_data();
    void rifiuti();
    void validitaDalPrimoAccessoERestoConservato();
    void sessioneChiusaAllaScadenza();

private:
    // One ticket worth `valore`, with the rights of a model customer; its login and password.
    BigliettoCreato biglietto(Banco& b, double valore, RegolaValidita regola, qint32 ore = 0,
                              const QDateTime& scadenza = {});
    QDateTime scadenzaInArchivio(Banco& b, const QString& login, QString* stato = nullptr);
};

BigliettoCreato TestBigliettiLogin::biglietto(Banco& b, double valore, RegolaValidita regola,
                                              qint32 ore, const QDateTime& scadenza) {
    const qint32 modello =
        b.aggiungiUtente(QStringLiteral("modello"), QStringLiteral("modello"), 0.0);
    b.esegui(QStringLiteral("UPDATE Utenti SET VisualizzaBarraIndirizzi = 1, DriveAbilitati = 4 "
                            "WHERE IDUtente = %1")
                 .arg(modello));
    RichiestaLotto r;
    r.quanti = 1;
    r.valore = valore;
    r.regola = regola;
    r.oreValidita = ore;
    r.scadenza = scadenza;
    r.idModello = modello;
    r.postazione = QStringLiteral("BANCO");
    b.archivio->apri();
    QSqlDatabase db = QSqlDatabase::database(b.archivio->nomeConnessione(), false);
    const LottoCreato lotto = creaLotto(db, r, b.clock.adesso());
    b.archivio->chiudi();
    return lotto.biglietti.front();
}

QDateTime TestBigliettiLogin::scadenzaInArchivio(Banco& b, const QString& login, QString* stato) {
    b.archivio->apri();
    QSqlDatabase db = QSqlDatabase::database(b.archivio->nomeConnessione(), false);
    const auto righe = elencoBiglietti(db, b.clock.adesso());
    b.archivio->chiudi();
    for (const RigaBiglietto& r : righe)
        if (r.Login == login) {
            if (stato)
                *stato = statoEffettivo(r, b.clock.adesso());
            return r.Scadenza;
        }
    return {};
}

// Refused with a text of its own, shown as the other refusals of a prepaid customer, and no
// session row is written.
void TestBigliettiLogin::rifiuti_data() {
    QTest::addColumn<int>("regola");
    QTest::addColumn<int>("minutiAllaScadenza"); // FinoAl: from creation; <0: no date rule
    QTest::addColumn<bool>("annulla");
    QTest::addColumn<qint64>("attesaSecondi");
    QTest::addColumn<QString>("testo");
    const int finoAl = int(RegolaValidita::FinoAl);
    const int nessuna = int(RegolaValidita::Nessuna);
    QTest::newRow("annullato") << nessuna << -1 << true << qint64(0) << t(testoBigliettoAnnullato);
    QTest::newRow("scaduto alla data")
        << finoAl << 60 << false << qint64(3600) << t(testoBigliettoScaduto);
    QTest::newRow("scaduto da un secondo")
        << finoAl << 60 << false << qint64(3601) << t(testoBigliettoScaduto);
    QTest::newRow("annullato e scaduto")
        << finoAl << 60 << true << qint64(7200) << t(testoBigliettoAnnullato);
}

void TestBigliettiLogin::rifiuti() {
    QFETCH(int, regola);
    QFETCH(int, minutiAllaScadenza);
    QFETCH(bool, annulla);
    QFETCH(qint64, attesaSecondi);
    QFETCH(QString, testo);

    Banco b;
    const BigliettoCreato c = biglietto(
        b, 2.0, RegolaValidita(regola), 0,
        minutiAllaScadenza < 0 ? QDateTime() : b.clock.adesso().addSecs(minutiAllaScadenza * 60));
    if (annulla) {
        b.archivio->apri();
        QSqlDatabase db = QSqlDatabase::database(b.archivio->nomeConnessione(), false);
        QVERIFY(annullaBiglietto(db, c.Login));
        b.archivio->chiudi();
    }
    b.clock.avanzaSecondi(attesaSecondi);
    const qint64 righePrima = b.righeSessioni();

    b.accedi(c.Login, c.Password);

    QCOMPARE(b.messaggi.testi(), QStringList{testo});
    QCOMPARE(b.messaggi.voci.front().via, Via::MessageBox);
    QVERIFY(!b.stato.UtenteConnesso);
    QCOMPARE(b.righeSessioni(), righePrima);
    QCOMPARE(b.saldo(c.IDUtente), 2.0);
    QVERIFY(!b.archivio->aperto());
}

// The first login starts the validity; what is left survives the logout and is used at the next
// login within the validity; past it the ticket is refused.
void TestBigliettiLogin::validitaDalPrimoAccessoERestoConservato() {
    Banco b; // CostoOrario 3,00
    const BigliettoCreato c = biglietto(b, 3.0, RegolaValidita::DopoPrimoAccesso, 2);
    QVERIFY(!scadenzaInArchivio(b, c.Login).isValid()); // not counting before the first login
    b.clock.avanzaSecondi(5 * 3600);                    // sold later: the clock has not run

    const QDateTime primo = b.clock.adesso();
    b.accedi(c.Login, c.Password);
    QVERIFY2(b.stato.UtenteConnesso, qPrintable(b.messaggi.testi().join(QLatin1Char('|'))));
    QString stato;
    QCOMPARE(scadenzaInArchivio(b, c.Login, &stato), primo.addSecs(2 * 3600));
    QCOMPARE(stato, statoBiglietto::inUso);
    b.avanza(20 * 60 * 1000); // 20 minutes: 1,00
    b.sessione->btLogoutClick();
    QVERIFY(!b.stato.UtenteConnesso);
    QCOMPARE(b.saldo(c.IDUtente), 2.0);

    b.clock.avanzaSecondi(3600); // an hour later, within the two hours
    b.accedi(c.Login, c.Password);
    QVERIFY(b.stato.UtenteConnesso);
    QCOMPARE(b.stato.SaldoCorrente, 2.0);
    // A later login does not move the expiry.
    QCOMPARE(scadenzaInArchivio(b, c.Login), primo.addSecs(2 * 3600));
    b.avanza(10 * 60 * 1000);
    b.sessione->btLogoutClick();
    QCOMPARE(b.saldo(c.IDUtente), 1.5);

    b.clock.imposta(primo.addSecs(2 * 3600));
    b.messaggi.svuota();
    const qint64 righePrima = b.righeSessioni();
    b.accedi(c.Login, c.Password);
    QCOMPARE(b.messaggi.testi(), QStringList{t(testoBigliettoScaduto)});
    QCOMPARE(b.righeSessioni(), righePrima);
    QCOMPARE(scadenzaInArchivio(b, c.Login, &stato), primo.addSecs(2 * 3600));
    QCOMPARE(stato, statoBiglietto::scaduto);
    QCOMPARE(b.saldo(c.IDUtente), 1.5); // what was left stays recorded
}

// A session running when the validity ends is closed at that tick, charged to that moment, with
// its own message; the row is closed as at any logout.
void TestBigliettiLogin::sessioneChiusaAllaScadenza() {
    Banco b;
    const BigliettoCreato c = biglietto(b, 10.0, RegolaValidita::DopoPrimoAccesso, 1);
    b.accedi(c.Login, c.Password);
    QVERIFY(b.stato.UtenteConnesso);
    const qint32 idSessione = b.stato.IDSessioneCorrente;
    b.avanza(59 * 60 * 1000);
    QVERIFY(b.stato.UtenteConnesso);
    b.avanza(61 * 1000);
    QVERIFY(!b.stato.UtenteConnesso);
    QCOMPARE(b.messaggi.testi(), QStringList{t(testi::bigliettoScadutoInSessione)});
    QVERIFY(!b.finestra.timerAggiorna && !b.finestra.timerAddebito);
    const auto riga = b.sessione_(idSessione);
    QVERIFY(riga && !riga->SessioneAperta);
    // One hour at 3,00 an hour (plus at most a tick of 900 ms).
    QVERIFY2(qAbs(b.saldo(c.IDUtente) - 7.0) < 0.001,
             qPrintable(QString::number(b.saldo(c.IDUtente))));
}

QTEST_GUILESS_MAIN(TestBigliettiLogin)
#include "test_biglietti_login.moc"
