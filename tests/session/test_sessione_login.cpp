/*
 * Drives the login of a workstation session through Banco, a test bench that supplies the archive,
 * the settings, the clock, the window and the message boxes. A typical test adds a user, sets up
 * one circumstance, tries to log in, then checks what was shown, what was logged and what the
 * archive holds. The bench's registro keeps the calls in order, so one list can prove both the
 * sequence and the absence of extra steps. Refusals and failures must leave no new session row, no
 * charge and no open archive. Each test builds its own bench, so none depends on another having
 * run.
 */
#include "Banco.h"

#include "config/IniFile.h"
#include "session/StatoServizio.h"
#include "session/TestiSessione.h"

#include <QTest>

using namespace zt;
using namespace zt::test;

namespace {
// Decodes as UTF-8 so that accented letters in the message constants compare equal to the shown
// text.
QString t(const char* testo) {
    return QString::fromUtf8(testo);
}
using Via = FakeMessaggi::Via;
} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the table for the slot of
// the same name and is not a test itself.
class TestSessioneLogin : public QObject {
    Q_OBJECT
private slots:
    void rifiuti_data();
    void rifiuti();
    void fuoriServizioRifiutaGliAccessi();
    void accessoApreLaSessioneInOrdine();
    void accessoConNavigazioneGratis();
    void accessoConCarta_data();
    void accessoConCarta();
    void archivioIrraggiungibile();
    void erroreDentroLoginAnnullaTutto();
    void erroreNeiPreferiti();
    void chiusuraDuranteIlLoginAspettaLaFine_data();
    void chiusuraDuranteIlLoginAspettaLaFine();
    void tentativoASessioneApertaIgnorato();
    void tasti();
};

// Each refusal: its text, the way it is shown, focus on the password or not, no session row.
void TestSessioneLogin::rifiuti_data() {
    // Each row below must stream its values in this column order and with these types, and QFETCH
    // looks the columns up by these names.
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<double>("saldo");
    QTest::addColumn<bool>("prepagato");
    QTest::addColumn<bool>("carta");
    QTest::addColumn<bool>("giaAperta");
    QTest::addColumn<double>("addebitoConnessione");
    QTest::addColumn<QString>("testo");
    QTest::addColumn<bool>("dialogo");
    QTest::addColumn<bool>("focus");

    const QString nonValidi = t(testi::credenzialiNonValide);
    const QString insufficiente = t(testi::creditoInsufficiente);
    QTest::newRow("password errata")
        << "mario"
        << "sbagliata" << 5.0 << false << false << false << 0.0 << nonValidi << true << true;
    // If the typed text were pasted into the query, 1=1 would match a user; the expected result is
    // the same refusal as for a wrong password.
    QTest::newRow("nome che sembra SQL")
        << "' or 1=1 --"
        << "x' or '1'='1" << 5.0 << false << false << false << 0.0 << nonValidi << true << true;
    // The password is right and the balance is ample, but the user is marked as a card user, so
    // typed credentials are refused with the same text as wrong ones.
    QTest::newRow("utente con carta")
        << "mario"
        << "segreta" << 5.0 << false << true << false << 0.0 << nonValidi << true << true;
    // 1.505 covers the fee of 1.50 but leaves only 0.005, less than the 0.01 margin, so the login
    // is refused.
    QTest::newRow("1,505 con addebito 1,50")
        << "mario"
        << "segreta" << 1.505 << true << false << false << 1.50 << insufficiente << false << true;
    // The margin is inclusive: a balance of exactly fee + 0,01 is still too low.
    QTest::newRow("0,51 con addebito 0,50, al limite")
        << "mario"
        << "segreta" << 0.51 << true << false << false << 0.50 << insufficiente << false << true;
    // With no fee the margin still applies: 0.01 is not above 0 + 0.01.
    QTest::newRow("0,01 senza addebito, al limite")
        << "mario"
        << "segreta" << 0.01 << true << false << false << 0.0 << insufficiente << false << true;
    QTest::newRow("0,005 senza addebito")
        << "mario"
        << "segreta" << 0.005 << true << false << false << 0.0 << insufficiente << false << true;
    // The one row where the focus must stay where it is: password and credit are both good, and
    // the obstacle is a session open elsewhere.
    QTest::newRow("sessione già aperta") << "mario"
                                         << "segreta" << 5.0 << true << false << true << 0.0
                                         << t(testi::utenteGiaConnesso) << false << false;
}

