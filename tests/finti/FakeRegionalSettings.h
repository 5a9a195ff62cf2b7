#pragma once

#include "platform/regional/IRegionalSettings.h"

#include <QString>

namespace zt {

// Fixed values for tests; defaults are those of an Italian workstation.
class FakeRegionalSettings final : public IRegionalSettings {
public:
    QChar decimale = QLatin1Char(',');
    QChar migliaia = QLatin1Char('.');
    QChar data = QLatin1Char('/');
    QString oraLunga = QStringLiteral("HH:mm:ss");

    QChar separatoreDecimale() const override { return decimale; }
    QChar separatoreMigliaia() const override { return migliaia; }
    QChar separatoreData() const override { return data; }
    QString formatoOraLungo() const override { return oraLunga; }
};

} // namespace zt
