#pragma once

// Xlib helpers for our .cpp files only: include after every Qt header, because Xlib's macros
// (None, Bool, Status, KeyPress...) clash with Qt's names.
#include <QString>
#include <X11/Xlib.h>

namespace zt {

// Collects the errors of the requests made while it lives instead of letting the default
// handler end the program. Main thread only.
class TrappolaErrori {
public:
    explicit TrappolaErrori(Display* d);
    ~TrappolaErrori();
    TrappolaErrori(const TrappolaErrori&) = delete;
    TrappolaErrori& operator=(const TrappolaErrori&) = delete;
    // Waits for the server's answers and returns how many requests failed so far.
    int errori();
    // After errori(): whether the request with this serial number (NextRequest() just before
    // it) failed. Many requests under one trap cost one wait for the server, not one each.
    bool fallita(unsigned long seriale) const;

private:
    Display* m_display;
    XErrorHandler m_precedente;
};

// The window's title: _NET_WM_NAME (UTF-8) or else WM_NAME; empty when it has none.
QString titoloFinestra(Display* d, Window finestra);
// Sets _NET_WM_WINDOW_TYPE (e.g. "_NET_WM_WINDOW_TYPE_DOCK") on a window not yet mapped.
void impostaTipoFinestra(Display* d, Window finestra, const char* tipo);

} // namespace zt
