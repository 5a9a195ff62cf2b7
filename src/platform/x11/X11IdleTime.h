#pragma once

#include "platform/idle/IIdleTime.h"

namespace zt {

class ConnessioneX11;

// Idle time from the X server's screen-saver extension: the time since the last keyboard or
// pointer input of any client's window.
class X11IdleTime final : public IIdleTime {
public:
    explicit X11IdleTime(ConnessioneX11& connessione);
    ~X11IdleTime() override;
    // True when the display is reachable and offers the extension.
    bool disponibile() const override { return m_estensione; }
    std::optional<unsigned> SecondiInattivita() const override;

private:
    ConnessioneX11& m_connessione;
    bool m_estensione = false;
};

} // namespace zt
