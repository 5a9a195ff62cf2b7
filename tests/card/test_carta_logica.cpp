// Card commands, field splitting and the login step's flag and error paths, on a fake connector.
#include "archive/Archivio.h"
#include "finti/FakeLettoreCarte.h"
#include "session/carta/AutenticazioneCarta.h"
#include "session/carta/ComandiCarta.h"
#include "session/carta/EventiCarta.h"
#include "session/carta/HexInBinario.h"

#include <QTest>

using namespace zt;
using zt::test::FakeLettoreCarte;

namespace {

// Five header bytes, then the access code that the tests hand to the code under test. The last
// header byte, 03, is the length of that code.
const QByteArray verify = QByteArray::fromHex("0020000003A5C3E1");
const QByteArray selectMf = QByteArray::fromHex("00A40000023F00");
// The final 6E is 110 in decimal, the number of bytes asked for: 10 + 50 + 50 for the three
// fields.
const QByteArray readBinary = QByteArray::fromHex("00B000206E");
const QByteArray ok = QByteArray::fromHex("9000");

// 110 bytes of user data: the three fields, each padded with zero bytes to its length.
QByteArray datiUtente(const QByteArray& id, const QByteArray& nome, const QByteArray& cognome) {
    // The `true` also cuts a value that is too long, so the result is 110 bytes for any input;
    // "12" becomes two digits and eight zero bytes.
    return (id.leftJustified(10, '\0', true) + nome.leftJustified(50, '\0', true) +
            cognome.leftJustified(50, '\0', true));
}

// Plays the archive search given to AutenticazioneCarta. Tests pass it through std::ref, so the
// calls are recorded in their own object and not in a copy. It returns `riga` whatever it is
// asked, so a test must check the arguments in `chiamate`.
struct Ricerca {
    QList<std::tuple<qint32, QString, QString>> chiamate;
    std::optional<RigaUtente> riga;
    bool guasta = false;
    std::optional<RigaUtente> operator()(qint32 id, const QString& n, const QString& c) {
        // Recorded before the throw, so a failing search still counts as asked.
        chiamate << std::make_tuple(id, n, c);
        if (guasta)
            throw ErroreArchivio("database is locked");
        return riga;
    }
};

RigaUtente utenteCarta(qint32 id, bool usaCarta = true) {
    RigaUtente u;
    u.IDUtente = id;
    u.UsaSmartCard = usaCarta;
    return u;
}

} // namespace

// Goes from the smallest piece to the whole: text to bytes, single commands and their replies, the
// number in the first field, then the complete login with its flag, and last the wiring of the
// card events. Qt Test runs a slot once for each row of the slot with the same name and the _data
// ending.
class TestCartaLogica : public QObject {
    Q_OBJECT
private slots:
    void hexInBinario_data();
    void hexInBinario();
    void verificaCodiceCarta_data();
    void verificaCodiceCarta();
    void leggiDatiCarta_data();
    void leggiDatiCarta();
    void identificativoCarta_data();
    void identificativoCarta();
    void autenticaLeggeLaCartaColFlagSpento();
    void autenticaSenzaFlagNonFaNulla();
    void autenticaRifiuta_data();
    void autenticaRifiuta();
    void autenticaRipristinaEPassaGliErrori_data();
    void autenticaRipristinaEPassaGliErrori();
    void armareGliEventiCollegaInserimentoEdEstrazione();
};

