/*
 * Converts the remaining credit into minutes and warns once they fall to the threshold,
 * remembering the session so that later ticks stay silent.
 */
#include "session/AvvisoCredito.h"

#include "platform/messages/IMessaggi.h"

#include <QCoreApplication>
#include <QString>
#include <cmath>

namespace zt {

namespace {
// Keeps an exact number of minutes whole despite the rounding of the division.
constexpr double kTolleranza = 1e-9;
} // namespace

std::optional<int> AvvisoCredito::minutiRimasti(double residuo, double costoOrario) {
    if (!(costoOrario > 0))
        return std::nullopt;
    // A credit of 1.00 at 1.50 an hour gives 40; 0.01 gives 0.4, reported as 1. The cap keeps the
    // cast within int.
    const double minuti = std::floor(residuo * 60.0 / costoOrario + kTolleranza);
    return minuti < 1 ? 1 : static_cast<int>(std::min(minuti, 1e9));
}

void AvvisoCredito::controlla(qint32 idSessione, double residuo, double costoOrario,
                              qint32 soglia) {
    if (soglia <= 0 || !(costoOrario > 0))
        return;
    // Compares the unrounded minutes: with a threshold of 5, 5.2 minutes arm the warning again
    // although they would be shown as 5.
    if (residuo * 60.0 / costoOrario > soglia + kTolleranza) {
        m_mostratoPer.reset();
        return;
    }
    if (m_mostratoPer == idSessione)
        return;
    m_mostratoPer = idSessione;
    m_messaggi.avviso(
        QCoreApplication::translate("Cliente", "Credito in esaurimento"),
        QCoreApplication::translate("Cliente", "Restano circa %1 minuti di connessione.")
            .arg(*minutiRimasti(residuo, costoOrario)),
        secondiAperto);
}

void AvvisoCredito::fineSessione() {
    m_messaggi.chiudiAvviso();
}

} // namespace zt
