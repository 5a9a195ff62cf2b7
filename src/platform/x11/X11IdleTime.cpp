/*
 * Reads the idle time from the screen-saver extension in whole seconds. The constructor checks for
 * the extension once, and every reading relies on that result, giving no value when it is absent
 * or the query fails.
 */
#include "platform/x11/X11IdleTime.h"

#include "platform/x11/ConnessioneX11.h"

#include "platform/x11/StrumentiX11.h"
#include <X11/extensions/scrnsaver.h>

namespace zt {

X11IdleTime::X11IdleTime(ConnessioneX11& connessione) : m_connessione(connessione) {
    int evento = 0, errore = 0;
    m_estensione = m_connessione.aperta() &&
                   XScreenSaverQueryExtension(m_connessione.display(), &evento, &errore);
}

X11IdleTime::~X11IdleTime() = default;

std::optional<unsigned> X11IdleTime::SecondiInattivita() const {
    if (!m_estensione)
        return std::nullopt;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info)
        return std::nullopt;
    std::optional<unsigned> secondi;
    // The server counts milliseconds and the remainder is dropped: 1999 gives 1.
    if (XScreenSaverQueryInfo(m_connessione.display(), m_connessione.radice(), info))
        secondi = static_cast<unsigned>(info->idle / 1000);
    XFree(info);
    return secondi;
}

} // namespace zt
