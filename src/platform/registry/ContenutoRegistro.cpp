/*
 * Keeps the keys and values of a REGEDIT4 text in memory, reads them from such a text and writes
 * them back. Reading joins continued lines, then adds each value to the key opened last; the first
 * malformed line throws ErroreRegistro. Keys stay in m_chiavi in creation order, which is also the
 * output order, while m_indice maps the lower-cased path to the position there. crea extends both
 * together, and they must stay in step. Key and value names match without regard to case and keep
 * the spelling they were first stored with.
 */
#include "platform/registry/ContenutoRegistro.h"

#include <QSet>

namespace zt {

namespace {

const QString kIntestazione = QStringLiteral("REGEDIT4");

// The message starts with the line number, as in "riga 3: ...". Callers rely on this not
// returning: they go on without a return after a failed check.
[[noreturn]] void danneggiato(int riga, const QString& perche) {
    throw ErroreRegistro(QStringLiteral("riga %1: %2").arg(riga).arg(perche).toStdString());
}

// Each path must pass through here before it meets m_indice, or a path in another case would miss
// its key.
QString chiaveIndice(const QString& percorso) {
    return percorso.toLower();
}

// A quoted text starting at `pos` (on the opening quote); moves `pos` past the closing quote.
bool leggiVirgolettato(const QString& riga, int& pos, QString& out) {
    if (pos >= riga.size() || riga[pos] != QLatin1Char('"'))
        return false;
    out.clear();
    for (int i = pos + 1; i < riga.size(); ++i) {
        const QChar c = riga[i];
        if (c == QLatin1Char('\\') && i + 1 < riga.size()) {
            // Only a backslash or a quote can be escaped. Before another character the backslash
            // is ordinary text, so "C:\temp" keeps it.
            const QChar n = riga[i + 1];
            if (n == QLatin1Char('\\') || n == QLatin1Char('"')) {
                out += n;
                ++i;
                continue;
            }
        }
        if (c == QLatin1Char('"')) {
            pos = i + 1;
            return true;
        }
        out += c;
    }
    // No closing quote: pos has not moved, but out already holds the text read so far.
    return false;
}

// Escapes the two characters that leggiVirgolettato unescapes, so a"b is written as "a\"b" and
// reads back the same.
QString virgolette(const QString& s) {
    QString out = QStringLiteral("\"");
    for (const QChar c : s) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out + QLatin1Char('"');
}

// "aa,bb,cc" into bytes; false on anything else.
bool leggiByte(const QString& dati, QByteArray& out) {
    out.clear();
    const QString compatti = QString(dati).remove(QLatin1Char(' ')).remove(QLatin1Char('\t'));
    // "hex:" with nothing after it is a valid empty value; splitting the empty text would give one
    // empty part and fail below.
    if (compatti.isEmpty())
        return true;
    for (const QString& parte : compatti.split(QLatin1Char(','))) {
        bool ok = false;
        const uint b = parte.toUInt(&ok, 16);
        // Exactly two digits per byte: "a", "00a" and the empty part after a trailing comma are
        // refused.
        if (!ok || parte.size() != 2 || b > 0xFF)
            return false;
        out.append(static_cast<char>(b));
    }
    return true;
}

// Two lower-case digits per byte, in the form leggiByte accepts. The cast keeps bytes above 0x7F
// from turning negative where char is signed.
QString scriviByte(const QByteArray& b) {
    QStringList parti;
    for (const char c : b)
        parti << QStringLiteral("%1").arg(static_cast<uchar>(c), 2, 16, QLatin1Char('0'));
    return parti.join(QLatin1Char(','));
}

// Text values of REGEDIT4 binary form: the text's bytes and one terminating zero. Only that one
// goes: zeros before it belong to the text, as written.
QString testoDaByte(QByteArray b) {
    if (b.endsWith('\0'))
        b.chop(1);
    return QString::fromUtf8(b);
}

// A line break inside quotes would split the value over two lines, so datiDi writes texts with
// characters below 0x20 as bytes.
bool haControlli(const QString& s) {
    for (const QChar c : s)
        if (c.unicode() < 0x20)
            return true;
    return false;
}

// The type follows from how the data begins: a quote, "dword:", or "hex:" and "hex(n):". The name
// is left for the caller to set; riga serves only the error message.
ContenutoRegistro::Valore leggiDati(const QString& dati, int riga) {
    ContenutoRegistro::Valore v;
    if (dati.startsWith(QLatin1Char('"'))) {
        int pos = 0;
        if (!leggiVirgolettato(dati, pos, v.testo) || !dati.mid(pos).trimmed().isEmpty())
            danneggiato(riga, QStringLiteral("testo tra virgolette non valido"));
        v.tipo = TipoValore::Testo;
        return v;
    }
    // Without a colon the whole text becomes the type and resto stays empty, so a bare "dword" or
    // "hex" is refused further on.
    const auto dp = dati.indexOf(QLatin1Char(':'));
    const QString tipo = dp < 0 ? dati : dati.left(dp).trimmed().toLower();
    const QString resto = dp < 0 ? QString() : dati.mid(dp + 1).trimmed();
    if (tipo == QLatin1String("dword")) {
        bool ok = false;
        // The digits are hexadecimal: "0000000a" gives 10. Fewer than eight are accepted, more are
        // not.
        v.dword = resto.toUInt(&ok, 16);
        if (!ok || resto.isEmpty() || resto.size() > 8)
            danneggiato(riga, QStringLiteral("numero dword non valido"));
        v.tipo = TipoValore::Dword;
        return v;
    }
    QByteArray byte;
    const bool esadecimale =
        dp >= 0 && (tipo == QLatin1String("hex") ||
                    (tipo.startsWith(QLatin1String("hex(")) && tipo.endsWith(QLatin1Char(')'))));
    if (!esadecimale || !leggiByte(resto, byte))
        danneggiato(riga, QStringLiteral("dati del valore non riconosciuti"));
    if (tipo == QLatin1String("hex(1)")) {
        v.tipo = TipoValore::Testo;
        v.testo = testoDaByte(byte);
    } else if (tipo == QLatin1String("hex(2)")) {
        v.tipo = TipoValore::TestoEspandibile;
        v.testo = testoDaByte(byte);
    } else {
        // Other types are kept as text in one uniform layout: "HEX(7):AA, BB" becomes
        // "hex(7):aa,bb". Spacing and letter case in the source therefore do not count as a
        // difference in uguali.
        v.tipo = TipoValore::Altro;
        v.grezzo = tipo + QLatin1Char(':') + scriviByte(byte);
    }
    return v;
}

QString datiDi(const ContenutoRegistro::Valore& v) {
    switch (v.tipo) {
    case TipoValore::Dword:
        // Padded to eight digits: 10 is written as dword:0000000a.
        return QStringLiteral("dword:%1").arg(v.dword, 8, 16, QLatin1Char('0'));
    case TipoValore::Testo:
        if (!haControlli(v.testo))
            return virgolette(v.testo);
        return QStringLiteral("hex(1):") + scriviByte(v.testo.toUtf8() + QByteArray(1, '\0'));
    case TipoValore::TestoEspandibile:
        // Written as bytes even when the text is plain, because a quoted text would read back as
        // Testo and lose its type.
        return QStringLiteral("hex(2):") + scriviByte(v.testo.toUtf8() + QByteArray(1, '\0'));
    case TipoValore::Altro:
    case TipoValore::Nessuno:
        break;
    }
    return v.grezzo;
}

// Leaves the name out, since imposta has already matched it. Fields the type does not use are
// compared too, so a leftover testo in a Dword value counts as a change.
bool uguali(const ContenutoRegistro::Valore& a, const ContenutoRegistro::Valore& b) {
    return a.tipo == b.tipo && a.dword == b.dword && a.testo == b.testo && a.grezzo == b.grezzo;
}

// Physical lines joined where a binary value continues on the next line ("\" at the end).
QList<std::pair<int, QString>> righeLogiche(const QString& testo) {
    QList<std::pair<int, QString>> out;
    const QStringList fisiche = testo.split(QLatin1Char('\n'));
    for (int i = 0; i < fisiche.size(); ++i) {
        QString riga = fisiche[i];
        if (riga.endsWith(QLatin1Char('\r')))
            riga.chop(1);
        // The number of the first physical line, so an error in a joined value points to where the
        // value begins.
        const int numero = i + 1;
        // A line ending in "hex:01,\" followed by "  02" becomes "hex:01,02". Lines that open with
        // "[" are not joined, and a backslash on the last line stays in place.
        while (riga.endsWith(QLatin1Char('\\')) && !riga.trimmed().startsWith(QLatin1Char('[')) &&
               i + 1 < fisiche.size()) {
            riga.chop(1);
            QString seguito = fisiche[++i];
            if (seguito.endsWith(QLatin1Char('\r')))
                seguito.chop(1);
            riga += seguito.trimmed();
        }
        out.append({numero, riga});
    }
    return out;
}

} // namespace

// An empty component (a doubled, leading or trailing separator) names no key of its own: the
// same key must be found whichever way its path is written, or a file would hold it twice.
QString ContenutoRegistro::normalizza(const QString& chiave) {
    const QLatin1Char separatore('\\');
    // Most paths are already clean: keep them without splitting them into pieces.
    if (!chiave.startsWith(separatore) && !chiave.endsWith(separatore) &&
        !chiave.contains(QLatin1String("\\\\")))
        return chiave;
    // "\A\\B\" becomes "A\B"; a path made of separators alone becomes empty, which stands for the
    // root.
    return chiave.split(separatore, Qt::SkipEmptyParts).join(separatore);
}

ContenutoRegistro ContenutoRegistro::daTesto(const QString& testo, const QString& nomeRadice) {
    ContenutoRegistro c;
    // The header is checked at the first line that is neither blank nor a comment, so a text
    // without such a line gives empty content and no error.
    bool intestato = false;
    bool inChiave = false;
    QString corrente;
    for (const auto& [numero, grezza] : righeLogiche(testo)) {
        const QString riga = grezza.trimmed();
        if (riga.isEmpty() || riga.startsWith(QLatin1Char(';')))
            continue;
        if (!intestato) {
            if (riga != kIntestazione)
                danneggiato(numero, QStringLiteral("manca l'intestazione REGEDIT4"));
            intestato = true;
            continue;
        }
        if (riga.startsWith(QLatin1Char('['))) {
            if (!riga.endsWith(QLatin1Char(']')))
                danneggiato(numero, QStringLiteral("nome di chiave non chiuso"));
            const QString percorso = riga.mid(1, riga.size() - 2);
            // The root alone and paths below it are tested apart, with the separator in the second
            // test: for the root R, "R\A" passes and "R2\A" is refused.
            const bool radice = percorso.compare(nomeRadice, Qt::CaseInsensitive) == 0;
            if (!radice &&
                !percorso.startsWith(nomeRadice + QLatin1Char('\\'), Qt::CaseInsensitive))
                danneggiato(numero, QStringLiteral("la chiave non è sotto %1").arg(nomeRadice));
            // Keeps the path, not the reference, because later calls may add to m_chiavi. A key
            // listed twice leads to the same entry, so its values are merged.
            corrente = c.crea(radice ? QString() : percorso.mid(nomeRadice.size() + 1)).percorso;
            inChiave = true;
            continue;
        }
        if (!inChiave)
            danneggiato(numero, QStringLiteral("valore fuori da una chiave"));
        QString nome;
        int pos = 0;
        // "@" marks the unnamed value: nome stays empty, and testo() turns an empty name back into
        // "@".
        if (riga.startsWith(QLatin1Char('@')))
            pos = 1;
        else if (!leggiVirgolettato(riga, pos, nome))
            danneggiato(numero, QStringLiteral("riga non riconosciuta"));
        while (pos < riga.size() && riga[pos].isSpace())
            ++pos;
        if (pos >= riga.size() || riga[pos] != QLatin1Char('='))
            danneggiato(numero, QStringLiteral("manca \"=\""));
        Valore v = leggiDati(riga.mid(pos + 1).trimmed(), numero);
        v.nome = nome;
        // If a name occurs twice in one key, the later line replaces the earlier one.
        c.imposta(corrente, std::move(v));
    }
    return c;
}

QString ContenutoRegistro::testo(const QString& nomeRadice) const {
    const QString fine = QStringLiteral("\r\n");
    QString out = kIntestazione + fine;
    // Parents come before their children because crea stores them first. A parent made only on the
    // way to a child gets its own section too.
    for (const Chiave& k : m_chiavi) {
        out += fine + QLatin1Char('[') + nomeRadice;
        if (!k.percorso.isEmpty())
            out += QLatin1Char('\\') + k.percorso;
        out += QLatin1Char(']') + fine;
        for (const Valore& v : k.valori)
            out += (v.nome.isEmpty() ? QStringLiteral("@") : virgolette(v.nome)) +
                   QLatin1Char('=') + datiDi(v) + fine;
    }
    return out;
}

bool ContenutoRegistro::esiste(const QString& chiave) const {
    const QString k = chiaveIndice(normalizza(chiave));
    // The root exists even when nothing is stored.
    if (k.isEmpty() || m_indice.contains(k))
        return true;
    // The separator at the end keeps "a" from matching "ab\c".
    const QString prefisso = k + QLatin1Char('\\');
    for (auto it = m_indice.cbegin(); it != m_indice.cend(); ++it)
        if (it.key().startsWith(prefisso))
            return true;
    return false;
}

const ContenutoRegistro::Chiave* ContenutoRegistro::trova(const QString& chiave) const {
    // Gives null for the root until crea has stored an entry for it, although esiste already
    // reports it.
    const auto it = m_indice.constFind(chiaveIndice(normalizza(chiave)));
    return it == m_indice.cend() ? nullptr : &m_chiavi[static_cast<size_t>(*it)];
}

ContenutoRegistro::Chiave& ContenutoRegistro::crea(const QString& chiave) {
    const QString percorso = normalizza(chiave);
    const QString indice = chiaveIndice(percorso);
    if (const auto it = m_indice.constFind(indice); it != m_indice.cend())
        return m_chiavi[static_cast<size_t>(*it)];
    // Parents first, so a new key keeps the case of an existing parent. The path is lowered once,
    // not once per level: lowering may change a name's length but never adds or removes a
    // separator, so the nth separator of the one is the nth of the other.
    const QLatin1Char separatore('\\');
    // Position in m_chiavi of the parent of the current level, -1 at the top. With "Software"
    // stored, creating "software\App" finds that entry first and then stores "Software\App".
    int livello = -1;
    qsizetype inizio = 0;
    qsizetype inizioIndice = 0;
    for (;;) {
        qsizetype fine = percorso.indexOf(separatore, inizio);
        qsizetype fineIndice = indice.indexOf(separatore, inizioIndice);
        // The last component has no separator after it. Both ends move to the end of their
        // strings, which is what stops the loop below; normalizza has ruled out a trailing
        // separator.
        if (fine < 0) {
            fine = percorso.size();
            fineIndice = indice.size();
        }
        const QString chiaveLivello = indice.left(fineIndice);
        auto it = m_indice.find(chiaveLivello);
        if (it == m_indice.end()) {
            QString completo = livello < 0
                                   ? QString()
                                   : m_chiavi[static_cast<size_t>(livello)].percorso + separatore;
            completo += QStringView(percorso).mid(inizio, fine - inizio);
            // The size is taken before push_back, so it is the position the new key is about to
            // get.
            it = m_indice.insert(chiaveLivello, static_cast<int>(m_chiavi.size()));
            m_chiavi.push_back(Chiave{completo, {}});
        }
        livello = *it;
        if (fine == percorso.size())
            return m_chiavi[static_cast<size_t>(livello)];
        inizio = fine + 1;
        inizioIndice = fineIndice + 1;
    }
}

// Returns the names directly below the key, each once, in the order they first appear.
QStringList ContenutoRegistro::sottochiavi(const QString& chiave) const {
    const QString base = normalizza(chiave);
    const QString prefisso = base.isEmpty() ? QString() : chiaveIndice(base) + QLatin1Char('\\');
    // The number of separators in the prefix is the index of the child's component: "a\b\" has
    // two, and component 2 of "A\B\C\D" is "C".
    const auto livello = static_cast<int>(prefisso.count(QLatin1Char('\\')));
    QStringList out;
    QSet<QString> visti;
    for (const Chiave& k : m_chiavi) {
        // With an empty base each path matches the empty prefix, and the size test drops the
        // root's own entry.
        if (!chiaveIndice(k.percorso).startsWith(prefisso) || k.percorso.size() == base.size())
            continue;
        // By separators, not by length: a lowered name may be longer than the name.
        const QString nome = k.percorso.section(QLatin1Char('\\'), livello, livello);
        // "A\B" and "A\C" both yield "A" below the root; comparing in lower case lists it once.
        if (!nome.isEmpty() && !visti.contains(nome.toLower())) {
            visti.insert(nome.toLower());
            out << nome;
        }
    }
    return out;
}

// Null means a missing key or a missing name alike. An empty nome finds the unnamed value.
const ContenutoRegistro::Valore* ContenutoRegistro::valore(const QString& chiave,
                                                           const QString& nome) const {
    const Chiave* k = trova(chiave);
    if (!k)
        return nullptr;
    for (const Valore& v : k->valori)
        if (v.nome.compare(nome, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

std::optional<quint32> ContenutoRegistro::leggiDword(const QString& chiave,
                                                     const QString& nome) const {
    const Valore* v = valore(chiave, nome);
    // No conversion between types: a text "5" gives nothing here.
    if (!v || v->tipo != TipoValore::Dword)
        return std::nullopt;
    return v->dword;
}

std::optional<QString> ContenutoRegistro::leggiTesto(const QString& chiave,
                                                     const QString& nome) const {
    const Valore* v = valore(chiave, nome);
    if (!v || (v->tipo != TipoValore::Testo && v->tipo != TipoValore::TestoEspandibile))
        return std::nullopt;
    // Expandable text is returned as stored, with its variables left unexpanded.
    return v->testo;
}

// Returns true when a value was added or changed. The key and its missing parents are created
// first.
bool ContenutoRegistro::imposta(const QString& chiave, Valore valore) {
    Chiave& k = crea(chiave);
    for (Valore& v : k.valori) {
        if (v.nome.compare(valore.nome, Qt::CaseInsensitive) != 0)
            continue;
        if (uguali(v, valore))
            return false;
        valore.nome = v.nome; // the name keeps the case it was first written with
        v = std::move(valore);
        return true;
    }
    k.valori.push_back(std::move(valore));
    return true;
}

} // namespace zt
