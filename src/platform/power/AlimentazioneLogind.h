#pragma once

#include "platform/power/IAlimentazione.h"

#include <QDBusConnection>

namespace zt {

// logind's PowerOff and Reboot (org.freedesktop.login1.Manager) on the given bus: the system
// bus in the program, a private bus in tests. Not interactive: polkit decides at once (the
// kiosk package's rule allows the kiosk account).
class AlimentazioneLogind final : public IAlimentazione {
public:
    explicit AlimentazioneLogind(QDBusConnection bus);
    QString spegni() override;
    QString riavvia() override;

private:
    QString chiama(const char* metodo);

    QDBusConnection m_bus;
};

} // namespace zt
