#pragma once

#include "platform/network/IRisveglio.h"

#include <QByteArray>
#include <QHostAddress>

namespace zt {

// The six bytes of a card address; empty when the text is no such address.
QByteArray byteMac(const QString& mac);
// The Wake-on-LAN "magic packet": six 0xFF bytes, then the card's address sixteen times.
QByteArray pacchettoRisveglio(const QByteArray& mac);

// The magic packet as a UDP datagram, to the local network's broadcast address on the discard
// port by default (cards listen to any port); tests send it to a loopback socket.
class RisveglioUdp final : public IRisveglio {
public:
    explicit RisveglioUdp(QHostAddress destinazione = QHostAddress::Broadcast, quint16 porta = 9);
    QString sveglia(const QString& mac) override;

private:
    QHostAddress m_destinazione;
    quint16 m_porta;
};

} // namespace zt