void TestSessioneLogin::rifiuti() {
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(double, saldo);
    QFETCH(bool, prepagato);
    QFETCH(bool, carta);
    QFETCH(bool, giaAperta);
    QFETCH(double, addebitoConnessione);
    QFETCH(QString, testo);
    QFETCH(bool, dialogo);
    QFETCH(bool, focus);

    Banco b;
    b.config->AddebitoAllaConnessione = addebitoConnessione;
    const qint32 id = b.aggiungiUtente(QStringLiteral("mario"), QStringLiteral("segreta"), saldo,
                                       prepagato, carta);
    // Written straight into the archive under another host name, so the user counts as connected
    // while this workstation is still logged out.
    if (giaAperta)
        b.esegui(QStringLiteral("INSERT INTO Sessioni (IDUtente, Inizio, Host, SessioneAperta) "
                                "VALUES (%1, '2026-12-14 09:00:00', 'ALTRA', 1)")
                     .arg(id));
    // Counted after the set-up, so the row inserted for giaAperta belongs to the baseline and only
    // a row added by the login would show.
    const qint64 righePrima = b.righeSessioni();

    b.accedi(login, password);

    // Comparing the whole list proves that exactly one message appeared. It also guards the
    // front() calls below, since a failed QCOMPARE leaves the function.
    QCOMPARE(b.messaggi.testi(), QStringList{testo});
    QCOMPARE(b.messaggi.voci.front().via, dialogo ? Via::Dialogo : Via::MessageBox);
    if (dialogo) {
        QCOMPARE(b.messaggi.voci.front().tipo, int(mtWarning));
        QCOMPARE(b.messaggi.voci.front().pulsanti, unsigned(mbOK));
    }
    QCOMPARE(b.registro.conta(QStringLiteral("focusPassword")), focus ? 1 : 0);
    QVERIFY(!b.stato.UtenteConnesso);
    QCOMPARE(b.righeSessioni(), righePrima);
    QCOMPARE(b.saldo(id), saldo);
    // The archive must be closed again after a refusal too, not only after a completed login.
    QVERIFY(!b.archivio->aperto());
    QCOMPARE(b.finestra.utente, login); // the typed texts stay
}

// Out of service: every attempt gets the desk's own warning and opens nothing; the state is read
// back from its file by a client started again, and logins work once back in service.
void TestSessioneLogin::fuoriServizioRifiutaGliAccessi() {
    Banco b;
    const qint32 id =
        b.aggiungiUtente(QStringLiteral("mario"), QStringLiteral("segreta"), 2.00, false);
    const QString file = b.cartella.filePath(QStringLiteral("dati/fuori-servizio"));
    StatoServizio servizio(file);
    QVERIFY(!servizio.fuori());
    QVERIFY(servizio.imposta(true));
    // The session gets the address of the state, and the later return to service is made on the
    // same object without a second call, so the login must look at the current value at each
    // attempt.
    b.sessione->impostaServizio(&servizio);
    const qint64 righePrima = b.righeSessioni();

    b.accedi(QStringLiteral("mario"), QStringLiteral("segreta"));

    // The wording is spelled out here and not taken from testi, so a change to the message must be
    // repeated in this test.
    QCOMPARE(b.messaggi.testi(),
             QStringList{QStringLiteral("Postazione fuori servizio: gli accessi sono sospesi. "
                                        "Rivolgersi al banco.")});
    QCOMPARE(b.messaggi.voci.front().tipo, int(mtWarning));
    QVERIFY(!b.stato.UtenteConnesso);
    QCOMPARE(b.righeSessioni(), righePrima);
    // A second object on the same path has to read the file; asking servizio itself would prove
    // only what it holds in memory.
    QVERIFY(StatoServizio(file).fuori());

    QVERIFY(servizio.imposta(false));
    QVERIFY(!StatoServizio(file).fuori());
    // Without this the warning from the refused attempt would still be listed and the check for no
    // messages would fail.
    b.messaggi.svuota();
    b.accedi(QStringLiteral("mario"), QStringLiteral("segreta"));
    QVERIFY(b.messaggi.voci.empty());
    QVERIFY(b.stato.UtenteConnesso);
    QCOMPARE(b.sessione_(b.clientConfig->IDSessioneCorrente)->IDUtente, id);
}

