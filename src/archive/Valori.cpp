#include "archive/Valori.h"

#include <cmath>

namespace zt {

namespace {
const QString formatoDataOra = QStringLiteral("yyyy-MM-dd HH:mm:ss");
}

double arrotondaEuro(double importo) {
    // Round half away from zero on the scaled value, as the Currency type does.
    return std::round(importo * 10000.0) / 10000.0;
}

QVariant testoDataOra(const QDateTime& dataOra) {
    if (!dataOra.isValid())
        return QVariant(QMetaType(QMetaType::QString));
    return dataOra.toLocalTime().toString(formatoDataOra);
}

QDateTime dataOraDaTesto(const QVariant& valore) {
    if (valore.isNull())
        return {};
    QDateTime letta = QDateTime::fromString(valore.toString().trimmed(), formatoDataOra);
    if (!letta.isValid()) // a date without time, as some tools write it
        letta = QDateTime::fromString(valore.toString().trimmed(), QStringLiteral("yyyy-MM-dd"));
    return letta;
}

bool booleano(const QVariant& valore) {
    if (valore.isNull())
        return false;
    bool ok = false;
    const double numero = valore.toDouble(&ok);
    if (ok)
        return numero != 0.0;
    return valore.toBool();
}

} // namespace zt
