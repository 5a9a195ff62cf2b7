#pragma once

#include <QDateTime>
#include <QString>

namespace zt {

class IRegionalSettings;

// One session-log entry: the date as "dd/mm/yyyy" with the system's date separator, "*", the
// time in the system's long time format, "*", the URL, CR LF. No escaping: a "*" in the URL
// stays.
QString voceLog(const QDateTime& quando, const QString& url, const IRegionalSettings& regionali);

// A date as the program writes dates: two-digit day, two-digit month, four-digit year, joined by
// the system's date separator.
QString dataBreve(const QDate& data, const IRegionalSettings& regionali);

} // namespace zt
