/*
 * Exercises the link protocol in both directions: codifica turns a Messaggio into bytes,
 * RicevitoreRichieste cuts incoming bytes into requests, and leggiRichiesta turns the lines of one
 * request into a Lettura. Three tables check reading alone, writing followed by reading back, and
 * the cutting of split or merged reads. The receiver carries state from one aggiungi call to the
 * next, so the last two tests check how much it may hold and how azzera drops it. Readings are
 * compared through the words that descrivi gives them, or as whole messages where those words
 * would hide a field.
 */
#include "link/Protocollo.h"
#include "link/RicevitoreRichieste.h"

#include <QRandomGenerator>
#include <QTest>

using namespace zt::collegamento;

// The table of scritturaERitorno has columns of this variant type, and QtTest stores column values
// through the meta-type system, which has to know the type.
Q_DECLARE_METATYPE(zt::collegamento::Messaggio)

namespace {

// One readable word per outcome, so that table rows say what they expect.
QString descrivi(const Lettura& l) {
    // Without a message, only errore tells the two outcomes apart: empty means the request was
    // dropped silently, filled means it was refused with a reason.
    if (!l.messaggio)
        return l.errore.isEmpty() ? QStringLiteral("ignorata")
                                  : QStringLiteral("errore: ") + l.errore;
    // There is no catch-all overload, so an alternative added to the variant stops this from
    // compiling until it gets its own word here.
    struct Descrizione {
        QString operator()(const Login&) const { return QStringLiteral("login"); }
        QString operator()(const Logout&) const { return QStringLiteral("logout"); }
        QString operator()(const ChiusuraSessione&) const { return QStringLiteral("chiusura"); }
        // Seventeen significant digits tell any two different doubles apart, so an amount that is
        // slightly off cannot pass for the expected one. A plain 2.5 still prints as 2.5, and 4,00
        // read from the line prints as 4.
        QString operator()(const Credito& c) const {
            return QStringLiteral("credito ") + QString::number(c.importo, 'g', 17);
        }
        QString operator()(const AltroTipo& a) const {
            return QStringLiteral("tipo ") + QString::number(a.tipo);
        }
        // The challenge is not printed, so the reading table cannot tell whether it was kept. The
        // round trip can, because it compares whole messages.
        QString operator()(const Presentazione& p) const {
            return QStringLiteral("presentazione ") + QString::number(p.versione);
        }
        QString operator()(const Identita& i) const {
            return QStringLiteral("identità %1|%2|%3|%4")
                .arg(i.computer, i.versione, i.mac)
                .arg(i.fuoriServizio);
        }
        QString operator()(const Verifica&) const { return QStringLiteral("verifica"); }
        QString operator()(const Presente&) const { return QStringLiteral("presente"); }
        QString operator()(const Avviso& a) const {
            return QStringLiteral("avviso %1|%2").arg(a.testo).arg(a.secondi);
        }
        // The flag is formatted as a number: true gives "servizio 1" and false "servizio 0".
        QString operator()(const Servizio& s) const {
            return QStringLiteral("servizio %1").arg(s.fuoriServizio);
        }
        // Types 106 and 107 are read into this one type, and riavvio is what separates them.
        QString operator()(const Spegnimento& s) const {
            return s.riavvio ? QStringLiteral("riavvio") : QStringLiteral("spegnimento");
        }
        QString operator()(const Prova& p) const {
            return QStringLiteral("prova %1|%2").arg(esa(p.risposta), esa(p.sfida));
        }
        QString operator()(const Conferma& c) const {
            return QStringLiteral("conferma %1").arg(esa(c.risposta));
        }
        // The counter is filled in first and the other two together in a single pass. A percent
        // sign followed by a digit inside the content is therefore printed as it is, not taken for
        // a placeholder.
        QString operator()(const Firmato& f) const {
            return QStringLiteral("firmato %1|%2|%3")
                .arg(f.contatore)
                .arg(QString::fromLatin1(f.contenuto), esa(f.firma));
        }
        QString operator()(const Avvertenza& a) const {
            return QStringLiteral("avvertenza ") + a.testo;
        }
        // toHex writes lowercase digits, so expected texts must be lowercase even where the
        // request carries uppercase ones.
        static QString esa(const QByteArray& b) { return QString::fromLatin1(b.toHex()); }
    };
    return std::visit(Descrizione{}, *l.messaggio);
}

QString u8(const char* testo) {
    return QString::fromUtf8(testo);
}

} // namespace

