/*
 * Plays whole customer sessions against a test bench with a fake clock, settings, windows and
 * messages, and checks what each session costs and how it ends. A typical case sets the rates,
 * adds a user, logs in, lets simulated time pass so that the timers fire, ends the session, then
 * reads the balance and the session row back from the archive. Time already charged is tracked by
 * UltimoAddebito, so periodic debits, the final settlement, the journal of pending closures and
 * the record left by a dead client must together charge each moment once. Rates and start time
 * have to be set before the login. The bench charges 3,00 an hour unless a case sets another rate.
 */
#include "Banco.h"

#include "session/TestiSessione.h"
#include "support/Supporto.h"

#include <QDir>

#include <QFile>
#include <QTest>

using namespace zt;
using namespace zt::test;

namespace {
// Message texts are plain char constants in UTF-8; decoding them explicitly keeps accented letters
// intact when they are compared with the QString shown to the customer.
QString t(const char* testo) {
    return QString::fromUtf8(testo);
}
// In milliseconds, and qint64 on purpose: products such as 10 * minuto then have the exact type
// that the qint64 test columns require.
constexpr qint64 minuto = 60'000;
} // namespace

// Qt Test runs the private slots in the order declared and calls each one again for every row of
// its _data slot. Each session test builds a new Banco, so no balance, journal or clock carries
// over from one row to the next.
class TestSessioneAddebito : public QObject {
    Q_OBJECT
private slots:
    void totaleDellaSessione_data();
    void totaleDellaSessione();
    void testoOrologio_data();
    void testoOrologio();
    void FormattaImporto_data();
    void FormattaImporto();
    void creditoEsaurito_data();
    void creditoEsaurito();
    void creditoAggiuntoDalGestore();
    void inattivita_data();
    void inattivita();
    void esauritoEInattivoInUnSoloTick();
    void uscitaEChiusuraSenzaUtente();
    void messaggiDopoLUscitaNellaLinguaDelCliente_data();
    void messaggiDopoLUscitaNellaLinguaDelCliente();
    void utenteCancellatoDuranteLaSessione();
    void addebitoFallitoRecuperatoDopo();
    void rigaSessioneMancanteAlLogout();
    void giornaleConArchivioIrraggiungibile_data();
    void giornaleConArchivioIrraggiungibile();
    void giornaleIlleggibileMessoDaParte();
    void clientInterrottoSaldatoAlRiavvio_data();
    void clientInterrottoSaldatoAlRiavvio();
};

// Every moment charged once: fee + duration x rate, whatever mix of periodic debits and the
// final slice, across midnight too.
void TestSessioneAddebito::totaleDellaSessione_data() {
    QTest::addColumn<QDateTime>("inizio");
    QTest::addColumn<qint64>("durata");
    QTest::addColumn<double>("costoOrario");
    QTest::addColumn<double>("addebitoConnessione");
    QTest::addColumn<bool>("gratis");
    QTest::addColumn<double>("totale");
    QTest::addColumn<int>("addebitiPeriodici");
    // Extra delay of each periodic debit, in milliseconds. Qt Test checks the type of each
    // streamed value against its column, which is why the rows write qint64(0) and not a bare 0.
    QTest::addColumn<qint64>("ritardoTimer");

    const QDateTime mattina(QDate(2026, 12, 15), QTime(10, 0, 0));
    // Debits fall every 30 seconds: 600 s give 20 of them at 0,025 each, 0,50 in all.
    QTest::newRow("10 minuti a 3,00")
        << mattina << 10 * minuto << 3.0 << 0.0 << false << 0.50 << 20 << qint64(0);
    QTest::newRow("un'ora a 3,00 con 0,50")
        << mattina << 60 * minuto << 3.0 << 0.50 << false << 3.50 << 120 << qint64(0);
    // 37 min 13 s are 2233 s, which hold 74 debits of 30 s. The remaining 13 s are charged only by
    // the logout, so this row fails if the final slice is lost.
    QTest::newRow("37 min 13 s a 2,40 con 0,25")
        << mattina << 37 * minuto + 13'000 << 2.40 << 0.25 << false
        << 0.25 + (37.0 * 60 + 13) / 3600.0 * 2.40 << 74 << qint64(0);
    // One debit falls exactly at midnight and one 30 s later. A duration worked out from the time
    // of day alone would go wrong here, as the second half lies on the next date.
    QTest::newRow("a cavallo della mezzanotte")
        << QDateTime(QDate(2026, 12, 15), QTime(23, 59, 30)) << 1 * minuto << 3.0 << 0.0 << false
        << 0.05 << 2 << qint64(0);
    // No periodic debit runs in this mode, yet the total is still 0,50: the whole ten minutes are
    // charged in one slice at logout.
    QTest::newRow("navigazione gratis")
        << mattina << 10 * minuto << 3.0 << 0.0 << true << 0.50 << 0 << qint64(0);
    // A real timer fires late by a fraction of a second each time: every slice is charged to
    // the millisecond, never rounded to whole seconds.
    QTest::newRow("10 minuti a 3,00, timer in ritardo di 437 ms")
        << mattina << 10 * minuto << 3.0 << 0.0 << false << 0.50 << 19 << qint64(437);
    // The interval becomes 30,999 s, so 3600 s hold 116 debits and not 120. Dropping the 999 ms
    // each time would lose almost 116 s, about 0,19 at this rate, far more than the tolerance
    // allows.
    QTest::newRow("un'ora a 6,00, timer in ritardo di 999 ms")
        << mattina << 60 * minuto << 6.0 << 0.0 << false << 6.00 << 116 << qint64(999);
}

