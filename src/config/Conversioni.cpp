/*
 * Turns settings text into integers, decimals and booleans, and decimals back into text. The two
 * parsers check the shape of the text character by character before Qt converts it, so the
 * accepted grammar is decided here. The readers at the end fetch a value from an IniFile and fall
 * back to the caller's default when a parser returns nothing; a missing key, an empty value and a
 * malformed one therefore look the same to the caller.
 */
#include "config/Conversioni.h"

#include "config/IniFile.h"

#include <cmath>
#include <limits>

namespace zt {

std::optional<qint32> testoInIntero(const QString& testo) {
    QString t = testo;
    bool negativo = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negativo = t.front() == QLatin1Char('-');
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty())
        return std::nullopt;
    // Only one sign was removed, so "--5" still holds a "-" and is refused here; blanks are
    // refused too, since the text is not trimmed.
    for (QChar c : t) {
        const bool cifra = base == 10 ? c.isDigit() && c.unicode() < 128
                                      : QStringLiteral("0123456789abcdefABCDEF").contains(c);
        if (!cifra)
            return std::nullopt;
    }
    bool ok = false;
    const qulonglong grezzo = t.toULongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    qint64 valore = 0;
    if (base == 16) {
        if (grezzo > 0xFFFFFFFFull)
            return std::nullopt;
        // Hex digits are taken as a bit pattern: "$FFFFFFFF" becomes 4294967295 and then -1.
        valore = static_cast<qint32>(static_cast<quint32>(grezzo));
    } else {
        // The limit is one higher after a minus sign: "-2147483648" passes, "2147483648" does not.
        if (grezzo >
            static_cast<qulonglong>(std::numeric_limits<qint32>::max()) + (negativo ? 1 : 0))
            return std::nullopt;
        valore = static_cast<qint64>(grezzo);
    }
    if (negativo)
        valore = -valore;
    // Needed for signed hex: "-$80000000" negates -2147483648 into 2147483648, which fits qint64
    // but not the result.
    if (valore < std::numeric_limits<qint32>::min() || valore > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(valore);
}

namespace {

bool cifra(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// [+-]?(digits[.digits]|.digits)([eE][+-]?digits)?, the whole text: what may be read as a
// number (a scanner rather than a regular expression, whose engine the workstation would
// otherwise load at start only for this).
bool formaDecimale(QStringView c) {
    qsizetype i = 0;
    const qsizetype n = c.size();
    // Advances the shared index `i` over a run of digits and returns its length, possibly 0.
    const auto cifre = [&] {
        const qsizetype inizio = i;
        while (i < n && cifra(c[i]))
            ++i;
        return i - inizio;
    };
    if (i < n && (c[i] == QLatin1Char('+') || c[i] == QLatin1Char('-')))
        ++i;
    const qsizetype intere = cifre();
    qsizetype decimali = 0;
    if (i < n && c[i] == QLatin1Char('.')) {
        ++i;
        decimali = cifre();
    }
    // "5." and ".5" pass, a lone "." or sign does not.
    if (intere == 0 && decimali == 0)
        return false;
    if (i < n && (c[i] == QLatin1Char('e') || c[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (c[i] == QLatin1Char('+') || c[i] == QLatin1Char('-')))
            ++i;
        if (cifre() == 0)
            return false;
    }
    return i == n;
}

} // namespace

std::optional<double> testoInDecimale(const QString& testo, QChar separatoreDecimale) {
    const QString t = testo.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // The regional separator is the only one accepted: "1.50" is no number where it is ",".
    if (separatoreDecimale != QLatin1Char('.') && t.contains(QLatin1Char('.')))
        return std::nullopt;
    QString c = t;
    // With "," as separator "1,5" becomes "1.5", while "1,2,3" becomes "1.2.3" and fails the shape
    // check.
    c.replace(separatoreDecimale, QLatin1Char('.'));
    if (!formaDecimale(c))
        return std::nullopt;
    bool ok = false;
    const double v = c.toDouble(&ok);
    // "1e999" has a valid shape but no finite value.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString decimaleInTesto(double valore, QChar separatoreDecimale) {
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as 0.3. From 1e15 up the
    // text has an exponent, which testoInDecimale accepts.
    QString s = QString::number(valore, 'g', 15);
    s.replace(QLatin1Char('.'), separatoreDecimale);
    return s;
}

qint32 leggiIntero(const IniFile& ini, const QString& sezione, const QString& chiave,
                   qint32 predefinito) {
    return testoInIntero(ini.leggi(sezione, chiave)).value_or(predefinito);
}

bool leggiBooleano(const IniFile& ini, const QString& sezione, const QString& chiave,
                   bool predefinito) {
    // Any non-zero integer is true; a word such as "true" does not convert and gives the default.
    return leggiIntero(ini, sezione, chiave, predefinito ? 1 : 0) != 0;
}

double leggiDecimale(const IniFile& ini, const QString& sezione, const QString& chiave,
                     double predefinito, QChar separatoreDecimale) {
    return testoInDecimale(ini.leggi(sezione, chiave), separatoreDecimale).value_or(predefinito);
}

} // namespace zt
