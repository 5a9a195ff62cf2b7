// The reader connector and the card login against a real pcscd with the vpcd virtual reader and
// our virtual card on 127.0.0.1.
#include "DemonePcsc.h"
#include "EmulatoreVpcd.h"
#include "SessioneFinta.h"
#include "archive/Schema.h"
#include "platform/pcsc/LettorePcsc.h"
#include "session/carta/AutenticazioneCarta.h"
#include "session/carta/EventiCarta.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zt;
using zt::cardemu::ImpostazioniCarta;
using zt::cardemu::memoriaUtente;
using zt::test::DemonePcsc;
using zt::test::SessioneFinta;

namespace {

constexpr int attesa = 60000; // ms: card events pass through the daemon's polling
// The same three bytes end the first command the card must receive, 00 20 00 00 03 A5 C3 E1, where
// 03 is their count.
const QByteArray codiceInstallazione = QByteArray::fromHex("A5C3E1");
// Exactly 50 bytes: of the 110 bytes read from the card, identifier and first name take 60, so
// this surname fills the rest and leaves no room for a terminator.
const QByteArray cognome50 = "Della Gherardesca Montefeltro di San Vito Lo Capoo";
const QString nonRiconosciuta = QStringLiteral("La Smart Card non è stata riconosciuta !");

// The names go in as raw bytes, so a caller with accented letters passes them already encoded. The
// other settings keep their defaults, and a test that needs a misbehaving card changes them
// afterwards.
ImpostazioniCarta cartaDi(const QByteArray& id, const QByteArray& nome, const QByteArray& cognome) {
    ImpostazioniCarta c;
    c.memoria = memoriaUtente(id, nome, cognome);
    return c;
}

// Without a login the row gets one made from its id, "utente12" for 12, so rows with the same
// first name and surname still have different logins.
RigaUtente utente(qint32 id, const QString& nome, const QString& cognome, bool usaCarta,
                  const QString& login = {}) {
    RigaUtente u;
    u.IDUtente = id;
    u.Login = login.isEmpty() ? QStringLiteral("utente%1").arg(id) : login;
    u.Password = QStringLiteral("segreta");
    u.Nome = nome;
    u.Cognome = cognome;
    u.Saldo = 10;
    u.UsaSmartCard = usaCarta;
    return u;
}

} // namespace

// The daemon, the virtual card and the archive serve all the tests, while reader, state,
// authentication and session are rebuilt around each one by init() and cleanup(). A test must
// therefore not rely on a login or a card left by another.
class TestCartaPcscd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void connessioneGrezzaEsclusiva();
    void eventiDelLettore_data();
    void eventiDelLettore();
    void accessoConCarta_data();
    void accessoConCarta();
    void cartaPresenteAllAvvioAccedeDopoLaPrimaVisualizzazione();
    void estrarreLaCartaChiudeLaSessioneDigitata();
    void accediDuranteLaLetturaNonFaNulla();
    void servizioRiavviatoRiprendeGliEventi();
    void senzaLettoreIlLoginDigitatoFunziona();

private:
    // Data module creation and first show of the main window: prepare, select, arm.
    void preparaPostazione(bool arma = true);

    DemonePcsc m_demone;
    QTemporaryDir m_cartella;
    std::unique_ptr<Archivio> m_archivio;
    // Takes its port from m_demone while the members are being built, so m_demone has to stay
    // declared above it.
    cardemu::EmulatoreVpcd m_carta{m_demone.porta()};
    std::unique_ptr<LettorePcsc> m_lettore;
    std::unique_ptr<StatoFinestra> m_stato;
    std::unique_ptr<AutenticazioneCarta> m_autenticazione;
    std::unique_ptr<SessioneFinta> m_sessione;
    // Stands where the main window would, as the object handed to armaEventiCarta. Calls queued on
    // it are dropped by Qt when it is destroyed.
    std::unique_ptr<QObject> m_finestra;
};