void TestSessioneAddebito::totaleDellaSessione() {
    QFETCH(QDateTime, inizio);
    QFETCH(qint64, durata);
    QFETCH(double, costoOrario);
    QFETCH(double, addebitoConnessione);
    QFETCH(bool, gratis);
    QFETCH(double, totale);
    QFETCH(int, addebitiPeriodici);
    QFETCH(qint64, ritardoTimer);

    Banco b;
    b.ritardoTimerAddebito = ritardoTimer;
    // The clock must be set before the login, because the session's start is taken from it and the
    // expected end is computed from the same value.
    b.clock.imposta(inizio);
    b.config->CostoOrario = costoOrario;
    b.config->AddebitoAllaConnessione = addebitoConnessione;
    b.config->NavigazioneGratis = gratis;
    const qint32 id = b.aggiungiUtente(QStringLiteral("mario"), QStringLiteral("pw"), 10.0);
    b.accedi(QStringLiteral("mario"), QStringLiteral("pw"));
    QVERIFY(b.stato.UtenteConnesso);
    b.avanza(durata);
    b.sessione->btLogoutClick();

    QVERIFY(!b.stato.UtenteConnesso);
    // The count is checked apart from the total: a session charged entirely at logout would reach
    // the same total and hide periodic debits that never ran.
    QCOMPARE(b.addebitiPeriodici, addebitiPeriodici);
    // Each write rounds to 4 decimals: at most half a ten-thousandth per write.
    QVERIFY2(qAbs(10.0 - b.saldo(id) - totale) <= 0.00005 * (addebitiPeriodici + 2),
             qPrintable(QString::number(10.0 - b.saldo(id), 'f', 6)));
    const auto riga = b.sessione_(b.clientConfig->IDSessioneCorrente);
    QVERIFY(riga && !riga->SessioneAperta);
    // The durations in the table are whole seconds, so the remainder is 0 and the row must end
    // exactly at start plus duration.
    QCOMPARE(riga->Fine, inizio.addMSecs(durata - durata % 1000));
    QCOMPARE(riga->Log, b.stato.SessionLog);
    // The customer here is post-paid, so an ordinary session gives neither a credit warning nor a
    // message at the end.
    QVERIFY(b.messaggi.voci.empty());
}

void TestSessioneAddebito::testoOrologio_data() {
    QTest::addColumn<bool>("prepagato");
    QTest::addColumn<bool>("gratis");
    QTest::addColumn<QChar>("decimale");
    QTest::addColumn<QString>("atteso");
    QTest::newRow("un'ora con addebito, virgola")
        << false << false << QChar(',') << "01:00:00 € 3,50";
    QTest::newRow("un'ora con addebito, punto")
        << false << false << QChar('.') << "01:00:00 € 3.50";
    // The figure in brackets is the credit left after the fee and one hour: 1100,00 - 0,50 - 3,00
    // = 1.096,50. It appears for prepaid customers only.
    QTest::newRow("prepagato, credito residuo")
        << true << false << QChar(',') << "01:00:00 € 3,50 (€ 1.096,50)";
    // Free navigation shows the time alone, even for a prepaid customer, whose amount and
    // remaining credit are both hidden. The leading space is part of the expected text.
    QTest::newRow("navigazione gratis") << true << true << QChar(',') << " Tempo : 01:00:00";
}