void TestCartaLogica::hexInBinario_data() {
    QTest::addColumn<QString>("testo");
    QTest::addColumn<QByteArray>("atteso");
    QTest::newRow("intestazione VERIFY") << "0020000003" << QByteArray::fromHex("0020000003");
    QTest::newRow("minuscole") << "3f00" << QByteArray::fromHex("3F00");
    QTest::newRow("separatori ignorati") << "00 A4-00:00\t02" << QByteArray::fromHex("00A4000002");
    // Skipped characters do not break a pair: G is dropped, and 0 and 1 still join into the single
    // byte 01.
    QTest::newRow("lettere oltre F ignorate") << "0G1z" << QByteArray::fromHex("01");
    // A digit left alone at the end becomes the low half of its own byte. ABC gives AB 0C; the
    // earlier pairs do not shift to make 0A BC.
    QTest::newRow("cifra finale sola") << "ABC" << QByteArray::fromHex("AB0C");
    QTest::newRow("una cifra") << "7" << QByteArray::fromHex("07");
    QTest::newRow("senza cifre") << "xyz!" << QByteArray();
    QTest::newRow("vuoto") << "" << QByteArray();
}

void TestCartaLogica::hexInBinario() {
    QFETCH(QString, testo);
    QFETCH(QByteArray, atteso);
    QCOMPARE(HexInBinario(testo), atteso);
}

void TestCartaLogica::verificaCodiceCarta_data() {
    QTest::addColumn<QByteArray>("risposta");
    QTest::addColumn<bool>("atteso");
    QTest::newRow("90 00") << ok << true;
    QTest::newRow("codice rifiutato 63 C2") << QByteArray::fromHex("63C2") << false;
    QTest::newRow("90 01") << QByteArray::fromHex("9001") << false;
    // The verdict rests on the last two bytes, whatever comes before them.
    QTest::newRow("dati e 90 00") << QByteArray::fromHex("AA9000") << true;
    // A reply shorter than the two status bytes must count as a refusal.
    QTest::newRow("risposta di un byte") << QByteArray::fromHex("90") << false;
    QTest::newRow("trasmissione fallita") << QByteArray() << false;
}

void TestCartaLogica::verificaCodiceCarta() {
    QFETCH(QByteArray, risposta);
    QFETCH(bool, atteso);
    FakeLettoreCarte lettore;
    lettore.risposte[verify] = risposta;
    QCOMPARE(VerificaCodiceCarta(lettore, QByteArray::fromHex("A5C3E1")), atteso);
    QCOMPARE(lettore.chiamate, QStringList{"trasmetti 0020000003A5C3E1"});
}

void TestCartaLogica::leggiDatiCarta_data() {
    QTest::addColumn<QByteArray>("risposta");
    QTest::addColumn<bool>("atteso");
    QTest::addColumn<QList<QByteArray>>("campi");
    const QByteArray cinquanta(50, 'C');
    QTest::newRow("campi chiusi da zero") << datiUtente("12", "Mario", "Rossi") + ok << true
                                          << QList<QByteArray>{"12", "Mario", "Rossi"};
    // The lengths 10 and 6 are given explicitly because QByteArray would otherwise stop at the
    // first zero byte and lose the leftovers this row is about.
    QTest::newRow("byte dopo lo zero ignorati")
        << QByteArray("12\0"
                      "99999999",
                      10) +
               QByteArray("Ugo\0Xy", 6).leftJustified(50, '\0') +
               QByteArray("Neri").leftJustified(50, '\0') + ok
        << true << QList<QByteArray>{"12", "Ugo", "Neri"};
    // Fields that fill their whole length have no closing zero, so each must end at its length and
    // not run into the next.
    QTest::newRow("nome e cognome di 50 caratteri")
        << QByteArray("1234567890") + QByteArray(50, 'N') + cinquanta + ok << true
        << QList<QByteArray>{"1234567890", QByteArray(50, 'N'), cinquanta};
    // Of the 13 data bytes the first field takes 10, the second gets the 3 left ("Mar") and the
    // third none. The two status bytes are not taken as data, and the result is still true.
    QTest::newRow("risposta corta: campi tagliati, oltre la fine vuoti")
        << QByteArray("12\0\0\0\0\0\0\0\0Mar", 13) + ok << true
        << QList<QByteArray>{"12", "Mar", ""};
    // The fields are filled even when the result is false, so a caller must look at the result
    // before using them.
    QTest::newRow("stato 62 82: campi letti, esito falso")
        << datiUtente("12", "Mario", "Rossi") + QByteArray::fromHex("6282") << false
        << QList<QByteArray>{"12", "Mario", "Rossi"};
    QTest::newRow("lettura rifiutata senza dati")
        << QByteArray::fromHex("6982") << false << QList<QByteArray>{"", "", ""};
    QTest::newRow("trasmissione fallita") << QByteArray() << false << QList<QByteArray>{"", "", ""};
}

