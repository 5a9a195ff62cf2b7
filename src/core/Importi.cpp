#include "core/Importi.h"

#include "platform/regional/IRegionalSettings.h"

#include <QTime>
#include <cmath>

namespace zt {

namespace {

// Integer and fraction digits of |valore| rounded to two decimals, working on the decimal digits
// so that 1.005 becomes 1.01 as it reads, not as its binary neighbour would round.
QString centesimi(double valore) {
    // 15 significant digits: "d.dddddddddddddde±x".
    const QString e = QString::number(std::fabs(valore), 'e', 14);
    const qsizetype posE = e.indexOf(QLatin1Char('e'));
    QString cifre = e.left(posE);
    cifre.remove(QLatin1Char('.'));
    const int esponente = e.mid(posE + 1).toInt();
    // Digits before the decimal point: esponente + 1 (may be <= 0).
    int intere = esponente + 1;
    if (intere <= 0) {
        cifre.prepend(QString(1 - intere, QLatin1Char('0')));
        intere = 1;
    }
    while (cifre.size() < intere + 3)
        cifre.append(QLatin1Char('0'));
    QString tenute = cifre.left(intere + 2);
    if (cifre.at(intere + 2) >= QLatin1Char('5')) {
        int i = static_cast<int>(tenute.size()) - 1;
        for (; i >= 0; --i) {
            if (tenute[i] == QLatin1Char('9')) {
                tenute[i] = QLatin1Char('0');
            } else {
                tenute[i] = QChar(tenute[i].unicode() + 1);
                break;
            }
        }
        if (i < 0) {
            tenute.prepend(QLatin1Char('1'));
            ++intere;
        }
    }
    return tenute.insert(intere, QLatin1Char('.'));
}

} // namespace

QString FormattaImporto(double importo, const IRegionalSettings& regionali) {
    if (!std::isfinite(importo))
        return QString::number(importo);
    const QString testo = centesimi(importo);
    const qsizetype punto = testo.indexOf(QLatin1Char('.'));
    const QString intere = testo.left(punto);
    QString raggruppate;
    for (qsizetype i = 0; i < intere.size(); ++i) {
        if (i > 0 && (intere.size() - i) % 3 == 0)
            raggruppate.append(regionali.separatoreMigliaia());
        raggruppate.append(intere.at(i));
    }
    const QString risultato = raggruppate + regionali.separatoreDecimale() + testo.mid(punto + 1);
    // A value that rounds to zero shows no sign.
    const bool zero = testo == QStringLiteral("0.00");
    return (importo < 0 && !zero) ? QLatin1Char('-') + risultato : risultato;
}

QString testoDurata(qint64 millisecondi, const IRegionalSettings& regionali) {
    constexpr qint64 giorno = 86'400'000;
    const qint64 resto = ((millisecondi % giorno) + giorno) % giorno;
    return QTime(0, 0).addMSecs(static_cast<int>(resto)).toString(regionali.formatoOraLungo());
}

} // namespace zt