void TestSessioneAddebito::testoOrologio() {
    QFETCH(bool, prepagato);
    QFETCH(bool, gratis);
    QFETCH(QChar, decimale);
    QFETCH(QString, atteso);
    Banco b;
    b.regionali.decimale = decimale;
    // The two separators are swapped together, so the decimal and the thousands sign never
    // coincide.
    b.regionali.migliaia = decimale == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    b.config->AddebitoAllaConnessione = 0.50;
    b.config->NavigazioneGratis = gratis;
    b.aggiungiUtente(QStringLiteral("mario"), QStringLiteral("pw"), 1100.0, prepagato);
    b.accedi(QStringLiteral("mario"), QStringLiteral("pw"));
    b.avanza(60 * minuto);
    QCOMPARE(b.finestra.orologio, atteso);
}

void TestSessioneAddebito::FormattaImporto_data() {
    QTest::addColumn<double>("importo");
    QTest::addColumn<QString>("atteso");
    QTest::newRow("zero") << 0.0 << "0,00";
    // The double nearest to 1.005 lies slightly below it, so rounding its exact binary value to
    // two decimals would give 1,00. The formatter has to round as a person reading 1,005 would.
    QTest::newRow("mezzo centesimo in su") << 1.005 << "1,01";
    QTest::newRow("migliaia") << 1234567.891 << "1.234.567,89";
    // The carry runs through the decimals into the whole part and adds a digit, so the thousands
    // sign must be placed after rounding.
    QTest::newRow("riporto") << 999.995 << "1.000,00";
    QTest::newRow("negativo") << -2.5 << "-2,50";
    // The sign has to be decided on the rounded amount, otherwise this would read -0,00.
    QTest::newRow("negativo che arrotonda a zero") << -0.001 << "0,00";
    QTest::newRow("piccolo") << 0.07 << "0,07";
}

void TestSessioneAddebito::FormattaImporto() {
    QFETCH(double, importo);
    QFETCH(QString, atteso);
    FakeRegionalSettings r;
    QCOMPARE(SessioneLogin::FormattaImporto(importo, r), atteso);
}

// Prepaid 1,00 at 3,00 an hour: the credit runs out just after 20 minutes.
void TestSessioneAddebito::creditoEsaurito_data() {
    QTest::addColumn<bool>("disconnetti");
    QTest::addColumn<bool>("prepagato");
    QTest::newRow("disconnessione a credito esaurito") << true << true;
    QTest::newRow("senza disconnessione") << false << true;
    // The setting concerns prepaid customers only: a post-paid debt is never wiped.
    QTest::newRow("non prepagato, con disconnessione") << true << false;
}

void TestSessioneAddebito::creditoEsaurito() {
    QFETCH(bool, disconnetti);
    QFETCH(bool, prepagato);
    Banco b;
    b.config->DisconnessioneCreditoEsaurito = disconnetti;
    const qint32 id =
        b.aggiungiUtente(QStringLiteral("mario"), QStringLiteral("pw"), 1.00, prepagato);
    b.accedi(QStringLiteral("mario"), QStringLiteral("pw"));
    b.avanza(20 * minuto);
    QVERIFY(b.stato.UtenteConnesso); // exactly 20 minutes: not below zero yet
    // The next periodic debit is due only 30 s after the twentieth minute, so a session that ends
    // within these 900 ms was stopped without waiting for it.
    b.avanza(900);
    QCOMPARE(b.stato.UtenteConnesso, !(disconnetti && prepagato));
    if (!prepagato) {
        QVERIFY(!b.finestra.orologio.contains(QStringLiteral("(€")));
        b.avanza(10 * minuto);
        b.sessione->btLogoutClick();
        QVERIFY(b.messaggi.voci.empty());
        // 30 minutes and 0,9 s cost 1,50075, so the balance ends near -0,50. A debt wiped to zero,
        // as for prepaid credit, would fail here.
        QVERIFY(b.saldo(id) < -0.49);
        return;
    }
    if (disconnetti) {
        // The warning came 5 minutes before (the default of "MinutiAvvisoCredito").
        QCOMPARE(b.messaggi.testi(),
                 QStringList({QStringLiteral("Restano circa 5 minuti di connessione."),
                              t(testi::creditoEsaurito)}));
        // The time used costs 1,00075, slightly more than the credit; the excess is dropped and
        // the balance stops at exactly zero.
        QCOMPARE(b.saldo(id), 0.0);
        // The logout must be notified before the window comes to the front with the reason.
        // indexOf gives -1 for a missing entry, so the two checks also prove that both events took
        // place.
        const qsizetype uscita = b.registro.voci.indexOf(QStringLiteral("NotificaConnessione(2)"));
        QVERIFY(uscita >= 0 &&
                uscita < b.registro.voci.indexOf(QStringLiteral("portaInPrimoPiano")));
        return;
    }
    // The credit is already about -0,00075 here, but it rounds to zero and is shown without a
    // minus sign.
    QVERIFY(b.finestra.orologio.endsWith(QStringLiteral("(€ 0,00)")));
    b.avanza(10 * minuto);
    QVERIFY(b.finestra.orologio.endsWith(QStringLiteral("(€ -0,50)")));
    b.sessione->btLogoutClick();
    // The warning is given once: neither passing zero nor a further ten minutes in debt repeats it
    // or adds another message.
    QCOMPARE(b.messaggi.testi(),
             QStringList{QStringLiteral("Restano circa 5 minuti di connessione.")});
    QVERIFY(b.saldo(id) < -0.49);
}