void TestCartaLogica::leggiDatiCarta() {
    QFETCH(QByteArray, risposta);
    QFETCH(bool, atteso);
    QFETCH(QList<QByteArray>, campi);
    FakeLettoreCarte lettore;
    lettore.risposte[selectMf] = QByteArray::fromHex("6A82"); // not examined
    lettore.risposte[readBinary] = risposta;
    QList<QByteArray> letti;
    QCOMPARE(LeggiDatiCarta(lettore, letti, {10, 50, 50}, 32), atteso);
    // There is one entry for each requested length even when nothing was read, so indexes 0 to 2
    // exist after a failure too.
    QCOMPARE(letti, campi);
    QCOMPARE(lettore.chiamate, (QStringList{"trasmetti 00A40000023F00", "trasmetti 00B000206E"}));
}

void TestCartaLogica::identificativoCarta_data() {
    QTest::addColumn<QString>("campo");
    QTest::addColumn<qint32>("atteso"); // -1: no user number
    QTest::newRow("12") << "12" << 12;
    QTest::newRow("zeri iniziali") << "0000000012" << 12;
    // The largest qint32; the next row, one higher, must be refused and not wrap to a negative
    // number.
    QTest::newRow("massimo") << "2147483647" << 2147483647;
    QTest::newRow("oltre il massimo") << "2147483648" << -1;
    QTest::newRow("vuoto") << "" << -1;
    QTest::newRow("spazio interno") << "1 2" << -1;
    QTest::newRow("spazio iniziale") << " 12" << -1;
    // A plain integer conversion would accept the sign; here only digits may pass.
    QTest::newRow("segno") << "-3" << -1;
    QTest::newRow("lettera") << "12a" << -1;
}

void TestCartaLogica::identificativoCarta() {
    QFETCH(QString, campo);
    QFETCH(qint32, atteso);
    // The zt:: is needed: inside the class, the test slot of the same name hides the function
    // under test.
    const auto id = zt::identificativoCarta(campo);
    QCOMPARE(id.value_or(-1), atteso);
}

void TestCartaLogica::autenticaLeggeLaCartaColFlagSpento() {
    FakeLettoreCarte lettore;
    lettore.risposte[verify] = ok;
    // The name is stored as single code page bytes: F2 must reach the archive search as "ò".
    lettore.risposte[readBinary] = datiUtente("12", "Niccol\xF2", "D'Ambrosio") + ok;
    StatoFinestra stato;
    stato.EventiCartaAttivi = true;
    Ricerca ricerca;
    ricerca.riga = utenteCarta(12);
    AutenticazioneCarta carta(lettore, std::ref(ricerca), stato, CodePage(),
                              QByteArray::fromHex("A5C3E1"));
    QList<bool> flagDuranteLaLettura;
    // A card notification queued during the reading (as the restart's own insertion is).
    QList<bool> flagAllaNotifica;
    // Sees each reader call as it happens. On "avvia" it also posts a call to the event queue,
    // which can run only once events are dispatched again.
    lettore.osservatore = [&](const QString& c) {
        flagDuranteLaLettura << stato.EventiCartaAttivi;
        if (c == QLatin1String("avvia"))
            QMetaObject::invokeMethod(
                &lettore, [&] { flagAllaNotifica << stato.EventiCartaAttivi; },
                Qt::QueuedConnection);
    };

    const auto utente = carta.AutenticaSmartCard();
    // The flag is still off when the login returns; it comes back only through the event loop,
    // which QTRY_VERIFY below keeps running.
    QVERIFY(!stato.EventiCartaAttivi); // no event was dispatched inside the reading
    QVERIFY(flagAllaNotifica.isEmpty());
    QTRY_VERIFY(stato.EventiCartaAttivi);

    QVERIFY(utente);
    QCOMPARE(utente->IDUtente, 12);
    QCOMPARE(ricerca.chiamate,
             (QList<std::tuple<qint32, QString, QString>>{{12, u"Niccolò"_qs, "D'Ambrosio"}}));
    // The reader is stopped and restarted before connecting, and the code is presented before
    // anything is read. Disconnecting comes last.
    QCOMPARE(lettore.chiamate,
             (QStringList{"ferma", "avvia", "connetti", "trasmetti 0020000003A5C3E1",
                          "trasmetti 00A40000023F00", "trasmetti 00B000206E", "disconnetti"}));
    QVERIFY(!flagDuranteLaLettura.contains(true));
    // The posted call ran once and still found the flag off. Queued events run in the order they
    // were posted, so the flag must be restored after those already waiting; otherwise the
    // insertion caused by the restart would start a second login.
    QCOMPARE(flagAllaNotifica, QList<bool>{false});
}

