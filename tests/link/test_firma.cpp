/*
 * Checks how messages between station and workstation are signed, with a fixed key and fixed
 * challenges, so that every signature can be reproduced and no socket is needed. Both ends derive
 * a session key from the shared key and the two challenges; each then builds a CanaleFirmato with
 * its own direction, seals what it sends under a rising counter and opens only what the opposite
 * direction sealed. A channel keeps state, so the order of sigilla() and apri() calls decides the
 * outcome, and the tests build new channels where they need a known start. The rule on what a
 * signed message may contain is tested apart, on plain bytes.
 */
#include "link/Firma.h"
#include "platform/codepage/CodePage.h"

#include <QTest>

using namespace zt::collegamento;

// Lets Firmato travel as a column of a data table. The macro has to stand at global scope, hence
// the full name despite the using directive.
Q_DECLARE_METATYPE(zt::collegamento::Firmato)

namespace {

// Gives 32 consecutive byte values starting at da: serie(0x20) runs from 0x20 to 0x3F. The array
// may start uninitialized because the loop writes every byte.
QByteArray serie(int da) {
    QByteArray b(32, Qt::Uninitialized);
    for (int i = 0; i < 32; ++i)
        b[i] = static_cast<char>(da + i);
    return b;
}

// Key and challenges cover separate ranges (0x00 to 0x1F, 0x20 to 0x3F, 0x40 to 0x5F), so
// exchanging two of them in a calculation changes the result and shows up in the known values.
const QByteArray chiave = serie(0x00);
const QByteArray sfidaStazione = serie(0x20);
const QByteArray sfidaPostazione = serie(0x40);
const QByteArray credito("TipoMessaggio=6\r\nValore=2,50\r\n");

} // namespace

class TestFirma : public QObject {
    Q_OBJECT
private slots:
    void valoriNoti();
    void sfideDiverseEDelGeneratore();
    void confrontoInTempoCostante_data();
    void confrontoInTempoCostante();
    void aperturaRifiuta_data();
    void aperturaRifiuta();
    void contenuto_data();
    void contenuto();
};

// The bytes the documentation shows: HMAC-SHA256 as any other library computes it.
void TestFirma::valoriNoti() {
    // The two proofs differ only in direction, and so do their values: one end's proof cannot be
    // returned to it as the other's.
    QCOMPARE(
        prova(chiave, Verso::DallaPostazione, sfidaStazione, sfidaPostazione).toHex().toUpper(),
        QByteArray("B5E50B48D74A60330CCE8387B14D22CC4F1E13D83ED249323C1B7BDB46DB8438"));
    QCOMPARE(prova(chiave, Verso::DallaStazione, sfidaStazione, sfidaPostazione).toHex().toUpper(),
             QByteArray("0665EF3D79605485E2197C258AA24BDE939487FD9BFAD63ECB1A4A18E6787E32"));
    // Takes no direction, so both ends reach the same key, provided they pass the station's
    // challenge first.
    const QByteArray sessione =
        CanaleFirmato::chiaveSessione(chiave, sfidaStazione, sfidaPostazione);
    QCOMPARE(sessione.toHex().toUpper(),
             QByteArray("BCFBCC8689E61ED656F4DA2AE76DD7A6B6043F1187EA37B5AEF6E9831CDF2383"));
    CanaleFirmato stazione(chiave, sfidaStazione, sfidaPostazione, Verso::DallaStazione);
    const Firmato f = stazione.sigilla(credito);
    QCOMPARE(f.contatore, quint64(1));
    QCOMPARE(f.firma.toHex().toUpper(),
             QByteArray("5D077B5DCD07532C1842F1EE6E66A898C1A9493AFF6C69D1D4582FAA9388C707"));
    // Sealing the same content again uses up the next number: the counter belongs to the channel,
    // not to the message.
    QCOMPARE(stazione.sigilla(credito).contatore, quint64(2));
}

void TestFirma::sfideDiverseEDelGeneratore() {
    const QByteArray a = nuovaSfida();
    const QByteArray b = nuovaSfida();
    QCOMPARE(a.size(), lunghezzaSfida);
    // Two draws can be equal only by chance, too rarely to matter at this length; a fixed or
    // repeated value would fail here.
    QVERIFY(a != b);
    QVERIFY(a != QByteArray(lunghezzaSfida, '\0'));
}

void TestFirma::confrontoInTempoCostante_data() {
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("uguali");
    QTest::newRow("uguali") << serie(1) << serie(1) << true;
    // A difference in the last byte alone, and in the next row in the first alone, catches a
    // comparison that skips either end.
    QTest::newRow("ultimo byte") << serie(1) << serie(1).left(31) + QByteArray(1, '\x7f') << false;
    QTest::newRow("primo byte") << serie(1) << QByteArray(1, '\x7f') + serie(1).mid(1) << false;
    QTest::newRow("più corto") << serie(1) << serie(1).left(31) << false;
    // Two empty arrays count as equal, so a caller must not take equality by itself as proof that
    // a signature is present.
    QTest::newRow("vuoti") << QByteArray() << QByteArray() << true;
}

void TestFirma::confrontoInTempoCostante() {
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, uguali);
    QCOMPARE(ugualiInTempoCostante(a, b), uguali);
}

