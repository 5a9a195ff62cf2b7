#pragma once

#include <QString>

namespace zt {

// How the browser looks for the logged-in user: what the lockdown grants at login, handed to
// the browser as it is (the registry store keeps the same values for the policies' sake).
struct AspettoBrowser {
    // The home page, and the address of a window opened without one; empty: the browser's own.
    QString paginaIniziale;
    bool barraPreferiti = true;
    // Without the address bar every window is an app-mode window: no toolbar, no menus.
    bool barraIndirizzi = true;

    bool operator==(const AspettoBrowser&) const = default;
};

} // namespace zt