// QtTest runs the private slots in the order they are declared and fills each table from the slot
// with the same name plus _data. Every test makes its own receiver, so no held lines pass from one
// row to the next.
class TestProtocollo : public QObject {
    Q_OBJECT
private slots:
    void lettura_data();
    void lettura();
    void scritturaERitorno_data();
    void scritturaERitorno();
    void suddivisione_data();
    void suddivisione();
    void inondazioneConMemoriaLimitata();
    void azzeraDimenticaLeRigheInAttesa();
};

// Each row holds the lines of one request, already cut, the decimal separator and the outcome in
// descrivi's words. For the older types the choice between the two failures matters: an unreadable
// type number or credit amount gives an error text, while a request with no usable type line is
// ignored.
void TestProtocollo::lettura_data() {
    QTest::addColumn<QStringList>("righe");
    QTest::addColumn<QChar>("separatore");
    QTest::addColumn<QString>("atteso");

    const QChar virgola = QLatin1Char(',');
    QTest::newRow("login") << QStringList{"TipoMessaggio=1"} << virgola << u8("login");
    QTest::newRow("logout") << QStringList{"TipoMessaggio=2"} << virgola << u8("logout");
    QTest::newRow("chiusura") << QStringList{"TipoMessaggio=3"} << virgola << u8("chiusura");
    // Names match whatever their case, and blanks around the value are dropped before the number
    // is read.
    QTest::newRow("nome minuscolo e spazi")
        << QStringList{"tipomessaggio=  3 \t"} << virgola << u8("chiusura");
    // Control characters around the value go too. QString::trimmed would leave these two in place,
    // so it cannot replace the trimming the reader relies on.
    QTest::newRow("caratteri di controllo attorno")
        << QStringList{"TIPOMESSAGGIO=\x01 3\x02"} << virgola << u8("chiusura");
    QTest::newRow("credito con la virgola")
        << QStringList{"TipoMessaggio=6", "Valore= 2,50"} << virgola << u8("credito 2.5");
    // Fields are found by name, not by position, so the amount may come before the type line.
    QTest::newRow("valore prima del tipo")
        << QStringList{"valore=1,25", "TipoMessaggio=6"} << virgola << u8("credito 1.25");
    // Only the given separator is accepted: with a comma expected, 2.50 is refused instead of
    // being read as 2.5 or 250. The error quotes the text as it arrived.
    QTest::newRow("credito col punto dove il separatore è la virgola")
        << QStringList{"TipoMessaggio=6", "Valore=2.50"} << virgola
        << u8("errore: '2.50' non è un valore decimale valido");
    QTest::newRow("credito col punto dove il separatore è il punto")
        << QStringList{"TipoMessaggio=6", "Valore=2.50"} << QChar(QLatin1Char('.'))
        << u8("credito 2.5");
    // A missing amount is treated like an empty one, which is why the quotes in the error enclose
    // nothing.
    QTest::newRow("credito senza valore") << QStringList{"TipoMessaggio=6"} << virgola
                                          << u8("errore: '' non è un valore decimale valido");
    // The line is split at its first equals sign only, so the value is "2=3" and the error shows
    // it whole.
    QTest::newRow("valore con un altro uguale")
        << QStringList{"TipoMessaggio=6", "Valore=2=3"} << virgola
        << u8("errore: '2=3' non è un valore decimale valido");
    QTest::newRow("tipo non numerico") << QStringList{"TipoMessaggio=tre"} << virgola
                                       << u8("errore: 'tre' non è un valore intero valido");
    // A number that does not fit in 32 bits is an error; it must not wrap round to some other
    // type.
    QTest::newRow("tipo oltre i 32 bit")
        << QStringList{"TipoMessaggio=99999999999"} << virgola
        << u8("errore: '99999999999' non è un valore intero valido");
    // A dollar sign marks hexadecimal in Delphi, and the reader accepts that form: $3 is type 3.
    QTest::newRow("tipo esadecimale come da Delphi")
        << QStringList{"TipoMessaggio=$3"} << virgola << u8("chiusura");
    // An empty type is ignored, unlike "tre" above, which gives an error.
    QTest::newRow("tipo vuoto") << QStringList{"TipoMessaggio="} << virgola << u8("ignorata");
    QTest::newRow("nessun tipo") << QStringList{"Valore=3"} << virgola << u8("ignorata");
    QTest::newRow("riga senza uguale")
        << QStringList{"TipoMessaggio 3"} << virgola << u8("ignorata");
    QTest::newRow("nessuna riga") << QStringList{} << virgola << u8("ignorata");
    // A readable number with no message of its own is not lost: it comes back as AltroTipo
    // carrying the number, negative ones included.
    QTest::newRow("tipo 4") << QStringList{"TipoMessaggio=4"} << virgola << u8("tipo 4");
    QTest::newRow("tipo negativo") << QStringList{"TipoMessaggio=-5"} << virgola << u8("tipo -5");
    // The station's newer messages: malformed ones are ignored, never shown to the customer.
    QTest::newRow("presentazione")
        << QStringList{"TipoMessaggio=100", "Versione=1"} << virgola << u8("presentazione 1");
    QTest::newRow("presentazione senza versione")
        << QStringList{"TipoMessaggio=100"} << virgola << u8("ignorata");
    QTest::newRow("identità") << QStringList{"TipoMessaggio=101", "Computer=PC01", "Versione=2.1",
                                             "MAC=52:54:00:12:34:56", "FuoriServizio=1"}
                              << virgola << u8("identità PC01|2.1|52:54:00:12:34:56|1");
    // The computer name is required, while the MAC in this same row may be empty without harm, as
    // the next row shows by leaving it out altogether.
    QTest::newRow("identità senza nome")
        << QStringList{"TipoMessaggio=101", "Computer=", "Versione=2.1", "MAC=", "FuoriServizio=0"}
        << virgola << u8("ignorata");
    // Here the missing version and MAC become empty texts and the unreadable flag counts as 0.
    // Compare type 105 below, where a state that is neither 0 nor 1 drops the whole message.
    QTest::newRow("identità con stato illeggibile")
        << QStringList{"TipoMessaggio=101", "Computer=PC01", "FuoriServizio=x"} << virgola
        << u8("identità PC01|||0");
    QTest::newRow("verifica") << QStringList{"TipoMessaggio=102"} << virgola << u8("verifica");
    QTest::newRow("presente") << QStringList{"TipoMessaggio=103"} << virgola << u8("presente");
    QTest::newRow("avviso") << QStringList{"TipoMessaggio=104", "Testo=Si chiude tra 10 minuti",
                                           "Secondi=60"}
                            << virgola << u8("avviso Si chiude tra 10 minuti|60");
    // The number of seconds has a range: 60 is accepted above, while -1 here and 3601 in the next
    // row make the notice ignored, not shortened to the nearest limit.
    QTest::newRow("avviso con secondi negativi")
        << QStringList{"TipoMessaggio=104", "Testo=x", "Secondi=-1"} << virgola << u8("ignorata");
    QTest::newRow("avviso troppo lungo a schermo")
        << QStringList{"TipoMessaggio=104", "Testo=x", "Secondi=3601"} << virgola << u8("ignorata");
    QTest::newRow("avviso vuoto") << QStringList{"TipoMessaggio=104", "Testo=", "Secondi=5"}
                                  << virgola << u8("ignorata");
    QTest::newRow("fuori servizio")
        << QStringList{"TipoMessaggio=105", "Stato=1"} << virgola << u8("servizio 1");
    QTest::newRow("in servizio") << QStringList{"TipoMessaggio=105", "Stato=0"} << virgola
                                 << u8("servizio 0");
    // The state is the whole content of this message, so a value other than 0 or 1 leaves nothing
    // to act on and no default is assumed.
    QTest::newRow("servizio illeggibile")
        << QStringList{"TipoMessaggio=105", "Stato=2"} << virgola << u8("ignorata");
    QTest::newRow("spegni") << QStringList{"TipoMessaggio=106"} << virgola << u8("spegnimento");
    QTest::newRow("riavvia") << QStringList{"TipoMessaggio=107"} << virgola << u8("riavvio");
    // These 64 digits stand for 32 bytes, the length the reader wants for challenges, answers and
    // signatures.
    const QString d = u8("00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF");
    const QString dMinuscolo = d.toLower();
    // One byte short: 62 digits are 31 bytes. The digits are valid, so only the length can cause
    // the refusal.
    const QString dBreve = d.left(62);
    // The length stays 64 and just the first character is wrong, so this row tests the digits and
    // not the length.
    const QString dNonEsa = u8("G") + d.mid(1);
    QTest::newRow("presentazione con sfida")
        << QStringList{"TipoMessaggio=100", "Versione=1", "Sfida=" + d} << virgola
        << u8("presentazione 1");
    // The challenge may be absent, as in the first presentation row, but one that is present and
    // malformed drops the whole message. It is not treated as if it had been left out.
    QTest::newRow("presentazione con sfida corta")
        << QStringList{"TipoMessaggio=100", "Versione=1", "Sfida=" + dBreve} << virgola
        << u8("ignorata");
    // One field is lowercase and the other uppercase, and both come back as the same bytes. That
    // is why %1 can serve for the two of them in the expected text.
    QTest::newRow("prova") << QStringList{"TipoMessaggio=108", "Risposta=" + dMinuscolo,
                                          "Sfida=" + d}
                           << virgola << u8("prova %1|%1").arg(dMinuscolo);
    QTest::newRow("prova senza sfida")
        << QStringList{"TipoMessaggio=108", "Risposta=" + d} << virgola << u8("ignorata");
    QTest::newRow("prova non esadecimale")
        << QStringList{"TipoMessaggio=108", "Risposta=" + dNonEsa, "Sfida=" + d} << virgola
        << u8("ignorata");
    QTest::newRow("conferma") << QStringList{"TipoMessaggio=109", "Risposta=" + d} << virgola
                              << u8("conferma %1").arg(dMinuscolo);
    // The content travels as Base64 and is decoded by the reader, here to a complete type 3
    // request with its CR LF. The reader hands these bytes over as they are and does not go on to
    // read the message inside them.
    QTest::newRow("firmato") << QStringList{"TipoMessaggio=110", "Contatore=7",
                                            "Contenuto=VGlwb01lc3NhZ2dpbz0zDQo=", "Firma=" + d}
                             << virgola << u8("firmato 7|TipoMessaggio=3\r\n|%1").arg(dMinuscolo);
    // Counters start from 1: zero here and -1 in the next row are both ignored, although every
    // other field is good.
    QTest::newRow("firmato col contatore zero")
        << QStringList{"TipoMessaggio=110", "Contatore=0",
                       "Contenuto=VGlwb01lc3NhZ2dpbz0zDQo=", "Firma=" + d}
        << virgola << u8("ignorata");
    QTest::newRow("firmato col contatore negativo")
        << QStringList{"TipoMessaggio=110", "Contatore=-1",
                       "Contenuto=VGlwb01lc3NhZ2dpbz0zDQo=", "Firma=" + d}
        << virgola << u8("ignorata");
    QTest::newRow("firmato con contenuto non base64")
        << QStringList{"TipoMessaggio=110", "Contatore=1", "Contenuto=%%%", "Firma=" + d} << virgola
        << u8("ignorata");
    QTest::newRow("firmato senza firma")
        << QStringList{"TipoMessaggio=110", "Contatore=1", "Contenuto=VGlwb01lc3NhZ2dpbz0zDQo="}
        << virgola << u8("ignorata");
    QTest::newRow("avvertenza") << QStringList{"TipoMessaggio=111",
                                               "Testo=Politiche di Chromium non in vigore"}
                                << virgola << u8("avvertenza Politiche di Chromium non in vigore");
    // An empty text is a valid message here, the one that takes the warning away, whereas an empty
    // notice of type 104 is ignored. The field must still be present, as the next row shows.
    QTest::newRow("avvertenza tolta")
        << QStringList{"TipoMessaggio=111", "Testo="} << virgola << u8("avvertenza ");
    QTest::newRow("avvertenza senza testo")
        << QStringList{"TipoMessaggio=111"} << virgola << u8("ignorata");
    // The first number after the known ones is still AltroTipo, so a newer type from the other end
    // is reported and not taken for an error.
    QTest::newRow("tipo sconosciuto oltre i nuovi")
        << QStringList{"TipoMessaggio=112"} << virgola << u8("tipo 112");
    // The second type line and its amount have no effect: the result is a close, not a credit of
    // 1.
    QTest::newRow("conta solo il primo tipo")
        << QStringList{"TipoMessaggio=3", "TipoMessaggio=6", "Valore=1"} << virgola
        << u8("chiusura");
}

