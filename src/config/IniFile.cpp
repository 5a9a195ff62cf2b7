/*
 * Keeps an INI text as a list of raw lines, each tagged as section header, key line or neither,
 * and answers lookups by scanning that list. carica decodes the bytes and passes the text to
 * daTesto, which tags each line through analizza. Reading, writing and deleting a key all locate
 * it with rigaChiave, which searches the range given by intervalloSezione. No index exists beside
 * the list, so lines can be inserted or erased freely, and testo joins the raw lines again.
 */
#include "config/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace zt {
namespace {

bool uguali(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString togliVirgolette(const QString& v) {
    // The length test keeps a lone quote from counting as both ends; `""` gives an empty text and
    // mixed quotes stay.
    if (v.size() >= 2) {
        const QChar a = v.front();
        const QChar b = v.back();
        if ((a == QLatin1Char('"') && b == QLatin1Char('"')) ||
            (a == QLatin1Char('\'') && b == QLatin1Char('\'')))
            return v.mid(1, v.size() - 2);
    }
    return v;
}

} // namespace

IniFile::Riga IniFile::analizza(const QString& riga) {
    Riga r;
    r.grezza = riga;
    const QString t = riga.trimmed();
    if (t.startsWith(QLatin1Char(';')) || t.isEmpty())
        return r;
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype fine = t.indexOf(QLatin1Char(']'));
        r.intestazione = true;
        // Without a closing "]" the rest of the line is the name; text after the bracket is
        // ignored.
        r.sezione = (fine < 0 ? t.mid(1) : t.mid(1, fine - 1)).trimmed();
        return r;
    }
    const qsizetype uguale = t.indexOf(QLatin1Char('='));
    // A line without "=", or with nothing before it, stays untagged: lookups skip it but saving
    // keeps it.
    if (uguale <= 0)
        return r;
    r.coppia = true;
    r.chiave = t.left(uguale).trimmed();
    return r;
}

IniFile IniFile::daTesto(const QString& testo) {
    IniFile f;
    // One line end serves the whole file: a single CRLF makes every line CRLF on saving, as does a
    // text with no line end.
    f.m_fineRiga = testo.contains(QLatin1String("\r\n")) || !testo.contains(QLatin1Char('\n'))
                       ? QStringLiteral("\r\n")
                       : QStringLiteral("\n");
    QStringList righe = testo.split(QLatin1Char('\n'));
    // A final line end leaves an empty last piece, which would become an extra blank line at each
    // save.
    if (!righe.isEmpty() && righe.back().isEmpty())
        righe.removeLast();
    for (QString r : righe) {
        if (r.endsWith(QLatin1Char('\r')))
            r.chop(1);
        f.m_righe.push_back(analizza(r));
    }
    return f;
}

IniFile IniFile::carica(const QString& percorso) {
    QFile file(percorso);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray byte = file.readAll();
    // Stateless makes a sequence cut off at the end of the file count as an error, so the fallback
    // below sees it.
    auto utf8 = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString testo = utf8(byte);
    if (utf8.hasError())
        testo = QString::fromLatin1(byte); // a file written by a single-byte program
    // A byte order mark left in front of "[" would hide the first section header.
    if (testo.startsWith(QChar(0xFEFF)))
        testo.remove(0, 1);
    return daTesto(testo);
}

std::pair<int, int> IniFile::intervalloSezione(const QString& sezione) const {
    const int n = static_cast<int>(m_righe.size());
    for (int i = 0; i < n; ++i) {
        if (m_righe[i].intestazione && uguali(m_righe[i].sezione, sezione)) {
            int j = i + 1;
            while (j < n && !m_righe[j].intestazione)
                ++j;
            // The range is empty when another header follows at once. A later section of the same
            // name is not reached.
            return {i + 1, j};
        }
    }
    return {-1, -1};
}

int IniFile::rigaChiave(const QString& sezione, const QString& chiave) const {
    const auto [inizio, fine] = intervalloSezione(sezione);
    // The test `i >= 0` ends the loop at once when the section is missing and `inizio` is -1.
    for (int i = inizio; i >= 0 && i < fine; ++i) {
        if (m_righe[i].coppia && uguali(m_righe[i].chiave, chiave))
            return i;
    }
    return -1;
}

bool IniFile::contiene(const QString& sezione, const QString& chiave) const {
    return rigaChiave(sezione, chiave) >= 0;
}

QString IniFile::leggi(const QString& sezione, const QString& chiave,
                       const QString& predefinito) const {
    const int i = rigaChiave(sezione, chiave);
    if (i < 0)
        return predefinito;
    const QString& g = m_righe[i].grezza;
    // Cuts at the first "=", so "a=b=c" reads as "b=c". Trimming comes before the quotes are
    // removed, which keeps blanks inside them.
    return togliVirgolette(g.mid(g.indexOf(QLatin1Char('=')) + 1).trimmed());
}

QStringList IniFile::chiavi(const QString& sezione) const {
    QStringList out;
    const auto [inizio, fine] = intervalloSezione(sezione);
    for (int i = inizio; i >= 0 && i < fine; ++i) {
        if (!m_righe[i].coppia)
            continue;
        bool gia = false;
        for (const QString& k : out)
            gia = gia || uguali(k, m_righe[i].chiave);
        if (!gia)
            out << m_righe[i].chiave;
    }
    return out;
}

// A name that heads two sections appears twice here, unlike the keys in chiavi.
QStringList IniFile::sezioni() const {
    QStringList out;
    for (const Riga& r : m_righe) {
        if (r.intestazione)
            out << r.sezione;
    }
    return out;
}

void IniFile::scrivi(const QString& sezione, const QString& chiave, const QString& valore) {
    const QString riga = chiave + QLatin1Char('=') + valore;
    const int i = rigaChiave(sezione, chiave);
    if (i >= 0) {
        // The whole line is replaced, so the key takes the caller's spelling.
        m_righe[i] = analizza(riga);
        return;
    }
    auto [inizio, fine] = intervalloSezione(sezione);
    if (inizio < 0) {
        m_righe.push_back(analizza(QLatin1Char('[') + sezione + QLatin1Char(']')));
        m_righe.push_back(analizza(riga));
        return;
    }
    // After the last non-blank line of the section, so blank separators stay in place.
    int dopo = fine;
    while (dopo > inizio && m_righe[dopo - 1].grezza.trimmed().isEmpty())
        --dopo;
    m_righe.insert(m_righe.begin() + dopo, analizza(riga));
}

void IniFile::cancella(const QString& sezione, const QString& chiave) {
    // The search is repeated after each removal because erasing shifts the following indexes.
    for (int i = rigaChiave(sezione, chiave); i >= 0; i = rigaChiave(sezione, chiave))
        m_righe.erase(m_righe.begin() + i);
}

QString IniFile::testo() const {
    QString out;
    for (const Riga& r : m_righe)
        out += r.grezza + m_fineRiga;
    return out;
}

void IniFile::salva(const QString& percorso) const {
    // Saved as UTF-8 even when the file was read as Latin-1.
    scriviFileAtomico(percorso, testo().toUtf8());
}

} // namespace zt
