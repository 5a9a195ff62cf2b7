#pragma once

#include <QChar>
#include <QString>
#include <optional>

namespace zt {

class IniFile;

// Text to value as the settings files are read: an empty or unconvertible text gives nothing.
// Integers: optional sign, decimal, or hexadecimal after "$" or "0x" (32-bit, as two's
// complement when written in hex).
std::optional<qint32> testoInIntero(const QString& testo);
// Decimal numbers with the regional decimal separator; no thousands separator.
std::optional<double> testoInDecimale(const QString& testo, QChar separatoreDecimale);
// Shortest decimal form with the given separator (1.5 -> "1,5").
QString decimaleInTesto(double valore, QChar separatoreDecimale);

qint32 leggiIntero(const IniFile& ini, const QString& sezione, const QString& chiave,
                   qint32 predefinito);
bool leggiBooleano(const IniFile& ini, const QString& sezione, const QString& chiave,
                   bool predefinito);
double leggiDecimale(const IniFile& ini, const QString& sezione, const QString& chiave,
                     double predefinito, QChar separatoreDecimale);

} // namespace zt