void TestCartaPcscd::initTestCase() {
    // avvia() answers with the reason of a failure; an empty string means the daemon is up.
    const QString motivo = m_demone.avvia();
    QVERIFY2(motivo.isEmpty(), qPrintable(motivo));
    const QString file = m_cartella.filePath(QString::fromLatin1(Archivio::nomeFile));
    creaArchivioNuovo(file);
    // Ids 1, 12 and 120 share one name on purpose: only an exact comparison of the id picks the
    // right row. Row 13 has card use switched off and row 15 has no surname, for the cases in
    // accessoConCarta_data().
    for (const RigaUtente& u :
         {utente(1, "Mario", "Rossi", true), utente(12, "Mario", "Rossi", true),
          utente(120, "Mario", "Rossi", true), utente(13, "Lucia", "Bianchi", false, "lucia"),
          utente(14, "Anna", QString::fromLatin1(cognome50), true), utente(15, "Carla", "", true),
          utente(16, u"Niccolò"_qs, u"Ferrè"_qs, true)})
        inserisciUtente(file, u);
    m_archivio = std::make_unique<Archivio>(file);
}

// The order follows the references: the authentication takes reader, archive and state, and the
// session takes state, archive and authentication.
void TestCartaPcscd::init() {
    m_lettore = std::make_unique<LettorePcsc>();
    m_stato = std::make_unique<StatoFinestra>();
    m_autenticazione = std::make_unique<AutenticazioneCarta>(*m_lettore, *m_archivio, *m_stato,
                                                             CodePage(), codiceInstallazione);
    m_sessione = std::make_unique<SessioneFinta>(*m_stato, *m_archivio, *m_autenticazione);
    m_finestra = std::make_unique<QObject>();
}

// Tears down in the reverse of the order of use, so that no object outlives one it refers to. The
// window object goes first, because the handlers armed with it call into m_sessione.
void TestCartaPcscd::cleanup() {
    m_carta.rimuovi();
    m_finestra.reset();
    m_sessione.reset();
    m_autenticazione.reset();
    m_lettore.reset(); // stops watching, releases the contexts
    m_stato.reset();
}

void TestCartaPcscd::cleanupTestCase() {
    m_carta.rimuovi();
    m_demone.ferma();
}

// With arma false it stops after choosing the reader: no handler answers the card, and a test can
// drive the reader by itself or look at the state before the first show. It may be called again
// with true to complete the preparation.
void TestCartaPcscd::preparaPostazione(bool arma) {
    preparaLettoreCarte(*m_lettore);
    if (arma)
        armaEventiCarta(
            *m_lettore, *m_stato, m_finestra.get(), [this] { m_sessione->btConfermaClick(false); },
            [this] { m_sessione->btLogoutClick(); });
}

// Not armed, so the only connection to the card is the one opened here and no card login competes
// for it.
void TestCartaPcscd::connessioneGrezzaEsclusiva() {
    preparaPostazione(false);
    QCOMPARE(m_lettore->lettori().value(0), QString::fromLatin1(DemonePcsc::lettoreVirtuale));
    QCOMPARE(m_lettore->readerNum(), 0);
    // The card goes in before the watching starts, so the one insertion counted below is the
    // report of a card that was already there.
    QVERIFY(m_carta.inserisci(cartaDi("12", "Mario", "Rossi")));
    QSignalSpy inserita(m_lettore.get(), &ILettoreCarte::OnCardInserted);
    QVERIFY(m_lettore->avviaMonitoraggio());
    QTRY_COMPARE_WITH_TIMEOUT(inserita.count(), 1, attesa);

    QVERIFY(m_lettore->connetti());
    QCOMPARE(m_lettore->protocolloAttivo(), DWORD{SCARD_PROTOCOL_RAW});
    // Exclusive: another program cannot share the card while it is read.
    SCARDCONTEXT altro = 0;
    // A second context plays the part of the other program.
    QCOMPARE(SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &altro), SCARD_S_SUCCESS);
    SCARDHANDLE h = 0;
    DWORD protocollo = 0;
    const LONG rv =
        SCardConnect(altro, DemonePcsc::lettoreVirtuale, SCARD_SHARE_SHARED,
                     SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1 | SCARD_PROTOCOL_RAW, &h, &protocollo);
    // Released before the comparison, because a failing QCOMPARE returns from the function at once
    // and would leave the context open.
    SCardReleaseContext(altro);
    QCOMPARE(rv, LONG{SCARD_E_SHARING_VIOLATION});

    // The status bytes are split off the answer: this command returns no data, so dati is empty
    // while SW1 and SW2 hold 90 00.
    const RispostaCarta verify = m_lettore->trasmetti(QByteArray::fromHex("0020000003A5C3E1"));
    QVERIFY(verify.ok);
    QCOMPARE(verify.dati, QByteArray());
    QCOMPARE(verify.SW1, quint8{0x90});
    QCOMPARE(verify.SW2, quint8{0x00});
    // Offset 0x20 is 32 and length 0x6E is 110, hence mid(32, 110) of the card's memory on the
    // next line.
    const RispostaCarta dati = m_lettore->trasmetti(QByteArray::fromHex("00B000206E"));
    QCOMPARE(dati.dati, memoriaUtente("12", "Mario", "Rossi").mid(32, 110));
    QCOMPARE(dati.SW1, quint8{0x90});
    m_lettore->disconnetti();
    QVERIFY(!m_lettore->connesso());
}