void TestProtocollo::lettura() {
    QFETCH(QStringList, righe);
    QFETCH(QChar, separatore);
    QFETCH(QString, atteso);
    // Comparing words instead of messages lets one column cover all three outcomes, and a failure
    // prints both texts.
    QCOMPARE(descrivi(leggiRichiesta(righe, separatore)), atteso);
}

// Each row gives a message, the exact bytes expected for it and the message read back from them.
// The last differs from the first where writing loses something, such as extra decimals or line
// breaks.
void TestProtocollo::scritturaERitorno_data() {
    QTest::addColumn<Messaggio>("messaggio");
    QTest::addColumn<QChar>("separatore");
    QTest::addColumn<QByteArray>("byte");
    QTest::addColumn<Messaggio>("riletto");

    const QChar virgola = QLatin1Char(',');
    QTest::newRow("login") << Messaggio{Login{}} << virgola << QByteArray("TipoMessaggio=1\r\n")
                           << Messaggio{Login{}};
    QTest::newRow("logout") << Messaggio{Logout{}} << virgola << QByteArray("TipoMessaggio=2\r\n")
                            << Messaggio{Logout{}};
    QTest::newRow("chiusura") << Messaggio{ChiusuraSessione{}} << virgola
                              << QByteArray("TipoMessaggio=3\r\n") << Messaggio{ChiusuraSessione{}};
    QTest::newRow("credito") << Messaggio{Credito{2.5}} << virgola
                             << QByteArray("TipoMessaggio=6\r\nValore=2,50\r\n")
                             << Messaggio{Credito{2.5}};
    // No thousands separator is written, since the amount must be readable with just one separator
    // in it. At least two decimals are always there, so 1000 becomes 1000,00.
    QTest::newRow("credito intero senza migliaia")
        << Messaggio{Credito{1000}} << virgola
        << QByteArray("TipoMessaggio=6\r\nValore=1000,00\r\n") << Messaggio{Credito{1000}};
    // Up to four decimals are kept when they are needed, which is more than the usual two.
    QTest::newRow("credito col punto")
        << Messaggio{Credito{1.2345}} << QChar(QLatin1Char('.'))
        << QByteArray("TipoMessaggio=6\r\nValore=1.2345\r\n") << Messaggio{Credito{1.2345}};
    // The fifth decimal decides the rounding: 0.123456 is written as 0,1235, so the message read
    // back holds 0.1235 and not the first amount.
    QTest::newRow("credito arrotondato a quattro decimali")
        << Messaggio{Credito{0.123456}} << virgola
        << QByteArray("TipoMessaggio=6\r\nValore=0,1235\r\n") << Messaggio{Credito{0.1235}};
    QTest::newRow("altro tipo") << Messaggio{AltroTipo{4}} << virgola
                                << QByteArray("TipoMessaggio=4\r\n") << Messaggio{AltroTipo{4}};
    // A default presentation has version 1 and no challenge, and then the Sfida line is left out
    // altogether instead of being written empty.
    QTest::newRow("presentazione")
        << Messaggio{Presentazione{}} << virgola
        << QByteArray("TipoMessaggio=100\r\nVersione=1\r\n") << Messaggio{Presentazione{1, {}}};
    QTest::newRow("identità")
        << Messaggio{Identita{u8("PC01"), u8("3.0.0"), u8("52:54:00:12:34:56"), true}} << virgola
        << QByteArray("TipoMessaggio=101\r\nComputer=PC01\r\nVersione=3.0.0\r\n"
                      "MAC=52:54:00:12:34:56\r\nFuoriServizio=1\r\n")
        << Messaggio{Identita{u8("PC01"), u8("3.0.0"), u8("52:54:00:12:34:56"), true}};
    QTest::newRow("verifica") << Messaggio{Verifica{}} << virgola
                              << QByteArray("TipoMessaggio=102\r\n") << Messaggio{Verifica{}};
    QTest::newRow("presente") << Messaggio{Presente{}} << virgola
                              << QByteArray("TipoMessaggio=103\r\n") << Messaggio{Presente{}};
    // CR and LF are each replaced by a space, hence the two spaces in the result. Left as they
    // were, they would end the Testo line, and the words after them would arrive as a type line of
    // their own. The accented letters take one byte each in the code page, E9 and E8, and not two
    // as in UTF-8.
    QTest::newRow("avviso su più righe diventa una")
        << Messaggio{Avviso{u8("Si chiude\r\nTipoMessaggio=3 alle 20 perché è tardi"), 30}}
        << virgola
        << QByteArray("TipoMessaggio=104\r\nTesto=Si chiude  TipoMessaggio=3 alle 20 perch\xe9 "
                      "\xe8 tardi\r\nSecondi=30\r\n")
        << Messaggio{Avviso{u8("Si chiude  TipoMessaggio=3 alle 20 perché è tardi"), 30}};
    QTest::newRow("fuori servizio")
        << Messaggio{Servizio{true}} << virgola << QByteArray("TipoMessaggio=105\r\nStato=1\r\n")
        << Messaggio{Servizio{true}};
    QTest::newRow("in servizio") << Messaggio{Servizio{false}} << virgola
                                 << QByteArray("TipoMessaggio=105\r\nStato=0\r\n")
                                 << Messaggio{Servizio{false}};
    QTest::newRow("avvertenza su più righe diventa una")
        << Messaggio{Avvertenza{u8("Politiche di Chromium\nnon in vigore")}} << virgola
        << QByteArray("TipoMessaggio=111\r\nTesto=Politiche di Chromium non in vigore\r\n")
        << Messaggio{Avvertenza{u8("Politiche di Chromium non in vigore")}};
    QTest::newRow("spegni") << Messaggio{Spegnimento{false}} << virgola
                            << QByteArray("TipoMessaggio=106\r\n") << Messaggio{Spegnimento{}};
    QTest::newRow("riavvia") << Messaggio{Spegnimento{true}} << virgola
                             << QByteArray("TipoMessaggio=107\r\n") << Messaggio{Spegnimento{true}};
    // Challenges, answers and signatures are raw bytes in the message and hexadecimal on the line,
    // so 32 bytes take 64 digits. Two different fillings make swapped fields show up in the row
    // for Prova.
    const QByteArray uno(32, '\x01');
    const QByteArray due(32, '\xab');
    const QByteArray esaUno("0101010101010101010101010101010101010101010101010101010101010101");
    // The writer uses uppercase digits, while the reader takes either case, so this side of the
    // format is fixed only by the byte comparison.
    const QByteArray esaDue("ABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABABAB");
    QTest::newRow("presentazione con sfida")
        << Messaggio{Presentazione{1, uno}} << virgola
        << QByteArray("TipoMessaggio=100\r\nVersione=1\r\nSfida=" + esaUno + "\r\n")
        << Messaggio{Presentazione{1, uno}};
    QTest::newRow("prova") << Messaggio{Prova{uno, due}} << virgola
                           << QByteArray("TipoMessaggio=108\r\nRisposta=" + esaUno +
                                         "\r\nSfida=" + esaDue + "\r\n")
                           << Messaggio{Prova{uno, due}};
    QTest::newRow("conferma") << Messaggio{Conferma{due}} << virgola
                              << QByteArray("TipoMessaggio=109\r\nRisposta=" + esaDue + "\r\n")
                              << Messaggio{Conferma{due}};
    // The inner message has two lines of its own. Base64 puts them on one line, so their CR LF
    // cannot be mistaken for the end of Contenuto, and they come back byte for byte.
    QTest::newRow("firmato") << Messaggio{Firmato{2, "TipoMessaggio=6\r\nValore=2,50\r\n", uno}}
                             << virgola
                             << QByteArray(
                                    "TipoMessaggio=110\r\nContatore=2\r\n"
                                    "Contenuto=VGlwb01lc3NhZ2dpbz02DQpWYWxvcmU9Miw1MA0K\r\nFirma=" +
                                    esaUno + "\r\n")
                             << Messaggio{Firmato{2, "TipoMessaggio=6\r\nValore=2,50\r\n", uno}};
}