void TestSessioneAddebito::creditoAggiuntoDalGestore() {
    Banco b;
    b.aggiungiUtente(QStringLiteral("mario"), QStringLiteral("pw"), 1.00, true);
    b.accedi(QStringLiteral("mario"), QStringLiteral("pw"));
    b.avanza(10 * minuto);
    // Half of the 1,00 is spent after ten minutes, so 0,50 + 2,50 leaves 3,00. The next 900 ms
    // cost less than a tenth of a cent and do not change the displayed figure.
    b.sessione->aggiungiCredito(2.50);
    b.avanza(900);
    QVERIFY(b.finestra.orologio.endsWith(QStringLiteral("(€ 3,00)")));
    // The session reaches 40 minutes, twice what the first credit paid for. It stays open only if
    // the added credit also counts in the check for exhausted credit, not just in the clock's
    // text.
    b.avanza(30 * minuto);
    QVERIFY(b.stato.UtenteConnesso);
}

void TestSessioneAddebito::inattivita_data() {
    QTest::addColumn<bool>("rileva");
    QTest::addColumn<qint32>("minuti");
    // Seconds since the last input. An empty value means that idleness could not be measured,
    // which must not count as idle.
    QTest::addColumn<std::optional<unsigned>>("secondi");
    QTest::addColumn<bool>("finita");
    using S = std::optional<unsigned>;
    // The limit is 5 x 60 = 300 s and must be exceeded, not just reached: 300 s keeps the session
    // and 301 s ends it.
    QTest::newRow("300 s tenuta") << true << 5 << S(300) << false;
    QTest::newRow("301 s chiusa") << true << 5 << S(301) << true;
    QTest::newRow("non misurata") << true << 5 << S() << false;
    QTest::newRow("rilevazione spenta") << false << 5 << S(100000) << false;
    QTest::newRow("limite 0, 0 s tenuta") << true << 0 << S(0) << false;
    QTest::newRow("limite 0, 1 s chiusa") << true << 0 << S(1) << true;
    // A limit of -1 minute is -60 s, so even 0 s of idleness exceeds it. Comparing as unsigned
    // would turn -60 into a huge limit and keep the session open.
    QTest::newRow("limite negativo") << true << -1 << S(0) << true;
}

void TestSessioneAddebito::inattivita() {
    QFETCH(bool, rileva);
    QFETCH(qint32, minuti);
    QFETCH(std::optional<unsigned>, secondi);
    QFETCH(bool, finita);
    Banco b;
    b.stato.RilevaInattivita = rileva;
    b.config->DisconnectMinutes = minuti;
    b.aggiungiUtente(QStringLiteral("mario"), QStringLiteral("pw"), 5.0);
    b.accedi(QStringLiteral("mario"), QStringLiteral("pw"));
    b.inattivita.secondi = secondi;
    b.avanza(900);
    QCOMPARE(b.stato.UtenteConnesso, !finita);
    QVERIFY(b.messaggi.voci.empty()); // an idle logout is silent
    const auto riga = b.sessione_(b.clientConfig->IDSessioneCorrente);
    QCOMPARE(riga->SessioneAperta, !finita);
}

