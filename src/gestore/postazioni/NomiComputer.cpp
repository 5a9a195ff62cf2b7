/*
 * Turns a workstation's address into the short computer name by which its session rows are found.
 */
#include "gestore/postazioni/NomiComputer.h"

#include <QHostInfo>

namespace zt {

// For example "bar-postazione-01.locale" loses its domain, is cut to 15 characters and becomes
// "BAR-POSTAZIONE-".
QString nomeComputerDaHost(const QString& host) {
    // An address given back for want of a name is no computer name.
    if (host.isEmpty() || !QHostAddress(host).isNull())
        return {};
    return host.section(QLatin1Char('.'), 0, 0).left(15).toUpper();
}

void NomiComputerDns::risolvi(const QHostAddress& indirizzo,
                              std::function<void(const QString&)> risposta) {
    if (indirizzo.isLoopback()) {
        risposta(nomeComputerDaHost(QHostInfo::localHostName()));
        return;
    }
    // The callback is captured by value because the answer comes after this method has returned.
    QHostInfo::lookupHost(indirizzo.toString(), [risposta](const QHostInfo& info) {
        risposta(info.error() == QHostInfo::NoError ? nomeComputerDaHost(info.hostName())
                                                    : QString());
    });
}

} // namespace zt