void TestSessioneLogin::accessoApreLaSessioneInOrdine() {
    Banco b;
    b.config->AddebitoAllaConnessione = 1.50;
    b.stato.DominioCorrenteSessione = QStringLiteral("ALTRO.IT");
    const qint32 id =
        b.aggiungiUtente(QStringLiteral("mario"), QStringLiteral("segreta"), 2.00, true);
    b.esegui(QStringLiteral("UPDATE Utenti SET DisabilitaLinkEsterni = 1, AbilitaTastoDestro = 1, "
                            "VisualizzaBarraIndirizzi = 1 WHERE IDUtente = %1")
                 .arg(id));

    b.accedi(QStringLiteral("mario"), QStringLiteral("segreta"));

    QVERIFY(b.messaggi.voci.empty());
    QVERIFY(b.stato.UtenteConnesso);
    // 2.00 - 1.50 = 0.50; the balance in the archive and the copy in memory must agree.
    QCOMPARE(b.saldo(id), 0.50);
    QCOMPARE(b.stato.SaldoCorrente, 0.50);
    // The full list fixes the order: the window is first set without a name, then with the user's,
    // and the connection is notified last, once the programs are loaded. An added or moved step in
    // the login fails here.
    QCOMPARE(
        b.registro.voci,
        (QStringList{"ImpostaFinestra()", "CreaPreferiti", "ApplicaRestrizioniBrowser(1)",
                     "ImpostaDominiocorrente(http://www.esempio.it/)", "ImpostaDriveAbilitati(4)",
                     "ImpostaFinestra(mario)", "CaricaListaProgrammi", "NotificaConnessione(1)"}));
    // The two flags have opposite senses: AbilitaTastoDestro is 1 for this user, so the noRButton
    // lock must be off.
    QVERIFY(!b.winLock.valore(ProprietaLock::noRButton));
    QVERIFY(b.finestra.timerAggiorna && b.finestra.timerAddebito);
    // A successful login empties both fields, whereas a refusal keeps the typed name.
    QVERIFY(b.finestra.utente.isEmpty() && b.finestra.password.isEmpty());
    QCOMPARE(b.stato.InizioSessione, b.clock.adesso());
    QCOMPARE(b.stato.UltimoAddebito, b.clock.adesso());
    // The log opens with the start address: date, time and address separated by asterisks, ended
    // by CR LF.
    QCOMPARE(b.stato.SessionLog, QStringLiteral("15/12/2026*10:00:00*http://www.esempio.it/\r\n"));

    const auto riga = b.sessione_(b.clientConfig->IDSessioneCorrente);
    QVERIFY(riga && riga->SessioneAperta);
    QCOMPARE(riga->IDUtente, id);
    QCOMPARE(riga->Host, QStringLiteral("POSTAZIONE01"));
    QCOMPARE(riga->Inizio, b.clock.adesso());
    // The saved workstation settings name the user and the session.
    TClientConfig riletto(b.cartella.path());
    // Read through a second TClientConfig on the same folder, so values set only in memory would
    // fail.
    QCOMPARE(riletto.IDUtenteCorrente, id);
    QCOMPARE(riletto.IDSessioneCorrente, b.clientConfig->IDSessioneCorrente);
    QVERIFY(!b.archivio->aperto());
}