void TestSessioneAddebito::esauritoEInattivoInUnSoloTick() {
    Banco b;
    b.stato.RilevaInattivita = true;
    b.config->MinutiAvvisoCredito = 0; // the credit warning has tests of its own
    const qint32 id = b.aggiungiUtente(QStringLiteral("mario"), QStringLiteral("pw"), 1.00, true);
    b.accedi(QStringLiteral("mario"), QStringLiteral("pw"));
    // No idleness during the first 20 minutes, so the idle check cannot end the session early.
    // Both conditions then become true in the same 900 ms.
    b.inattivita.secondi = 0;
    b.avanza(20 * minuto);
    b.inattivita.secondi = 10000;
    b.avanza(900);
    QVERIFY(!b.stato.UtenteConnesso);
    // Only one of the two reasons may end the session; a second logout would notify twice.
    // Exhausted credit wins, as its message appears while an idle logout is silent.
    QCOMPARE(b.registro.conta(QStringLiteral("NotificaConnessione(2)")), 1);
    QCOMPARE(b.messaggi.testi(), QStringList{t(testi::creditoEsaurito)});
    QCOMPARE(b.saldo(id), 0.0);
}

void TestSessioneAddebito::messaggiDopoLUscitaNellaLinguaDelCliente_data() {
    QTest::addColumn<bool>("dalGestore");
    QTest::addColumn<QString>("atteso");
    QTest::newRow("chiusura dal gestore")
        << true << QStringLiteral("The current session was ended by the administrator.");
    QTest::newRow("credito esaurito")
        << false << QStringLiteral("Credit used up: the session has been disconnected.");
}

// The message that tells why a session ended comes once the workstation is back to Italian for
// the next customer, and is still in the language this customer chose.
void TestSessioneAddebito::messaggiDopoLUscitaNellaLinguaDelCliente() {
    QFETCH(bool, dalGestore);
    QFETCH(QString, atteso);
    Banco b;
    LinguaSessione lingua;
    b.finestra.lingua = &lingua;
    b.config->MinutiAvvisoCredito = 0;
    b.aggiungiUtente(QStringLiteral("mario"), QStringLiteral("pw"), 1.00, true);
    // Chosen before the login, as a customer would at the login window. The logout resets it to
    // Italian, so the text must be fixed in the customer's language before that reset.
    QVERIFY(lingua.imposta(QStringLiteral("en")));
    b.accedi(QStringLiteral("mario"), QStringLiteral("pw"));
    QVERIFY(b.stato.UtenteConnesso);
    if (dalGestore) {
        b.sessione->ChiudiSessione();
    } else {
        b.avanza(20 * minuto);
        b.avanza(900);
    }
    QVERIFY(!b.stato.UtenteConnesso);
    QCOMPARE(lingua.corrente(), QStringLiteral("it"));
    QCOMPARE(b.messaggi.testi(), QStringList{atteso});
}

void TestSessioneAddebito::uscitaEChiusuraSenzaUtente() {
    Banco b;
    // With nobody logged in, both ways of ending a session and both timer handlers must return
    // without doing anything: no programs ended, no notification, no message. A late timer tick
    // after a logout relies on this.
    b.sessione->btLogoutClick();
    b.sessione->ChiudiSessione();
    b.sessione->TimerAggiornaTimer();
    b.sessione->TimerAddebitoTimer();
    QVERIFY(b.registro.voci.isEmpty());
    QVERIFY(b.messaggi.voci.empty());
}

// The user row deleted at the manager: the workstation still ends the session, closes its row
// and says why.
void TestSessioneAddebito::utenteCancellatoDuranteLaSessione() {
    Banco b;
    const qint32 id = b.aggiungiUtente(QStringLiteral("mario"), QStringLiteral("pw"), 5.0);
    // Programs are listed by full path but ended by file name alone, as the entries checked below
    // show.
    b.parti.programmi =
        QStringList{QStringLiteral("/usr/bin/gedit"), QStringLiteral("/opt/x/Calc")};
    b.accedi(QStringLiteral("mario"), QStringLiteral("pw"));
    b.esegui(QStringLiteral("DELETE FROM Utenti WHERE IDUtente = %1").arg(id));
    b.avanza(minuto); // the periodic debits find no row and go on
    QVERIFY(b.stato.UtenteConnesso);
    b.sessione->btLogoutClick();
    QVERIFY(!b.stato.UtenteConnesso);
    QVERIFY(!b.finestra.timerAddebito && !b.finestra.timerAggiorna);
    QCOMPARE(b.messaggi.testi(), QStringList{t(testi::utenteNonPiuPresente)});
    QVERIFY(b.registro.voci.contains(QStringLiteral("TerminaProcesso(gedit)")));
    QVERIFY(b.registro.voci.contains(QStringLiteral("TerminaProcesso(Calc)")));
    // The customers' account is wiped once its programs have ended.
    QCOMPARE(b.registro.conta(QStringLiteral("RipulisciClienti")), 1);
    QVERIFY(b.registro.voci.indexOf(QStringLiteral("TerminaProcesso(Calc)")) <
            b.registro.voci.indexOf(QStringLiteral("RipulisciClienti")));
    QCOMPARE(b.registro.voci.last(), QStringLiteral("NotificaConnessione(2)"));
    QVERIFY(!b.sessione_(b.clientConfig->IDSessioneCorrente)->SessioneAperta);
}