void TestCartaLogica::autenticaSenzaFlagNonFaNulla() {
    FakeLettoreCarte lettore;
    StatoFinestra stato; // EventiCartaAttivi false: first show not finished, or a card is read
    Ricerca ricerca;
    AutenticazioneCarta carta(lettore, std::ref(ricerca), stato, CodePage(),
                              QByteArray::fromHex("A5C3E1"));
    QVERIFY(!carta.AutenticaSmartCard());
    QVERIFY(lettore.chiamate.isEmpty());
    // Lets any queued restoration run. A refused attempt must not schedule one, or it would turn
    // the flag on in the middle of another reading.
    QCoreApplication::processEvents();
    QVERIFY(!stato.EventiCartaAttivi);
}

void TestCartaLogica::autenticaRifiuta_data() {
    QTest::addColumn<QByteArray>("rispostaVerify");
    QTest::addColumn<QByteArray>("rispostaRead");
    QTest::addColumn<bool>("usaCarta"); // of the row the archive finds
    QTest::addColumn<bool>("cercato");  // whether the archive was asked at all
    const QByteArray dati = datiUtente("12", "Mario", "Rossi");
    // The data reply is good here, so only the rejected code can cause the refusal.
    QTest::newRow("codice di accesso rifiutato")
        << QByteArray::fromHex("63C2") << dati + ok << true << false;
    QTest::newRow("lettura rifiutata") << ok << QByteArray::fromHex("6982") << true << false;
    // The data are complete and readable, yet the status alone must keep them from the archive.
    QTest::newRow("stato di lettura 62 82")
        << ok << dati + QByteArray::fromHex("6282") << true << false;
    QTest::newRow("nessuna carta") << QByteArray() << QByteArray() << true << false;
    QTest::newRow("identificativo non numerico")
        << ok << datiUtente("1x", "Mario", "Rossi") + ok << true << false;
    // The one row that gets as far as the archive: the user is found, but the row does not allow
    // login by card.
    QTest::newRow("riga senza UsaSmartCard") << ok << dati + ok << false << true;
}

void TestCartaLogica::autenticaRifiuta() {
    QFETCH(QByteArray, rispostaVerify);
    QFETCH(QByteArray, rispostaRead);
    QFETCH(bool, usaCarta);
    QFETCH(bool, cercato);
    FakeLettoreCarte lettore;
    lettore.risposte[verify] = rispostaVerify;
    lettore.risposte[readBinary] = rispostaRead;
    StatoFinestra stato;
    stato.EventiCartaAttivi = true;
    Ricerca ricerca;
    ricerca.riga = utenteCarta(12, usaCarta);
    AutenticazioneCarta carta(lettore, std::ref(ricerca), stato, CodePage(),
                              QByteArray::fromHex("A5C3E1"));
    QVERIFY(!carta.AutenticaSmartCard());
    QCOMPARE(!ricerca.chiamate.isEmpty(), cercato);
    // Whichever step refuses, the card is released, and the flag comes back afterwards.
    QCOMPARE(lettore.chiamate.last(), QStringLiteral("disconnetti"));
    QTRY_VERIFY(stato.EventiCartaAttivi);
}