// A prepaid balance of 0.0 with a 0.50 fee would normally be refused, being below 0.51. Free
// browsing lifts that check but not the fee, so the balance goes to 0.00 - 0.50 = -0.50.
void TestSessioneLogin::accessoConNavigazioneGratis() {
    Banco b;
    b.config->NavigazioneGratis = true;
    b.config->AddebitoAllaConnessione = 0.50;
    const qint32 id = b.aggiungiUtente(QStringLiteral("anna"), QStringLiteral("pw"), 0.0, true);
    b.accedi(QStringLiteral("anna"), QStringLiteral("pw"));
    QVERIFY(b.stato.UtenteConnesso);
    QCOMPARE(b.saldo(id), -0.50); // the connection charge is still taken
}

void TestSessioneLogin::accessoConCarta_data() {
    QTest::addColumn<bool>("riconosciuta");
    QTest::newRow("carta dell'utente") << true;
    QTest::newRow("carta sconosciuta") << false;
}

void TestSessioneLogin::accessoConCarta() {
    QFETCH(bool, riconosciuta);
    Banco b;
    const qint32 id = b.aggiungiUtente(QStringLiteral("luca"), QString(), 3.0, false, true);
    if (riconosciuta) {
        // Filling parti.carta makes the simulated card reading find this user; left empty, it
        // stands for an unknown card.
        RigaUtente u;
        u.IDUtente = id;
        u.Login = QStringLiteral("luca");
        u.Saldo = 3.0;
        b.parti.carta = u;
    }
    // Nothing is typed: with false the confirmation goes through the card, and the log must show
    // one AutenticaSmartCard call whether or not the card is recognised.
    b.sessione->btConfermaClick(false);
    QCOMPARE(b.stato.UtenteConnesso, riconosciuta);
    QCOMPARE(b.registro.conta(QStringLiteral("AutenticaSmartCard")), 1);
    QCOMPARE(b.messaggi.testi(),
             riconosciuta ? QStringList{} : QStringList{t(testi::cartaNonRiconosciuta)});
}

void TestSessioneLogin::archivioIrraggiungibile() {
    Banco b;
    b.aggiungiUtente(QStringLiteral("mario"), QStringLiteral("segreta"), 5.0);
    // Done after the user is added, because the set-up itself needs the archive.
    b.archivioRaggiungibile(false);
    b.accedi(QStringLiteral("mario"), QStringLiteral("segreta"));
    QCOMPARE(b.messaggi.testi(), QStringList{t(testi::erroreConnessione)});
    QCOMPARE(b.messaggi.voci.front().via, Via::MessageBox);
    QVERIFY(!b.stato.UtenteConnesso);
    QVERIFY(!b.archivio->aperto());
    QVERIFY(!QFile::exists(b.fileArchivio)); // opening never creates an archive
}

