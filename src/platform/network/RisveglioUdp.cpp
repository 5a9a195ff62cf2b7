/*
 * Checks a card address, builds the wake-up packet from it and sends that as one UDP datagram.
 */
#include "platform/network/RisveglioUdp.h"

#include <QRegularExpression>
#include <QUdpSocket>

namespace zt {

QByteArray byteMac(const QString& mac) {
    // Each separator is matched on its own, so ":" and "-" may be mixed.
    static const QRegularExpression forma(
        QStringLiteral("^[0-9A-Fa-f]{2}([:-][0-9A-Fa-f]{2}){5}$"));
    if (!forma.match(mac).hasMatch())
        return {};
    QByteArray byte;
    // Dashes become colons so that one split serves both forms; "FF" is appended as byte 255.
    for (const QString& parte :
         QString(mac).replace(QLatin1Char('-'), QLatin1Char(':')).split(QLatin1Char(':')))
        byte.append(static_cast<char>(parte.toUInt(nullptr, 16)));
    return byte;
}

QByteArray pacchettoRisveglio(const QByteArray& mac) {
    // 6 + 16 × 6 = 102 bytes for a six-byte address.
    QByteArray pacchetto(6, '\xff');
    for (int i = 0; i < 16; ++i)
        pacchetto += mac;
    return pacchetto;
}

RisveglioUdp::RisveglioUdp(QHostAddress destinazione, quint16 porta)
    : m_destinazione(std::move(destinazione)), m_porta(porta) {}

QString RisveglioUdp::sveglia(const QString& mac) {
    const QByteArray byte = byteMac(mac);
    // An all-zero address passes the pattern but names no card.
    if (byte.isEmpty() || byte == QByteArray(6, '\0'))
        return QStringLiteral("L'indirizzo della scheda di rete \"%1\" non è valido.").arg(mac);
    QUdpSocket socket;
    const QByteArray pacchetto = pacchettoRisveglio(byte);
    // Success means the datagram was handed over, not that a computer woke.
    if (socket.writeDatagram(pacchetto, m_destinazione, m_porta) != pacchetto.size())
        return QStringLiteral("Invio del risveglio non riuscito: %1").arg(socket.errorString());
    return {};
}

} // namespace zt
