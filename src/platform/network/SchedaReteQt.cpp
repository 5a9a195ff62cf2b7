#include "platform/network/SchedaReteQt.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace zt {

namespace {

// A card's address worth waking: six bytes, not all zero.
bool utile(const QNetworkInterface& scheda) {
    const QString mac = scheda.hardwareAddress();
    return mac.size() == 17 && mac != QLatin1String("00:00:00:00:00:00");
}

} // namespace

QString SchedaReteQt::indirizzoFisico(const QString& indirizzoLocale) const {
    const QHostAddress locale(indirizzoLocale);
    const auto schede = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& scheda : schede) {
        for (const QNetworkAddressEntry& voce : scheda.addressEntries()) {
            if (voce.ip().isEqual(locale, QHostAddress::TolerantConversion) && utile(scheda))
                return scheda.hardwareAddress().toUpper();
        }
    }
    // Over loopback (or a card without an address of its own) the first real card stands in.
    for (const QNetworkInterface& scheda : schede) {
        if (scheda.flags().testFlag(QNetworkInterface::IsUp) &&
            !scheda.flags().testFlag(QNetworkInterface::IsLoopBack) && utile(scheda))
            return scheda.hardwareAddress().toUpper();
    }
    return {};
}

} // namespace zt
