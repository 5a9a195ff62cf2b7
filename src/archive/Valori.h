#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace zt {

// Value conventions of the archive, shared with sqlite3, the admin tool and the manager.

// Euro amounts are stored rounded to 4 decimals.
double arrotondaEuro(double importo);
// Date-times are local "YYYY-MM-DD HH:MM:SS" text; an invalid date-time is NULL.
QVariant testoDataOra(const QDateTime& dataOra);
QDateTime dataOraDaTesto(const QVariant& valore);
// Yes/no: 0 or 1 written, any non-zero read as true, NULL as false.
bool booleano(const QVariant& valore);

} // namespace zt