// A failed periodic debit keeps `UltimoAddebito`: the missed time is charged later.
void TestSessioneAddebito::addebitoFallitoRecuperatoDopo() {
    Banco b;
    const qint32 id = b.aggiungiUtente(QStringLiteral("mario"), QStringLiteral("pw"), 5.0);
    b.accedi(QStringLiteral("mario"), QStringLiteral("pw"));
    b.archivioRaggiungibile(false);
    b.avanza(2 * minuto);
    // Two minutes hold four debits, and each failed one reports its own error without ending the
    // session.
    QCOMPARE(b.messaggi.voci.size(), size_t(4));
    QCOMPARE(b.messaggi.voci.front().via, FakeMessaggi::Via::Errore);
    QCOMPARE(b.stato.UltimoAddebito, b.stato.InizioSessione);
    QVERIFY(b.stato.UtenteConnesso);
    b.archivioRaggiungibile(true);
    // The first debit that succeeds covers everything since UltimoAddebito, still the session's
    // start: 2 min 30 s in one charge. The ten minutes then cost 0,50 in all, as if the archive
    // had never been away.
    b.avanza(8 * minuto);
    b.sessione->btLogoutClick();
    QCOMPARE(b.saldo(id), 4.50);
}

// The session row deleted meanwhile: the user row is still settled.
void TestSessioneAddebito::rigaSessioneMancanteAlLogout() {
    Banco b;
    const qint32 id = b.aggiungiUtente(QStringLiteral("mario"), QStringLiteral("pw"), 5.0);
    b.accedi(QStringLiteral("mario"), QStringLiteral("pw"));
    b.esegui(QStringLiteral("DELETE FROM Sessioni"));
    b.avanza(10 * minuto);
    b.sessione->btLogoutClick();
    QVERIFY(!b.stato.UtenteConnesso);
    QCOMPARE(b.saldo(id), 4.50);
    // The logout must not create the missing row again, and its absence is not reported to the
    // customer.
    QCOMPARE(b.righeSessioni(), 0);
    QVERIFY(b.messaggi.voci.empty());
}

// Logout while the archive is unreachable: the session ends on the workstation and the
// settlement waits in the journal; it is applied once, at the next archive operation.
void TestSessioneAddebito::giornaleConArchivioIrraggiungibile_data() {
    QTest::addColumn<bool>("dalGestore");
    QTest::addColumn<bool>("allAvvio");
    QTest::newRow("uscita, applicato al login seguente") << false << false;
    QTest::newRow("uscita, applicato all'avvio") << false << true;
    QTest::newRow("chiusura dal gestore") << true << true;
}

