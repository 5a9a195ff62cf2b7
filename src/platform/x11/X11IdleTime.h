#pragma once

#include "platform/idle/IIdleTime.h"

#include <memory>

namespace zt {

class ConnessioneX11;

// Idle time from the X server's screen-saver extension: the time since the last keyboard or
// pointer input of any client's window.
class X11IdleTime final : public IIdleTime {
public:
    X11IdleTime();
    ~X11IdleTime() override;
    // True when the display is reachable and offers the extension.
    bool disponibile() const override { return m_estensione; }
    std::optional<unsigned> SecondiInattivita() const override;

private:
    std::unique_ptr<ConnessioneX11> m_connessione;
    bool m_estensione = false;
};

} // namespace zt