// What the workstation's end does with messages that look like the station's: only the next one,
// made by the same key on the same connection, in the station's direction, opens.
void TestFirma::aperturaRifiuta_data() {
    QTest::addColumn<Firmato>("messaggio");
    // The outcome travels as an int because the enum, unlike Firmato, is not declared as a
    // metatype here.
    QTest::addColumn<int>("esito");
    CanaleFirmato stazione(chiave, sfidaStazione, sfidaPostazione, Verso::DallaStazione);
    const Firmato primo = stazione.sigilla(credito);
    const Firmato secondo = stazione.sigilla(credito);
    const auto esito = [](CanaleFirmato::Esito e) { return static_cast<int>(e); };

    QTest::newRow("il primo") << primo << esito(CanaleFirmato::Esito::Valido);
    // Correctly signed, but it carries counter 2 while a new channel expects 1: the refusal is for
    // order, not for signature.
    QTest::newRow("il secondo prima del primo")
        << secondo << esito(CanaleFirmato::Esito::FuoriOrdine);
    Firmato alterato = primo;
    alterato.contenuto.replace("2,50", "9,50");
    QTest::newRow("contenuto alterato") << alterato << esito(CanaleFirmato::Esito::FirmaErrata);
    // Counter 1 is the one expected, but the signature was made over counter 2, so renumbering a
    // message does not make it pass.
    Firmato contatoreCambiato = secondo;
    contatoreCambiato.contatore = 1;
    QTest::newRow("contatore cambiato")
        << contatoreCambiato << esito(CanaleFirmato::Esito::FirmaErrata);
    CanaleFirmato altraChiave(serie(0x60), sfidaStazione, sfidaPostazione, Verso::DallaStazione);
    QTest::newRow("altra chiave") << altraChiave.sigilla(credito)
                                  << esito(CanaleFirmato::Esito::FirmaErrata);
    // Same key, but a station challenge shifted by one byte value, as on another connection: the
    // session key changes and the signature no longer matches.
    CanaleFirmato altraConnessione(chiave, serie(0x21), sfidaPostazione, Verso::DallaStazione);
    QTest::newRow("altra connessione")
        << altraConnessione.sigilla(credito) << esito(CanaleFirmato::Esito::FirmaErrata);
    // The workstation's own message coming back to it: key, challenges and counter all match, and
    // only the direction gives it away.
    CanaleFirmato postazione(chiave, sfidaStazione, sfidaPostazione, Verso::DallaPostazione);
    QTest::newRow("rimandato indietro")
        << postazione.sigilla(credito) << esito(CanaleFirmato::Esito::FirmaErrata);
    QTest::newRow("senza firma") << Firmato{1, credito, {}}
                                 << esito(CanaleFirmato::Esito::FirmaErrata);
}

void TestFirma::aperturaRifiuta() {
    QFETCH(Firmato, messaggio);
    QFETCH(int, esito);
    CanaleFirmato postazione(chiave, sfidaStazione, sfidaPostazione, Verso::DallaPostazione);
    QCOMPARE(static_cast<int>(postazione.apri(messaggio)), esito);
    // A refused message moves nothing: the station's real first message still opens after it,
    // and only once.
    if (esito != static_cast<int>(CanaleFirmato::Esito::Valido)) {
        // A new station channel starts again from counter 1, so it seals exactly the message the
        // workstation is still waiting for.
        CanaleFirmato stazione(chiave, sfidaStazione, sfidaPostazione, Verso::DallaStazione);
        const Firmato vero = stazione.sigilla(credito);
        QCOMPARE(postazione.apri(vero), CanaleFirmato::Esito::Valido);
        QCOMPARE(postazione.apri(vero), CanaleFirmato::Esito::FuoriOrdine);
    } else {
        // The first opening moved the expected counter on to 2, so the same message is now out of
        // order.
        QCOMPARE(postazione.apri(messaggio), CanaleFirmato::Esito::FuoriOrdine);
    }
}

// Signed content must be exactly one complete, readable message of a kind allowed inside a
// signature. Envelopes and announcements are refused there even when their lines are well formed.
void TestFirma::contenuto_data() {
    QTest::addColumn<QByteArray>("byte");
    QTest::addColumn<bool>("letto");
    QTest::newRow("un credito") << credito << true;
    // The sender ends every line; an unfinished one is no message.
    QTest::newRow("una chiusura senza fine riga") << QByteArray("TipoMessaggio=3") << false;
    QTest::newRow("due messaggi") << QByteArray("TipoMessaggio=3\r\nTipoMessaggio=3\r\n") << false;
    QTest::newRow("un firmato dentro")
        << QByteArray("TipoMessaggio=110\r\nContatore=1\r\n"
                      "Contenuto=VGlwb01lc3NhZ2dpbz0zDQo=\r\nFirma=" +
                      serie(1).toHex() + "\r\n")
        << false;
    QTest::newRow("una presentazione dentro")
        << QByteArray("TipoMessaggio=100\r\nVersione=1\r\n") << false;
    QTest::newRow("nessun tipo") << QByteArray("Valore=3\r\n") << false;
    QTest::newRow("credito illeggibile") << QByteArray("TipoMessaggio=6\r\nValore=x\r\n") << false;
}

void TestFirma::contenuto() {
    QFETCH(QByteArray, byte);
    QFETCH(bool, letto);
    // The comma is the decimal separator passed to the parser, which is what makes "2,50" a
    // readable credit.
    QCOMPARE(contenutoFirmato(byte, QLatin1Char(','), zt::CodePage()).has_value(), letto);
}

// Runs without any application object, enough for plain calculations; a test needing sockets or
// timers would require another main macro.
QTEST_APPLESS_MAIN(TestFirma)
#include "test_firma.moc"
