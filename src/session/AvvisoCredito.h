#pragma once

#include <QtGlobal>
#include <optional>

namespace zt {

class IMessaggi;

// The warning a prepaid customer gets when the credit left covers only a few minutes: shown once
// per session through the message seam, which neither waits nor takes the focus, so the clock
// and the debits go on. Credit that lifts the time left above the threshold arms it again.
class AvvisoCredito {
public:
    static constexpr int secondiAperto = 15;

    explicit AvvisoCredito(IMessaggi& messaggi) : m_messaggi(messaggi) {}

    // At every clock tick of a prepaid, charged session: `residuo` is the credit left, `soglia`
    // the minutes that bring up the warning (0 or less: never).
    void controlla(qint32 idSessione, double residuo, double costoOrario, qint32 soglia);
    // At logout: the warning does not outlive its session.
    void fineSessione();

    // Whole minutes of connection that `residuo` pays at `costoOrario`, at least 1; nothing when
    // the time does not cost anything.
    static std::optional<int> minutiRimasti(double residuo, double costoOrario);

private:
    IMessaggi& m_messaggi;
    std::optional<qint32> m_mostratoPer; // the session that had its warning
};

} // namespace zt
