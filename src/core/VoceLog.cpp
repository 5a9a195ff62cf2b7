/*
 * Builds the text of one log entry in a fixed field order, taking the date separator and the time
 * format from the regional settings it is given.
 */
#include "core/VoceLog.h"

#include "platform/regional/IRegionalSettings.h"

namespace zt {

QString dataBreve(const QDate& data, const IRegionalSettings& regionali) {
    const QChar sep = regionali.separatoreData();
    // Zero padding keeps the widths fixed: 5 March 2024 with "/" gives 05/03/2024.
    return QStringLiteral("%1%2%3%4%5")
        .arg(data.day(), 2, 10, QLatin1Char('0'))
        .arg(sep)
        .arg(data.month(), 2, 10, QLatin1Char('0'))
        .arg(sep)
        .arg(data.year(), 4, 10, QLatin1Char('0'));
}

QString voceLog(const QDateTime& quando, const QString& url, const IRegionalSettings& regionali) {
    return dataBreve(quando.date(), regionali) + QLatin1Char('*') +
           quando.time().toString(regionali.formatoOraLungo()) + QLatin1Char('*') + url +
           QStringLiteral("\r\n");
}

} // namespace zt
