#include "platform/regional/IRegionalSettings.h"

#include <QLocale>

namespace zt {

QChar SystemRegionalSettings::separatoreDecimale() const {
    const QString s = QLocale::system().decimalPoint();
    return s.isEmpty() ? QLatin1Char('.') : s.at(0);
}

QChar SystemRegionalSettings::separatoreMigliaia() const {
    const QString s = QLocale::system().groupSeparator();
    return s.isEmpty() ? QLatin1Char(',') : s.at(0);
}

QChar SystemRegionalSettings::separatoreData() const {
    // The separator of the short date format ("dd/MM/yyyy" gives '/'). Locales whose short format
    // is written with words and blanks (the C locale's "d MMM yyyy") have none: use '/'.
    const QString f = QLocale::system().dateFormat(QLocale::ShortFormat);
    for (QChar c : f) {
        if (c == QLatin1Char('/') || c == QLatin1Char('.') || c == QLatin1Char('-'))
            return c;
    }
    return QLatin1Char('/');
}

QString SystemRegionalSettings::formatoOraLungo() const {
    const QString f = QLocale::system().timeFormat(QLocale::LongFormat);
    // The long format of most locales ends with a time zone name, which the program never shows.
    QString out = f;
    out.remove(QLatin1Char('t'));
    return out.trimmed();
}

} // namespace zt
