/*
 * Asks logind over D-Bus to power off or restart the computer. Both public calls hand a method
 * name to one helper, which sends the request, waits for the answer and returns an empty string on
 * success or the reason in Italian.
 */
#include "platform/power/AlimentazioneLogind.h"

#include <QDBusMessage>

namespace zt {

AlimentazioneLogind::AlimentazioneLogind(QDBusConnection bus) : m_bus(std::move(bus)) {}

QString AlimentazioneLogind::spegni() {
    return chiama("PowerOff");
}

QString AlimentazioneLogind::riavvia() {
    return chiama("Reboot");
}

QString AlimentazioneLogind::chiama(const char* metodo) {
    if (!m_bus.isConnected())
        return QStringLiteral("Il bus di sistema non è raggiungibile.");
    QDBusMessage richiesta = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QString::fromLatin1(metodo));
    richiesta << false; // not interactive: no password prompt on a kiosk
    // Blocks the calling thread for up to 25 seconds; a timeout also arrives as an ErrorMessage
    // and so takes the refusal branch.
    const QDBusMessage risposta = m_bus.call(richiesta, QDBus::Block, 25000);
    if (risposta.type() == QDBusMessage::ErrorMessage)
        return QStringLiteral("Il sistema ha rifiutato la richiesta: %1")
            .arg(risposta.errorMessage().isEmpty() ? risposta.errorName()
                                                   : risposta.errorMessage());
    return {};
}

} // namespace zt
