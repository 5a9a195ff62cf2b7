#pragma once

#include <QString>

namespace zt {

class IRegionalSettings;

// An amount as the clock shows it: thousands separators, exactly two decimals, rounded half away
// from zero on its 15-significant-digit decimal form, with the system's separators.
QString FormattaImporto(double importo, const IRegionalSettings& regionali);

// A duration written as if it were a time of day, in the system's long time format (24 hours
// or more show their hours modulo 24).
QString testoDurata(qint64 millisecondi, const IRegionalSettings& regionali);

// The charge of a stretch of time at an hourly price.
inline double costoPeriodo(qint64 millisecondi, double costoOrario) {
    return static_cast<double>(millisecondi) / 3'600'000.0 * costoOrario;
}

} // namespace zt