void TestCartaPcscd::eventiDelLettore_data() {
    QTest::addColumn<bool>("presenteAllAvvio");
    QTest::newRow("carta inserita dopo l'avvio") << false;
    QTest::newRow("carta già nel lettore all'avvio") << true;
}

// Both spies exist before the watching starts, so a signal sent right after the start is counted
// too. The two rows differ only in whether the card goes in before or after that start.
void TestCartaPcscd::eventiDelLettore() {
    QFETCH(bool, presenteAllAvvio);
    preparaPostazione(false);
    QSignalSpy inserita(m_lettore.get(), &ILettoreCarte::OnCardInserted);
    QSignalSpy estratta(m_lettore.get(), &ILettoreCarte::OnCardRemoved);
    if (presenteAllAvvio)
        QVERIFY(m_carta.inserisci(cartaDi("12", "Mario", "Rossi")));
    QVERIFY(m_lettore->avviaMonitoraggio());
    if (!presenteAllAvvio)
        QVERIFY(m_carta.inserisci(cartaDi("12", "Mario", "Rossi")));
    QTRY_COMPARE_WITH_TIMEOUT(inserita.count(), 1, attesa);
    // Opens a connection so that the removal below has one to close.
    QVERIFY(m_lettore->connetti());

    m_carta.rimuovi();
    QTRY_COMPARE_WITH_TIMEOUT(estratta.count(), 1, attesa);
    QVERIFY(!m_lettore->connesso()); // the removal disconnects
    QCOMPARE(inserita.count(), 1);
}

// Three commands mean that the whole sequence was sent, so a refusal with 3 comes from the answer
// or from the archive. One command means that the reading stopped at the access code.
void TestCartaPcscd::accessoConCarta_data() {
    QTest::addColumn<ImpostazioniCarta>("carta");
    QTest::addColumn<qint32>("idAtteso"); // 0: not recognised
    QTest::addColumn<int>("comandi");     // commands the card received

    QTest::newRow("IDUtente 12 con nome e cognome esatti")
        << cartaDi("12", "Mario", "Rossi") << 12 << 3;
    // Id and names agree with row 13, so the only ground for refusal is UsaSmartCard being false
    // in the archive.
    QTest::newRow("UsaSmartCard falso") << cartaDi("13", "Lucia", "Bianchi") << 0 << 3;
    QTest::newRow("cognome di 50 caratteri senza terminatore")
        << cartaDi("14", "Anna", cognome50) << 14 << 3;
    // The bytes F2 and E8 must be decoded to "ò" and "è" before they can equal the names stored in
    // row 16.
    QTest::newRow("lettere della code page") << cartaDi("16", "Niccol\xF2", "Ferr\xE8") << 16 << 3;
    // The card says "Neri" but row 15 has no surname. Cut at 60 bytes, the answer never reaches
    // the surname, which then counts as empty and matches.
    ImpostazioniCarta corta = cartaDi("15", "Carla", "Neri");
    corta.lunghezzaRisposta = 60; // identifier and first name only, status 90 00
    QTest::newRow("risposta corta: cognome vuoto") << corta << 15 << 3;
    // Here the cut falls inside the first name, so "Mario" arrives incomplete and matches no row,
    // although the status is good.
    ImpostazioniCarta cortissima = cartaDi("12", "Mario", "Rossi");
    cortissima.lunghezzaRisposta = 13;
    QTest::newRow("risposta corta: nome tagliato") << cortissima << 0 << 3;
    // The card expects 01 02 03 but is sent A5 C3 E1, so the reading ends after its first command.
    ImpostazioniCarta altroCodice = cartaDi("12", "Mario", "Rossi");
    altroCodice.codiceAccesso = QByteArray::fromHex("010203");
    QTest::newRow("codice di accesso errato") << altroCodice << 0 << 1;
    // The card's contents are right; the status other than 90 00 alone makes the login fail.
    ImpostazioniCarta lettura = cartaDi("12", "Mario", "Rossi");
    lettura.statoRead = 0x6282;
    QTest::newRow("READ BINARY con stato 62 82") << lettura << 0 << 3;
    // One byte is too short to hold the two status bytes, even though it looks like the start of
    // 90 00.
    ImpostazioniCarta unByte = cartaDi("12", "Mario", "Rossi");
    unByte.rispostaRead = QByteArray::fromHex("90");
    QTest::newRow("risposta di un byte") << unByte << 0 << 3;
    // 298 bytes and the two of the status make 300, beyond the 260 named in the row; the good
    // status at the end does not help.
    ImpostazioniCarta troppoLunga = cartaDi("12", "Mario", "Rossi");
    troppoLunga.rispostaRead = QByteArray(298, '1') + QByteArray::fromHex("9000");
    QTest::newRow("risposta oltre 260 byte") << troppoLunga << 0 << 3;
    // A lenient conversion could turn "1 2" into 1 or 12, and both ids exist with this very name,
    // so either mistake would show up as a login.
    QTest::newRow("identificativo non numerico") << cartaDi("1 2", "Mario", "Rossi") << 0 << 3;
}