// The archive refuses the connection charge: the session row is rolled back, the archive
// closed, the error reported and the window stays logged out.
void TestSessioneLogin::erroreDentroLoginAnnullaTutto() {
    Banco b;
    b.config->AddebitoAllaConnessione = 0.50;
    const qint32 id = b.aggiungiUtente(QStringLiteral("mario"), QStringLiteral("segreta"), 5.0);
    // Only updates of Utenti fail, so reading the user and inserting the session row still work
    // and the error strikes midway, at the charge.
    b.esegui(QStringLiteral("CREATE TRIGGER guasto BEFORE UPDATE ON Utenti BEGIN "
                            "SELECT RAISE(ABORT, 'disco pieno'); END"));
    const qint32 sessionePrima = b.clientConfig->IDSessioneCorrente;

    b.accedi(QStringLiteral("mario"), QStringLiteral("segreta"));

    QVERIFY(!b.stato.UtenteConnesso);
    QCOMPARE(b.righeSessioni(), 0);
    QCOMPARE(b.saldo(id), 5.0);
    QVERIFY(!b.archivio->aperto());
    QCOMPARE(b.messaggi.voci.size(), size_t(1));
    QCOMPARE(b.messaggi.voci.front().via, Via::Errore);
    QVERIFY(b.messaggi.voci.front().testo.contains(QStringLiteral("disco pieno")));
    // The session number in the settings must also go back to, or stay at, its earlier value;
    // otherwise it would name a row that was rolled back.
    QCOMPARE(b.clientConfig->IDSessioneCorrente, sessionePrima);
    // The last call sets the window without a user name, which is its logged-out form.
    QCOMPARE(b.registro.voci.last(), QStringLiteral("ImpostaFinestra()"));
    QVERIFY(!b.finestra.timerAggiorna && !b.finestra.timerAddebito);
    QCOMPARE(b.registro.conta(QStringLiteral("NotificaConnessione(1)")), 0);

    // The archive mended, the same user logs in.
    b.esegui(QStringLiteral("DROP TRIGGER guasto"));
    // Tried on the same session object, so anything left behind by the failed attempt would show.
    // The fee is taken once: 5.00 - 0.50 = 4.50.
    b.accedi(QStringLiteral("mario"), QStringLiteral("segreta"));
    QVERIFY(b.stato.UtenteConnesso);
    QCOMPARE(b.saldo(id), 4.50);
}

void TestSessioneLogin::erroreNeiPreferiti() {
    Banco b;
    b.aggiungiUtente(QStringLiteral("mario"), QStringLiteral("segreta"), 5.0);
    // Makes the favourites step fail, an error that does not come from the archive; the session
    // row must still be undone and the archive closed.
    b.parti.preferitiGuasti = true;
    b.accedi(QStringLiteral("mario"), QStringLiteral("segreta"));
    QVERIFY(!b.stato.UtenteConnesso);
    QCOMPARE(b.righeSessioni(), 0);
    QVERIFY(!b.archivio->aperto());
    QCOMPARE(b.messaggi.voci.size(), size_t(1));
    QCOMPARE(b.messaggi.voci.front().via, Via::Errore);
    QVERIFY(b.messaggi.voci.front().testo.contains(QStringLiteral("a/b?.url")));
}

// The login lets no event run in the middle of its work: a close command or a card removal
// (and the timers) arriving meanwhile are handled after it, on a session completely opened.
void TestSessioneLogin::chiusuraDuranteIlLoginAspettaLaFine_data() {
    QTest::addColumn<bool>("dalGestore");
    QTest::newRow("comando di chiusura") << true;
    QTest::newRow("carta rimossa") << false;
}

