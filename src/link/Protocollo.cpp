/*
 * Converts the link's messages to text lines and bytes and back, without keeping any state between
 * calls. To write, righe visits the variant twice, once for the type number and once for the
 * further lines, and codificaRighe turns the result into bytes. To read, leggiRichiesta looks up
 * the type line, handles the four oldest types itself and passes the rest to leggiNuovo. Both
 * directions share the same type numbers and line names, so a change to one must be matched in the
 * other and in righeRichieste.
 */
#include "link/Protocollo.h"

#include "config/Conversioni.h"
#include "platform/codepage/CodePage.h"

namespace zt::collegamento {

namespace {

// These numbers travel on the wire, so changing one breaks the exchange with peers that use the
// old value.
constexpr qint32 tipoLogin = 1;
constexpr qint32 tipoLogout = 2;
constexpr qint32 tipoChiusura = 3;
constexpr qint32 tipoCredito = 6;
constexpr qint32 tipoPresentazione = 100;
constexpr qint32 tipoIdentita = 101;
constexpr qint32 tipoVerifica = 102;
constexpr qint32 tipoPresente = 103;
constexpr qint32 tipoAvviso = 104;
constexpr qint32 tipoServizio = 105;
constexpr qint32 tipoSpegni = 106;
constexpr qint32 tipoRiavvia = 107;
constexpr qint32 tipoProva = 108;
constexpr qint32 tipoConferma = 109;
constexpr qint32 tipoFirmato = 110;
constexpr qint32 tipoAvvertenza = 111;

// Longest name, version or address kept from a workstation's identity.
constexpr qsizetype massimoIdentita = 64;
// Longest warning a workstation gives of itself.
constexpr qsizetype massimoAvvertenza = 200;
// Longest time a text stays on the customer's screen.
constexpr qint32 massimoSecondi = 3600;

// Blanks and control characters removed at both ends.
QString rifila(QStringView testo) {
    // Works on indices and copies once at the end. A text made only of blanks brings both indices
    // together and gives an empty string; a non-breaking space is above 0x20 and stays.
    qsizetype inizio = 0;
    qsizetype fine = testo.size();
    while (inizio < fine && testo.at(inizio).unicode() <= 0x20)
        ++inizio;
    while (fine > inizio && testo.at(fine - 1).unicode() <= 0x20)
        --fine;
    return testo.mid(inizio, fine - inizio).toString();
}

Lettura errore(const char* forma, const QString& testo) {
    // The form is decoded as UTF-8 because the messages contain accented letters; its %1 takes the
    // offending text.
    return {std::nullopt, QString::fromUtf8(forma).arg(testo)};
}

QString riga(QStringView nome, const QString& valore) {
    return nome.toString() + QLatin1Char('=') + valore;
}

// At least two decimals, at most four, no exponent.
QString importoInTesto(double importo, QChar separatoreDecimale) {
    // Written with four decimals and then shortened: 12.5 becomes "12.5000", loses zeros while
    // more than two decimals remain, and ends as "12.50", or "12,50" with a comma as separator.
    // 0.1234 keeps all four.
    QString testo = QString::number(importo, 'f', 4);
    const qsizetype punto = testo.indexOf(QLatin1Char('.'));
    if (punto < 0) // not finite: no number the other side could read, but no crash either
        return testo;
    while (testo.size() - punto > 3 && testo.endsWith(QLatin1Char('0')))
        testo.chop(1);
    testo.replace(punto, 1, separatoreDecimale);
    return testo;
}

// There is no catch-all here, so a new alternative in Messaggio does not compile until it has a
// number. Two cases depend on the value: AltroTipo returns the number it carries, and Spegnimento
// chooses between two types.
struct Tipo {
    qint32 operator()(const Login&) const { return tipoLogin; }
    qint32 operator()(const Logout&) const { return tipoLogout; }
    qint32 operator()(const ChiusuraSessione&) const { return tipoChiusura; }
    qint32 operator()(const Credito&) const { return tipoCredito; }
    qint32 operator()(const AltroTipo& m) const { return m.tipo; }
    qint32 operator()(const Presentazione&) const { return tipoPresentazione; }
    qint32 operator()(const Identita&) const { return tipoIdentita; }
    qint32 operator()(const Verifica&) const { return tipoVerifica; }
    qint32 operator()(const Presente&) const { return tipoPresente; }
    qint32 operator()(const Avviso&) const { return tipoAvviso; }
    qint32 operator()(const Servizio&) const { return tipoServizio; }
    qint32 operator()(const Spegnimento& m) const { return m.riavvio ? tipoRiavvia : tipoSpegni; }
    qint32 operator()(const Prova&) const { return tipoProva; }
    qint32 operator()(const Conferma&) const { return tipoConferma; }
    qint32 operator()(const Firmato&) const { return tipoFirmato; }
    qint32 operator()(const Avvertenza&) const { return tipoAvvertenza; }
};

QString esa(const QByteArray& byte) {
    return QString::fromLatin1(byte.toHex().toUpper());
}

// The further lines of each message after its type line.
struct Campi {
    QChar separatore;
    QStringList operator()(const Credito& m) const {
        return {riga(nomeValore, importoInTesto(m.importo, separatore))};
    }
    QStringList operator()(const Presentazione& m) const {
        QStringList esito{riga(nomeVersione, QString::number(m.versione))};
        if (!m.sfida.isEmpty()) // without a key, the older announcement's bytes
            esito << riga(nomeSfida, esa(m.sfida));
        return esito;
    }
    QStringList operator()(const Prova& m) const {
        return {riga(nomeRisposta, esa(m.risposta)), riga(nomeSfida, esa(m.sfida))};
    }
    QStringList operator()(const Conferma& m) const {
        return {riga(nomeRisposta, esa(m.risposta))};
    }
    QStringList operator()(const Firmato& m) const {
        // Base64 keeps the CR LF of the inner message out of this line. Its padding "=" does no
        // harm, because valore splits a line at the first "=" only.
        return {riga(nomeContatore, QString::number(m.contatore)),
                riga(nomeContenuto, QString::fromLatin1(m.contenuto.toBase64())),
                riga(nomeFirma, esa(m.firma))};
    }
    QStringList operator()(const Identita& m) const {
        return {
            riga(nomeComputer, testoSuUnaRiga(m.computer, massimoIdentita)),
            riga(nomeVersione, testoSuUnaRiga(m.versione, massimoIdentita)),
            riga(nomeMac, testoSuUnaRiga(m.mac, massimoIdentita)),
            riga(nomeFuoriServizio, m.fuoriServizio ? QStringLiteral("1") : QStringLiteral("0"))};
    }
    QStringList operator()(const Avviso& m) const {
        return {riga(nomeTesto, testoSuUnaRiga(m.testo)),
                riga(nomeSecondi, QString::number(m.secondi))};
    }
    QStringList operator()(const Servizio& m) const {
        return {riga(nomeStato, m.fuoriServizio ? QStringLiteral("1") : QStringLiteral("0"))};
    }
    QStringList operator()(const Avvertenza& m) const {
        return {riga(nomeTesto, testoSuUnaRiga(m.testo, massimoAvvertenza))};
    }
    // Taken by the messages without an overload above, which send their type line alone. A new
    // message with fields needs its own overload: without one it still compiles, but its fields
    // are not sent.
    template <typename T> QStringList operator()(const T&) const { return {}; }
};

// A 0 or 1 line; nothing when missing or anything else.
std::optional<bool> indicatore(const QStringList& righe, QStringView nome) {
    // A missing line gives an empty optional, which equals neither string and so falls through to
    // the last return.
    const auto testo = valore(righe, nome);
    if (testo == QLatin1String("1"))
        return true;
    if (testo == QLatin1String("0"))
        return false;
    return std::nullopt;
}

// Exactly `n` bytes written as hexadecimal digits; nothing otherwise.
std::optional<QByteArray> byteEsadecimali(const std::optional<QString>& testo, qsizetype n) {
    // A 32-byte value must be exactly 64 digits. The digits are checked one by one because fromHex
    // skips characters it does not know instead of failing, which would give fewer bytes than
    // asked.
    if (!testo || testo->size() != 2 * n)
        return std::nullopt;
    for (const QChar c : *testo) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f')))
            return std::nullopt;
    }
    return QByteArray::fromHex(testo->toLatin1());
}

// A counter: decimal digits only, from 1.
std::optional<quint64> contatore(const std::optional<QString>& testo) {
    // The largest quint64, 18446744073709551615, has 20 digits, so anything longer cannot fit.
    // Checking the digits first rules out the signs and blanks that toULongLong would accept.
    if (!testo || testo->isEmpty() || testo->size() > 20)
        return std::nullopt;
    for (const QChar c : *testo) {
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return std::nullopt;
    }
    bool ok = false;
    // A 20-digit number can still overflow; the conversion reports that through ok. Zero is
    // refused because sigilla starts counting at 1.
    const quint64 n = testo->toULongLong(&ok, 10);
    if (!ok || n == 0)
        return std::nullopt;
    return n;
}

std::optional<Messaggio> leggiFirmato(const QStringList& righe) {
    // Only the form is checked here: whether the tag is right and the counter is the next one is
    // decided by CanaleFirmato::apri, which needs the connection's state.
    const auto numero = contatore(valore(righe, nomeContatore));
    const auto firma = byteEsadecimali(valore(righe, nomeFirma), lunghezzaFirma);
    const auto contenuto = valore(righe, nomeContenuto);
    if (!numero || !firma || !contenuto)
        return std::nullopt;
    // With this option a character outside the Base64 alphabet is an error; by default it would be
    // skipped and the content would decode to something else.
    const auto byte = QByteArray::fromBase64Encoding(contenuto->toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    if (!byte || byte.decoded.isEmpty())
        return std::nullopt;
    return Firmato{*numero, byte.decoded, *firma};
}

// The new messages: a malformed one is ignored, never shown to the customer.
std::optional<Messaggio> leggiNuovo(qint32 tipo, const QStringList& righe) {
    switch (tipo) {
    case tipoPresentazione: {
        const auto versione = testoInIntero(valore(righe, nomeVersione).value_or(QString()));
        if (!versione || *versione < 1)
            return std::nullopt;
        // An older station sends no challenge; a malformed one makes no announcement.
        const auto sfida = valore(righe, nomeSfida);
        if (!sfida)
            return Presentazione{*versione, {}};
        // A "Sfida" line with an empty value counts as present and fails the length check, so it
        // is not mistaken for an announcement without a key.
        const auto byte = byteEsadecimali(sfida, lunghezzaSfida);
        if (!byte)
            return std::nullopt;
        return Presentazione{*versione, *byte};
    }
    case tipoProva: {
        const auto risposta = byteEsadecimali(valore(righe, nomeRisposta), lunghezzaFirma);
        const auto sfida = byteEsadecimali(valore(righe, nomeSfida), lunghezzaSfida);
        if (!risposta || !sfida)
            return std::nullopt;
        return Prova{*risposta, *sfida};
    }
    case tipoConferma: {
        const auto risposta = byteEsadecimali(valore(righe, nomeRisposta), lunghezzaFirma);
        if (!risposta)
            return std::nullopt;
        return Conferma{*risposta};
    }
    case tipoFirmato:
        return leggiFirmato(righe);
    case tipoIdentita: {
        const auto computer = valore(righe, nomeComputer);
        // The computer's name is the only line an identity cannot do without. A missing version or
        // MAC becomes empty, a missing or unreadable "FuoriServizio" counts as in service, and
        // longer texts are cut to 64 characters rather than refused.
        if (!computer || computer->isEmpty())
            return std::nullopt;
        return Identita{computer->left(massimoIdentita),
                        valore(righe, nomeVersione).value_or(QString()).left(massimoIdentita),
                        valore(righe, nomeMac).value_or(QString()).left(massimoIdentita),
                        indicatore(righe, nomeFuoriServizio).value_or(false)};
    }
    case tipoVerifica:
        return Verifica{};
    case tipoPresente:
        return Presente{};
    case tipoAvviso: {
        const auto testo = valore(righe, nomeTesto);
        const auto secondi = testoInIntero(valore(righe, nomeSecondi).value_or(QString()));
        // Zero and 3600 seconds are both accepted. An empty text is refused here, unlike in an
        // Avvertenza.
        if (!testo || testo->isEmpty() || !secondi || *secondi < 0 || *secondi > massimoSecondi)
            return std::nullopt;
        return Avviso{*testo, *secondi};
    }
    case tipoServizio: {
        const auto stato = indicatore(righe, nomeStato);
        if (!stato)
            return std::nullopt;
        return Servizio{*stato};
    }
    case tipoAvvertenza: {
        const auto testo = valore(righe, nomeTesto);
        // Only a missing line is refused: an empty text is a real message, the one that withdraws
        // an earlier warning.
        if (!testo)
            return std::nullopt;
        return Avvertenza{testo->left(massimoAvvertenza)};
    }
    case tipoSpegni:
        return Spegnimento{false};
    case tipoRiavvia:
        return Spegnimento{true};
    default:
        // An unknown number still yields a message, while a known type with bad fields yields
        // nothing, so callers can tell the two apart.
        return AltroTipo{tipo};
    }
}

} // namespace

bool haNome(const QString& riga, QStringView nome) {
    // The name is compared as it stands, without trimming: "valore=5" matches "Valore", but
    // "Valore =5" does not.
    const qsizetype uguale = riga.indexOf(QLatin1Char('='));
    return uguale >= 0 && QStringView(riga).left(uguale).compare(nome, Qt::CaseInsensitive) == 0;
}

std::optional<QString> valore(const QStringList& righe, QStringView nome) {
    // The first match decides even when its value is empty; later lines with the same name are not
    // looked at. Everything after the first "=" belongs to the value, so "Testo=a=b" gives "a=b".
    for (const QString& r : righe) {
        if (haNome(r, nome))
            return rifila(QStringView(r).mid(r.indexOf(QLatin1Char('=')) + 1));
    }
    return std::nullopt;
}

Lettura leggiRichiesta(const QStringList& righe, QChar separatoreDecimale) {
    const auto tipo = valore(righe, nomeTipo);
    // No type at all is not an error: the result has neither a message nor an error text. A type
    // that is not an integer has no message but does carry the text.
    if (!tipo || tipo->isEmpty())
        return {};
    const auto numero = testoInIntero(*tipo);
    if (!numero)
        return errore("'%1' non è un valore intero valido", *tipo);
    switch (*numero) {
    case tipoLogin:
        return {Login{}, {}};
    case tipoLogout:
        return {Logout{}, {}};
    case tipoChiusura:
        return {ChiusuraSessione{}, {}};
    case tipoCredito: {
        // A missing "Valore" line is treated like an empty value. The separator must be the one
        // the sender wrote with.
        const QString testo = valore(righe, nomeValore).value_or(QString());
        const auto importo = testoInDecimale(testo, separatoreDecimale);
        if (!importo)
            return errore("'%1' non è un valore decimale valido", testo);
        return {Credito{*importo}, {}};
    }
    default:
        // The error text stays empty even when leggiNuovo returns nothing, so a malformed newer
        // message looks to the caller like a request without a type.
        return {leggiNuovo(*numero, righe), {}};
    }
}

QList<QStringView> righeRichieste(qint32 tipo) {
    // These lists must agree with the lines Campi writes: a name listed here that the sender
    // leaves out would keep its request from ever being complete.
    switch (tipo) {
    case tipoCredito:
        return {nomeValore};
    case tipoPresentazione:
        // "Sfida" is not listed because a station without a key does not send it, and its
        // announcement would otherwise stay incomplete.
        return {nomeVersione};
    case tipoIdentita:
        return {nomeComputer, nomeVersione, nomeMac, nomeFuoriServizio};
    case tipoAvviso:
        return {nomeTesto, nomeSecondi};
    case tipoServizio:
        return {nomeStato};
    case tipoAvvertenza:
        return {nomeTesto};
    case tipoProva:
        return {nomeRisposta, nomeSfida};
    case tipoConferma:
        return {nomeRisposta};
    case tipoFirmato:
        return {nomeContatore, nomeContenuto, nomeFirma};
    default:
        return {};
    }
}

QString testoSuUnaRiga(const QString& testo, qsizetype massimo) {
    // Cut first and then replaced one character for one, so the length stays within the limit.
    // "a\r\nTipoMessaggio=3" becomes "a", two blanks and "TipoMessaggio=3", all on one line.
    QString esito = testo.left(massimo);
    for (QChar& c : esito) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return esito;
}

QStringList righe(const Messaggio& messaggio, QChar separatoreDecimale) {
    // The type line comes first and the fields follow in the order Campi gives them. The separator
    // matters only for a credit.
    QStringList esito{riga(nomeTipo, QString::number(std::visit(Tipo{}, messaggio)))};
    esito << std::visit(Campi{separatoreDecimale}, messaggio);
    return esito;
}

QByteArray codificaRighe(const QStringList& righe, const CodePage& codePage) {
    QByteArray byte;
    for (const QString& r : righe)
        byte += codePage.codifica(r) + "\r\n";
    return byte;
}

QByteArray codifica(const Messaggio& messaggio, QChar separatoreDecimale,
                    const CodePage& codePage) {
    // The bytes depend on the separator and the code page, so the reader must use the same two to
    // get the same message back.
    return codificaRighe(righe(messaggio, separatoreDecimale), codePage);
}

} // namespace zt::collegamento