void TestCartaPcscd::accessoConCarta() {
    QFETCH(ImpostazioniCarta, carta);
    QFETCH(qint32, idAtteso);
    QFETCH(int, comandi);
    preparaPostazione();
    QSignalSpy estratta(m_lettore.get(), &ILettoreCarte::OnCardRemoved);
    QVERIFY(m_carta.inserisci(carta));
    QTRY_COMPARE_WITH_TIMEOUT(m_sessione->tentativiCarta, 1, attesa);

    // No user is turned into 0, the value the table uses for a card that is not recognised.
    QCOMPARE(m_sessione->utente ? m_sessione->utente->IDUtente : 0, idAtteso);
    QCOMPARE(m_sessione->messaggi, idAtteso == 0 ? QStringList{nonRiconosciuta} : QStringList{});
    QCOMPARE(m_carta.comandiRicevuti().size(), comandi);
    // Once the reading is over the events are on again, the card is released and the reader is
    // still watched: the state in which a removal or the next card can be noticed.
    QTRY_VERIFY_WITH_TIMEOUT(m_stato->EventiCartaAttivi, attesa);
    QVERIFY(!m_lettore->connesso());
    QVERIFY(m_lettore->monitoraggioAttivo());

    // The insertion reported by the restart inside the reading was swallowed: after the removal
    // has arrived, still one reading.
    m_carta.rimuovi();
    QTRY_COMPARE_WITH_TIMEOUT(estratta.count(), 1, attesa);
    QCOMPARE(m_sessione->tentativiCarta, 1);
    // Taking out a card that logged nobody in must not call the logout.
    QCOMPARE(m_sessione->logout, idAtteso == 0 ? 0 : 1);
    QVERIFY(!m_stato->UtenteConnesso);
}

void TestCartaPcscd::cartaPresenteAllAvvioAccedeDopoLaPrimaVisualizzazione() {
    QVERIFY(m_carta.inserisci(cartaDi("12", "Mario", "Rossi")));
    preparaPostazione(false);
    QCoreApplication::processEvents();
    QCOMPARE(m_sessione->tentativiCarta, 0); // nothing before the first show

    // Arming is enough to have the card noticed: it has been in the reader since before the
    // preparation and is not inserted again.
    preparaPostazione();
    QTRY_VERIFY_WITH_TIMEOUT(m_sessione->utente.has_value(), attesa);
    QCOMPARE(m_sessione->utente->IDUtente, 12);
    // Access code, selection, then the read of 110 bytes from offset 32. Comparing the whole list
    // also proves that the card was read just once.
    const QList<QByteArray> attesi = {QByteArray::fromHex("0020000003A5C3E1"),
                                      QByteArray::fromHex("00A40000023F00"),
                                      QByteArray::fromHex("00B000206E")};
    QCOMPARE(m_carta.comandiRicevuti(), attesi);
}