void TestSessioneLogin::chiusuraDuranteIlLoginAspettaLaFine() {
    QFETCH(bool, dalGestore);
    Banco b;
    b.aggiungiUtente(QStringLiteral("mario"), QStringLiteral("segreta"), 5.0);
    b.accedi(QStringLiteral("mario"), QStringLiteral("segreta"));
    if (dalGestore)
        b.sessione->ChiudiSessione();
    else
        b.sessione->btLogoutClick();
    // Both timers are fired by hand after the close, as late ticks would be; they must neither
    // reopen anything nor cause a second exit notification.
    b.sessione->TimerAggiornaTimer();
    b.sessione->TimerAddebitoTimer();

    QVERIFY(!b.stato.UtenteConnesso);
    const qsizetype carica = b.registro.voci.indexOf(QStringLiteral("CaricaListaProgrammi"));
    const qsizetype entrata = b.registro.voci.indexOf(QStringLiteral("NotificaConnessione(1)"));
    const qsizetype uscita = b.registro.voci.indexOf(QStringLiteral("NotificaConnessione(2)"));
    // indexOf gives -1 for a missing entry. Checking carica >= 0 is enough, since the strict chain
    // then forces the other two to be present as well.
    QVERIFY(carica >= 0 && carica < entrata && entrata < uscita);
    QCOMPARE(b.registro.conta(QStringLiteral("NotificaConnessione(2)")), 1);
    // No program was started: the customers' account is wiped all the same (a page's download).
    QCOMPARE(b.registro.conta(QStringLiteral("RipulisciClienti")), 1);
    QVERIFY(b.registro.voci.indexOf(QStringLiteral("RipulisciClienti")) < uscita);
    QVERIFY(!b.finestra.timerAggiorna && !b.finestra.timerAddebito);
    // Only the manager's close tells the customer why the session ended; a logout of their own
    // shows nothing.
    QCOMPARE(b.messaggi.testi(),
             dalGestore ? QStringList{t(testi::chiusaDalGestore)} : QStringList{});
    // The manager's close leaves the session row to the manager; "Uscita" closes it.
    const auto riga = b.sessione_(b.clientConfig->IDSessioneCorrente);
    QVERIFY(riga);
    QCOMPARE(riga->SessioneAperta, dalGestore);
    QVERIFY(!b.archivio->aperto());
}

void TestSessioneLogin::tentativoASessioneApertaIgnorato() {
    Banco b;
    b.aggiungiUtente(QStringLiteral("mario"), QStringLiteral("segreta"), 5.0);
    b.aggiungiUtente(QStringLiteral("anna"), QStringLiteral("pw"), 5.0);
    b.accedi(QStringLiteral("mario"), QStringLiteral("segreta"));
    // Snapshot of the log after mario's login; neither the typed attempt nor the card attempt that
    // follows may add an entry.
    const QStringList prima = b.registro.voci;
    b.accedi(QStringLiteral("anna"), QStringLiteral("pw"));
    b.sessione->btConfermaClick(false);
    QCOMPARE(b.registro.voci, prima);
    QCOMPARE(b.righeSessioni(), 1);

    // Before the first show has armed the card events, nothing happens either.
    Banco c;
    // Needs a second bench: on the first one the open session would already block the attempt and
    // hide the effect of this flag.
    c.stato.EventiCartaAttivi = false;
    c.sessione->btConfermaClick(false);
    QVERIFY(c.registro.voci.isEmpty());
}

void TestSessioneLogin::tasti() {
    Banco b;
    b.aggiungiUtente(QStringLiteral("mario"), QStringLiteral("segreta"), 5.0);
    b.finestra.utente = QStringLiteral("mario");
    b.finestra.password = QStringLiteral("segreta");
    // The return value says whether the key was handled: ordinary keys give false and are left to
    // the field.
    QVERIFY(!b.sessione->teUtenteKeyPress(Qt::Key_A));
    QVERIFY(b.sessione->teUtenteKeyPress(Qt::Key_Return));
    // Enter in the name field only moves the focus; the single entry also proves that Key_A did
    // nothing.
    QCOMPARE(b.registro.voci, QStringList{QStringLiteral("focusPassword")});
    QVERIFY(!b.sessione->PasswordKeyPress(Qt::Key_Tab));
    QVERIFY(!b.stato.UtenteConnesso);
    // Qt has separate codes for Return and the keypad's Enter; one is tried in each field. In the
    // password field the key starts the login with the texts already set.
    QVERIFY(b.sessione->PasswordKeyPress(Qt::Key_Enter));
    QVERIFY(b.stato.UtenteConnesso);
}

// Runs without a graphical application, which is enough because window and messages are simulated.
// The .moc include after it is needed because a Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestSessioneLogin)
#include "test_sessione_login.moc"