void TestSessioneAddebito::giornaleConArchivioIrraggiungibile() {
    QFETCH(bool, dalGestore);
    QFETCH(bool, allAvvio);
    Banco b;
    b.config->AddebitoAllaConnessione = 0.50;
    const qint32 id = b.aggiungiUtente(QStringLiteral("mario"), QStringLiteral("pw"), 10.0);
    b.parti.programmi = QStringList{QStringLiteral("/usr/bin/gedit")};
    b.accedi(QStringLiteral("mario"), QStringLiteral("pw"));
    const qint32 idSessione = b.clientConfig->IDSessioneCorrente;
    b.avanza(10 * minuto);
    b.archivioRaggiungibile(false);
    b.avanza(50 * minuto);
    // The debits that failed during the outage have already left errors in the list. Taking its
    // size now makes this the index of the first message given by the logout itself.
    const qsizetype erroriPrima = b.messaggi.voci.size();
    if (dalGestore)
        b.sessione->ChiudiSessione();
    else
        b.sessione->btLogoutClick();

    // The customer's session is over on the workstation.
    QVERIFY(!b.stato.UtenteConnesso);
    QVERIFY(!b.finestra.timerAddebito && !b.finestra.timerAggiorna);
    QVERIFY(b.registro.voci.contains(QStringLiteral("TerminaProcesso(gedit)")));
    QCOMPARE(b.registro.conta(QStringLiteral("NotificaConnessione(2)")), 1);
    QCOMPARE(b.messaggi.voci.at(erroriPrima).via, FakeMessaggi::Via::Errore);
    QVERIFY(b.messaggi.voci.at(erroriPrima).testo.startsWith(t(testi::addebitoInSospeso)));
    QCOMPARE(b.sessione->giornale().voci().size(), 1);

    b.archivioRaggiungibile(true);
    // 10,00 - 0,50 fee - 0,50 for ten minutes. The 2,50 for the fifty minutes of outage exists
    // only in the journal at this point.
    QCOMPARE(b.saldo(id), 9.0); // fee and the first ten minutes only
    if (allAvvio)
        b.sessione->applicaGiornale();
    else
        b.accedi(QStringLiteral("nessuno"), QStringLiteral("x"));
    QVERIFY(b.sessione->giornale().vuoto());
    QVERIFY(!QFile::exists(b.sessione->giornale().percorsoFile()));
    QCOMPARE(b.saldo(id), 6.5); // 0,50 + one hour at 3,00
    const auto riga = b.sessione_(idSessione);
    // A closure by the manager settles the balance but leaves the row open; only the customer's
    // own logout closes it.
    QCOMPARE(riga->SessioneAperta, dalGestore);
    if (!dalGestore) {
        // The end comes from the journal entry. The clock has not moved since the logout, so the
        // two times match.
        QCOMPARE(riga->Fine, b.clock.adesso());
        QCOMPARE(riga->Log, b.stato.SessionLog);
    }

    // Applying again changes nothing.
    b.sessione->applicaGiornale();
    b.accedi(QStringLiteral("nessuno"), QStringLiteral("x"));
    QCOMPARE(b.saldo(id), 6.5);

    // The guard against a second charge is a row that is already closed, so the manager's case,
    // whose row is still open, skips this part.
    if (!dalGestore) {
        // An entry for a row already closed (the program stopped after its commit) is not
        // charged twice.
        ChiusuraInSospeso ripetuta;
        ripetuta.IDSessione = idSessione;
        ripetuta.IDUtente = id;
        ripetuta.Fine = b.clock.adesso();
        ripetuta.importo = 2.50;
        b.sessione->giornale().aggiungi(ripetuta);
        b.sessione->applicaGiornale();
        QVERIFY(b.sessione->giornale().vuoto());
        QCOMPARE(b.saldo(id), 6.5);
        // ... and the same user logs in again.
        b.accedi(QStringLiteral("mario"), QStringLiteral("pw"));
        QVERIFY(b.stato.UtenteConnesso);
    }
}

void TestSessioneAddebito::giornaleIlleggibileMessoDaParte() {
    QTemporaryDir cartella;
    GiornaleChiusure g(cartella.path());
    test::scriviFile(g.percorsoFile(), "{ non è json");
    QVERIFY(g.voci().isEmpty());
    ChiusuraInSospeso v;
    v.IDSessione = 3;
    v.IDUtente = 7;
    // The 250 ms, the line break inside the log, the fraction of a cent and the flag set to true
    // are all values that a careless write and read would lose. 0.125 is exact in binary, so the
    // entry can be compared for equality.
    v.Fine = QDateTime(QDate(2026, 12, 15), QTime(11, 0, 0, 250));
    v.Log = QStringLiteral("15/12/2026*11:00:00*http://a.it/*x\r\n");
    v.importo = 0.125;
    v.azzeraSeNegativo = true;
    g.aggiungi(v);
    QCOMPARE(g.voci(), QList<ChiusuraInSospeso>{v});
    // The damaged file is kept under another name with its bytes unchanged, and just once, even
    // though the journal is read and written several times here.
    const QStringList accanto =
        QDir(cartella.path()).entryList(QStringList{QStringLiteral("*.illeggibile-*")});
    QCOMPARE(accanto.size(), 1);
    QCOMPARE(test::leggiFile(QDir(cartella.path()).filePath(accanto.front())),
             QByteArray("{ non è json"));
}