void TestCartaLogica::autenticaRipristinaEPassaGliErrori_data() {
    QTest::addColumn<bool>("archivioGuasto");
    QTest::addColumn<QString>("messaggio");
    QTest::newRow("archivio") << true << "database is locked";
    QTest::newRow("lettore") << false << "lettore guasto";
}

void TestCartaLogica::autenticaRipristinaEPassaGliErrori() {
    QFETCH(bool, archivioGuasto);
    QFETCH(QString, messaggio);
    FakeLettoreCarte lettore;
    lettore.risposte[verify] = ok;
    lettore.risposte[readBinary] = datiUtente("12", "Mario", "Rossi") + ok;
    // The failure strikes halfway, after the connection and the code check, so there is an open
    // connection to clean up.
    if (!archivioGuasto)
        lettore.comandoGuasto = selectMf;
    StatoFinestra stato;
    stato.EventiCartaAttivi = true;
    Ricerca ricerca;
    ricerca.guasta = archivioGuasto;
    AutenticazioneCarta carta(lettore, std::ref(ricerca), stato, CodePage(),
                              QByteArray::fromHex("A5C3E1"));
    try {
        carta.AutenticaSmartCard();
        QFAIL("l'errore non è stato passato al chiamante");
    } catch (const std::exception& e) {
        // Caught as std::exception because archive and reader may throw different types; the text
        // must arrive unchanged.
        QCOMPARE(QString::fromUtf8(e.what()), messaggio);
    }
    QCOMPARE(lettore.chiamate.last(), QStringLiteral("disconnetti"));
    // The exception must not skip the restoration, or later card events would stay ignored.
    QTRY_VERIFY(stato.EventiCartaAttivi);
}

void TestCartaLogica::armareGliEventiCollegaInserimentoEdEstrazione() {
    FakeLettoreCarte lettore;
    StatoFinestra stato;
    QList<bool> flagAllAvvio;
    lettore.osservatore = [&](const QString& c) {
        if (c == QLatin1String("avvia"))
            flagAllAvvio << stato.EventiCartaAttivi;
    };
    QObject finestra;
    int conferme = 0;
    int uscite = 0;
    preparaLettoreCarte(lettore);
    QCOMPARE(lettore.readerNum(), 0);
    // Set on before arming, so that the "off" seen at each start can only come from
    // armaEventiCarta itself.
    stato.EventiCartaAttivi = true;
    // Armed twice (a second show): one login per insertion all the same.
    for (int volta = 0; volta < 2; ++volta)
        armaEventiCarta(
            lettore, stato, &finestra, [&] { ++conferme; }, [&] { ++uscite; });
    // Each arming starts the reader again with the flag off, and the flag is on once arming is
    // over.
    QCOMPARE(flagAllAvvio, (QList<bool>{false, false}));
    QVERIFY(stato.EventiCartaAttivi);
    emit lettore.OnCardInserted();
    emit lettore.OnCardRemoved();
    // A second connection left in place would make these counts 2. They are read right after the
    // signals, so the handlers must run directly and not through the queue.
    QCOMPARE(conferme, 1);
    QCOMPARE(uscite, 1);
}

// Creates a QCoreApplication without a GUI; the queued calls and the QTRY_VERIFY waits above need
// its event loop.
QTEST_GUILESS_MAIN(TestCartaLogica)
#include "test_carta_logica.moc"
