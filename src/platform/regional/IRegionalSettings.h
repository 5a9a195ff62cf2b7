#pragma once

#include <QChar>
#include <QString>

namespace zt {

// The machine's regional settings as the program uses them.
class IRegionalSettings {
public:
    virtual ~IRegionalSettings() = default;
    virtual QChar separatoreDecimale() const = 0;
    virtual QChar separatoreMigliaia() const = 0;
    virtual QChar separatoreData() const = 0;
    // Long time format in Qt's QTime::toString notation (for example "HH:mm:ss").
    virtual QString formatoOraLungo() const = 0;
};

// Reads QLocale::system().
class SystemRegionalSettings final : public IRegionalSettings {
public:
    QChar separatoreDecimale() const override;
    QChar separatoreMigliaia() const override;
    QChar separatoreData() const override;
    QString formatoOraLungo() const override;
};

} // namespace zt