// The exact bytes written, and what the other end reads back from them.
void TestProtocollo::scritturaERitorno() {
    QFETCH(Messaggio, messaggio);
    QFETCH(QChar, separatore);
    QFETCH(QByteArray, byte);
    QFETCH(Messaggio, riletto);
    // The same code page writes and reads, which is what brings the accented letters back.
    const zt::CodePage codePage;
    QCOMPARE(codifica(messaggio, separatore, codePage), byte);

    // From here on the table's bytes are used; the comparison above has already shown that they
    // equal what codifica wrote.
    RicevitoreRichieste ricevitore(codePage);
    const auto richieste = ricevitore.aggiungi(byte);
    // A failed comparison leaves the function, so front() below is reached only when there is a
    // request.
    QCOMPARE(richieste.size(), 1);
    const Lettura lettura = leggiRichiesta(richieste.front(), separatore);
    // An empty optional never equals a message, so ignored and refused readings fail here as well,
    // with their outcome in the failure text.
    QVERIFY2(lettura.messaggio == riletto, qPrintable(descrivi(lettura)));
    // A complete message must leave nothing behind that could join the next one.
    QCOMPARE(ricevitore.byteTrattenuti(), 0);
}

// Each element of letture is one read from the connection, and each expected request is the list
// of its lines without line ends. The cuts between reads can fall anywhere, even inside a line or
// a CR LF pair.
void TestProtocollo::suddivisione_data() {
    QTest::addColumn<QList<QByteArray>>("letture");
    QTest::addColumn<QList<QStringList>>("richieste");

    using Letture = QList<QByteArray>;
    using Richieste = QList<QStringList>;
    const QStringList chiusura{"TipoMessaggio=3"};
    QTest::newRow("CR LF") << Letture{"TipoMessaggio=3\r\n"} << Richieste{chiusura};
    QTest::newRow("CR soli") << Letture{"TipoMessaggio=3\rTipoMessaggio=1\r"}
                             << Richieste{chiusura, {"TipoMessaggio=1"}};
    QTest::newRow("LF soli") << Letture{"TipoMessaggio=3\n"} << Richieste{chiusura};
    // The LF that opens the second read belongs to the CR before it and must not add a line or a
    // request.
    QTest::newRow("CR LF diviso tra due letture")
        << Letture{"TipoMessaggio=3\r", "\nTipoMessaggio=1\r\n"}
        << Richieste{chiusura, {"TipoMessaggio=1"}};
    QTest::newRow("credito diviso tra due letture")
        << Letture{"TipoMessaggio=6\r\nVal", "ore=0,75\r\n"}
        << Richieste{{"TipoMessaggio=6", "Valore=0,75"}};
    // A type that needs fields is held back until they arrive. Given out at the end of the first
    // read, the credit would have no amount and would be read as an error.
    QTest::newRow("credito che aspetta il valore") << Letture{"TipoMessaggio=6\r\n", "Valore=1\r\n"}
                                                   << Richieste{{"TipoMessaggio=6", "Valore=1"}};
    // A new type line closes the request before it, complete or not. The credit comes out without
    // its amount, and leggiRichiesta then gives the error for an empty value.
    QTest::newRow("credito senza valore chiuso dal tipo seguente")
        << Letture{"TipoMessaggio=6\r\nTipoMessaggio=3\r\n"}
        << Richieste{{"TipoMessaggio=6"}, chiusura};
    QTest::newRow("identità che aspetta i suoi campi")
        << Letture{"TipoMessaggio=101\r\nComputer=PC01\r\n",
                   "Versione=1\r\nMAC=\r\nFuoriServizio=0\r\n"}
        << Richieste{
               {"TipoMessaggio=101", "Computer=PC01", "Versione=1", "MAC=", "FuoriServizio=0"}};
    QTest::newRow("avviso incompleto chiuso dal tipo seguente")
        << Letture{"TipoMessaggio=104\r\nTesto=ciao\r\n", "TipoMessaggio=3\r\n"}
        << Richieste{{"TipoMessaggio=104", "Testo=ciao"}, chiusura};
    // Lines before a type line belong to the request that follows, and here they already supply
    // what the credit needs, so it does not wait.
    QTest::newRow("righe prima del tipo") << Letture{"Valore=1,25\nTipoMessaggio=6\n"}
                                          << Richieste{{"Valore=1,25", "TipoMessaggio=6"}};
    QTest::newRow("due richieste in una lettura")
        << Letture{"TipoMessaggio=6\r\nValore=1,00\r\nTipoMessaggio=3\r\n"}
        << Richieste{{"TipoMessaggio=6", "Valore=1,00"}, chiusura};
    QTest::newRow("righe vuote saltate")
        << Letture{"\r\n\n\rTipoMessaggio=3\r\n\r\n"} << Richieste{chiusura};
    // Until a line end arrives the type could still grow another digit, so nothing is given out.
    QTest::newRow("riga senza fine in attesa") << Letture{"TipoMessaggio=3"} << Richieste{};
    // The first TipoMessaggio=1 is the tail of the overlong line, not a line of its own. It is
    // dropped with the rest, and cutting starts again after the CR LF.
    QTest::newRow("riga troppo lunga scartata fino alla sua fine")
        << Letture{QByteArray(5000, 'x') + "TipoMessaggio=1\r\nTipoMessaggio=3\r\n"}
        << Richieste{chiusura};
    // The line grows to 3014 characters in the first read and 6014 in the second. The receiver has
    // to remember that it is discarding until the LF of the third read, or the leftover digits
    // would start a new line.
    QTest::newRow("riga troppo lunga su più letture")
        << Letture{"TipoMessaggio=" + QByteArray(3000, '3'), QByteArray(3000, '3'),
                   "\nTipoMessaggio=3\n"}
        << Richieste{chiusura};
    // Lines that make no request, then a credit: only the last 32 stay with it, and the credit
    // still waits for its amount however many came before in the same read.
    const auto estranee = [](int quante) {
        QByteArray byte;
        QStringList tenute;
        for (int i = 0; i < quante; ++i) {
            byte += "riga " + QByteArray::number(i) + "\r\n";
            // With 40 lines the ones kept are "riga 8" to "riga 39"; the older ones are the first
            // to go.
            if (i >= quante - 32)
                tenute << QStringLiteral("riga %1").arg(i);
        }
        return std::pair{byte, tenute};
    };
    for (const int quante : {40, 64, 65, 500}) {
        const auto [byte, tenute] = estranee(quante);
        // The credit's own two lines come on top of the 32, so the expected request has 34 lines.
        const QStringList credito = tenute + QStringList{"TipoMessaggio=6", "Valore=4,00"};
        QTest::addRow("%d righe estranee e un credito in una lettura", quante)
            << Letture{byte + "TipoMessaggio=6\r\nValore=4,00\r\n"} << Richieste{credito};
        QTest::addRow("%d righe estranee e un credito che aspetta il valore", quante)
            << Letture{byte + "TipoMessaggio=6\r\n", "Valore=4,00\r\n"} << Richieste{credito};
    }
    // The length is given because the text starts with a null byte, where a plain C string would
    // end: 1 null, 15 characters and the LF make 17. The null stays part of the name, which is
    // then no longer TipoMessaggio, so no request comes out.
    QTest::newRow("byte nulli nel nome")
        << Letture{QByteArray("\0TipoMessaggio=3\n", 17)} << Richieste{};
    // A close needs no fields, yet a further line in the same read still goes with it. The byte E8
    // shows that a receiver made without arguments decodes with the default code page.
    QTest::newRow("code page della postazione")
        << Letture{"TipoMessaggio=3\r\nNota=perch\xe8\r\n"}
        << Richieste{{"TipoMessaggio=3", u8("Nota=perchè")}};
}