// The removal ends whatever session is open: user 13 typed the login, while the card belongs to
// user 12.
void TestCartaPcscd::estrarreLaCartaChiudeLaSessioneDigitata() {
    preparaPostazione();
    QSignalSpy inserita(m_lettore.get(), &ILettoreCarte::OnCardInserted);
    m_sessione->btConfermaClick(true, QStringLiteral("lucia"), QStringLiteral("segreta"));
    QCOMPARE(m_sessione->utente ? m_sessione->utente->IDUtente : 0, 13);

    QVERIFY(m_carta.inserisci(cartaDi("12", "Mario", "Rossi")));
    QTRY_COMPARE_WITH_TIMEOUT(inserita.count(), 1, attesa);
    QCOMPARE(m_sessione->tentativiCarta, 0); // a card while a user is connected changes nothing
    QCOMPARE(m_sessione->utente->IDUtente, 13);

    m_carta.rimuovi();
    QTRY_COMPARE_WITH_TIMEOUT(m_sessione->logout, 1, attesa);
    QVERIFY(!m_stato->UtenteConnesso);
}

void TestCartaPcscd::accediDuranteLaLetturaNonFaNulla() {
    // "Accedi" pressed while the card is read: its click waits in the queue until the reading
    // has logged the card's customer in, and is then ignored.
    QObject pulsante;
    preparaPostazione(false);
    // Connected before the arming below, since Qt calls slots in the order of connection: the
    // click is thus already queued when the card's handler starts. The queued call keeps it from
    // running inside this slot.
    connect(m_lettore.get(), &ILettoreCarte::OnCardInserted, &pulsante, [this] {
        QMetaObject::invokeMethod(
            m_finestra.get(),
            [this] {
                m_sessione->btConfermaClick(true, QStringLiteral("lucia"),
                                            QStringLiteral("segreta"));
            },
            Qt::QueuedConnection);
    });
    preparaPostazione();
    QVERIFY(m_carta.inserisci(cartaDi("12", "Mario", "Rossi")));
    QTRY_COMPARE_WITH_TIMEOUT(m_sessione->tentativiCarta, 1, attesa);
    QTRY_VERIFY_WITH_TIMEOUT(m_sessione->ignorati >= 1, attesa);
    // User 12 from the card stays connected; had the click taken effect, this would be 13 or a
    // message would have appeared.
    QCOMPARE(m_sessione->utente ? m_sessione->utente->IDUtente : 0, 12);
    QCOMPARE(m_sessione->messaggi, QStringList{});
}

// The daemon is replaced after the arming, so the watching that began with the first one has to
// recover by itself; nothing is armed again here.
void TestCartaPcscd::servizioRiavviatoRiprendeGliEventi() {
    preparaPostazione();
    m_demone.ferma();
    QVERIFY(m_demone.avvia().isEmpty());
    QVERIFY(m_carta.inserisci(cartaDi("12", "Mario", "Rossi")));
    QTRY_VERIFY_WITH_TIMEOUT(m_sessione->utente.has_value(), attesa);
    QCOMPARE(m_sessione->utente->IDUtente, 12);
    // The watcher the reading left behind works too.
    m_carta.rimuovi();
    QTRY_COMPARE_WITH_TIMEOUT(m_sessione->logout, 1, attesa);
}

void TestCartaPcscd::senzaLettoreIlLoginDigitatoFunziona() {
    // Leaves a daemon without the virtual reader. QTest runs the slots in the order of declaration
    // and this one is last; a test added after it would have to start the daemon again.
    QVERIFY(m_demone.avvia(false).isEmpty());
    preparaPostazione();
    QCOMPARE(m_lettore->lettori(), QStringList{});
    QCOMPARE(m_lettore->readerNum(), -1);
    QVERIFY(!m_lettore->avviaMonitoraggio());
    QVERIFY(!m_lettore->connetti());
    QVERIFY(!m_lettore->trasmetti(QByteArray::fromHex("00A40000023F00")).ok);
    // With no reader to watch, arming still leaves the events marked as active, and the typed
    // login below is not held up.
    QVERIFY(m_stato->EventiCartaAttivi);

    m_sessione->btConfermaClick(true, QStringLiteral("lucia"), QStringLiteral("segreta"));
    QCOMPARE(m_sessione->utente ? m_sessione->utente->IDUtente : 0, 13);
    QCOMPARE(m_sessione->messaggi, QStringList{});
}

QTEST_GUILESS_MAIN(TestCartaPcscd)
#include "test_carta_pcscd.moc"