// The client dies during a session (crash, kill -9) and the next one starts a while later: the
// row is closed at the last moment the dead client recorded, the time since its last debit is
// charged once, the time the workstation was down is not charged. A post-paid customer's debt
// stays whole, even where a prepaid balance would stop at zero.
void TestSessioneAddebito::clientInterrottoSaldatoAlRiavvio_data() {
    QTest::addColumn<qint64>("durata");
    QTest::addColumn<bool>("archivioAlRiavvio");
    QTest::addColumn<double>("saldoIniziale");
    QTest::newRow("prima del primo addebito") << qint64(20'000) << true << 10.0;
    QTest::newRow("dopo 10 minuti e 20 secondi") << 10 * minuto + 20'000 << true << 10.0;
    // The settlement then takes two steps: the dead client's record first becomes a journal entry,
    // which is charged when the archive is back.
    QTest::newRow("archivio irraggiungibile al riavvio") << 10 * minuto + 20'000 << false << 10.0;
    // The fee and ten minutes already exceed 0,10, so the balance is negative before the crash.
    // The final slice must add to that debt, not reset it to zero.
    QTest::newRow("postpagato che va sotto zero") << 10 * minuto + 20'000 << true << 0.10;
}

void TestSessioneAddebito::clientInterrottoSaldatoAlRiavvio() {
    QFETCH(qint64, durata);
    QFETCH(bool, archivioAlRiavvio);
    QFETCH(double, saldoIniziale);
    Banco b;
    b.config->AddebitoAllaConnessione = 0.50;
    QVERIFY(b.config->DisconnessioneCreditoEsaurito); // what makes a prepaid balance stop at 0
    const qint32 id =
        b.aggiungiUtente(QStringLiteral("mario"), QStringLiteral("pw"), saldoIniziale);
    b.accedi(QStringLiteral("mario"), QStringLiteral("pw"));
    const qint32 idSessione = b.clientConfig->IDSessioneCorrente;
    const QDateTime inizio = b.clock.adesso();
    b.avanza(durata);
    const QDateTime morte = b.clock.adesso();

    // Killed: nothing of the logout runs. The next client starts five minutes later.
    b.clock.avanzaMs(5 * minuto);
    b.riavviaClient();
    if (!archivioAlRiavvio) {
        b.archivioRaggiungibile(false);
        b.sessione->applicaGiornale();
        QCOMPARE(b.sessione->giornale().voci().size(), 1);
        b.archivioRaggiungibile(true);
    }
    b.sessione->applicaGiornale();

    QVERIFY(b.sessione->giornale().vuoto());
    // The record of the running session must go once it is settled, or the next start would find
    // it again.
    QVERIFY(!QFile::exists(QDir(b.cartella.path()).filePath(SessioneInCorso::nomeFile)));
    const auto riga = b.sessione_(idSessione);
    QVERIFY(riga && !riga->SessioneAperta);
    // The last moment recorded: at most one interval of the record before the death.
    QVERIFY2(riga->Fine <= morte &&
                 riga->Fine.msecsTo(morte) <= SessioneInCorso::intervalloBattitoMs + 1000,
             qPrintable(riga->Fine.toString(Qt::ISODateWithMs)));
    // Computed from the end written in the row, not from the moment of death, since the time after
    // the last record is not charged. An end at 10 min 20 s would give 0,50 + 0,5167 = 1,0167.
    const double atteso =
        0.50 + static_cast<double>(inizio.msecsTo(riga->Fine)) / 3'600'000.0 * 3.0;
    // For 10 min 20 s the tolerance is 0,0001 x (20 + 3) = 0,0023. Charging the five minutes of
    // downtime would add 0,25 and fail clearly.
    QVERIFY2(qAbs(saldoIniziale - b.saldo(id) - atteso) <=
                 0.0001 * static_cast<double>(durata / 30'000 + 3),
             qPrintable(QString::number(saldoIniziale - b.saldo(id), 'f', 6)));

    // Another start settles nothing more.
    const double saldo = b.saldo(id);
    b.sessione->applicaGiornale();
    // The login of an unknown user is refused, but it still applies a waiting journal, so this
    // covers the other way a second charge could happen.
    b.accedi(QStringLiteral("nessuno"), QStringLiteral("x"));
    QCOMPARE(b.saldo(id), saldo);
}

// Runs on QCoreApplication, so no display is needed. The moc output is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSessioneAddebito)
#include "test_sessione_addebito.moc"