void TestProtocollo::suddivisione() {
    QFETCH(QList<QByteArray>, letture);
    QFETCH(QList<QStringList>, richieste);
    // One receiver serves all the reads of a row, because what it holds between them is what is
    // being tested.
    RicevitoreRichieste ricevitore;
    QList<QStringList> ricevute;
    for (const QByteArray& dati : letture)
        ricevute << ricevitore.aggiungi(dati);
    QCOMPARE(ricevute, richieste);
}

// 10 MB of random bytes and of bytes without line ends: what is kept stays within the bound,
// every request read from them gives an outcome, and a real request afterwards still counts.
void TestProtocollo::inondazioneConMemoriaLimitata() {
    RicevitoreRichieste ricevitore;
    // One block is 1 MiB, fed below in 16 reads of 64 KiB.
    QByteArray casuale(1 << 20, '\0');
    auto* generatore = QRandomGenerator::global();
    for (auto& c : casuale)
        c = static_cast<char>(generatore->bounded(256));
    const QByteArray senzaFine(1 << 20, 'x');
    // Complete lines that never form a request test the limit on the number of held lines, whereas
    // senzaFine tests the length of a single one.
    const QByteArray soloNomi = QByteArray("Nome=valore\n").repeated(100000);
    // Room for one raw line plus massimoRighe + 1 decoded ones, counted twice because a QString
    // takes two bytes per UTF-16 unit.
    const qsizetype limite =
        RicevitoreRichieste::massimoRiga +
        (RicevitoreRichieste::massimoRighe + 1) * 2 * RicevitoreRichieste::massimoRiga;
    for (const QByteArray& blocco : {casuale, senzaFine, soloNomi, casuale, senzaFine}) {
        for (qsizetype i = 0; i < blocco.size(); i += 64 * 1024) {
            // The outcome does not matter for noise; it is enough that the reading returns for
            // whatever the receiver gives out.
            for (const QStringList& richiesta : ricevitore.aggiungi(blocco.mid(i, 64 * 1024)))
                (void)leggiRichiesta(richiesta, QLatin1Char(','));
            // Checked after every read, since a peak in the middle of a block would not show at
            // its end.
            QVERIFY2(ricevitore.byteTrattenuti() <= limite,
                     qPrintable(QString::number(ricevitore.byteTrattenuti())));
        }
    }
    // The last block has no line end, so the receiver is still discarding. The leading CR LF
    // finishes that line; without it the type line would be thrown away as part of it.
    const auto richieste =
        ricevitore.aggiungi("\r\nTipoMessaggio=6\r\nValore=4,00\r\nTipoMessaggio=3\r\n");
    QVERIFY(!richieste.isEmpty());
    // Lines held from the noise may stand before the credit in this request, but the fields are
    // looked up by name.
    const Lettura credito = leggiRichiesta(richieste.front(), QLatin1Char(','));
    QCOMPARE(descrivi(credito), QStringLiteral("credito 4"));
    QCOMPARE(descrivi(leggiRichiesta(richieste.back(), QLatin1Char(','))),
             QStringLiteral("chiusura"));
}

void TestProtocollo::azzeraDimenticaLeRigheInAttesa() {
    RicevitoreRichieste ricevitore;
    // Two kinds of state are now pending: a complete type line that waits for its amount, and the
    // unfinished line "Val".
    QVERIFY(ricevitore.aggiungi("TipoMessaggio=6\r\nVal").isEmpty());
    QVERIFY(ricevitore.byteTrattenuti() > 0);
    ricevitore.azzera();
    QCOMPARE(ricevitore.byteTrattenuti(), 0);
    // Had either part survived, "ore=1" would have completed the amount of the old credit. Instead
    // it is an unrelated line that goes with the next request. The outer parentheses keep the
    // macro from splitting its argument at the comma inside the braces.
    QCOMPARE(ricevitore.aggiungi("ore=1\r\nTipoMessaggio=3\r\n"),
             (QList<QStringList>{{"ore=1", "TipoMessaggio=3"}}));
}

// QCoreApplication is enough here, so the test runs without a display.
QTEST_GUILESS_MAIN(TestProtocollo)
#include "test_protocollo.moc"
