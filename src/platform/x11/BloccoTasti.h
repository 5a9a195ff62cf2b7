#pragma once

#include "platform/desktop/IDesktopLock.h"

#include <QStringList>
#include <map>
#include <vector>

typedef struct _XDisplay Display;

namespace zt {

// The system key combinations of the lock, held as passive grabs on the root window of our
// own connection: the keys reach us and are dropped, never the focused window. Each
// combination is grabbed with every mix of the lock modifiers (CapsLock, NumLock, ScrollLock)
// so that a lit lock key does not open a hole.
class BloccoTasti {
public:
    explicit BloccoTasti(Display* d);
    ~BloccoTasti();
    BloccoTasti(const BloccoTasti&) = delete;
    BloccoTasti& operator=(const BloccoTasti&) = delete;

    // Properties that are key combinations: noAltTab, noAltEsc, noAltF4, noCtrlEsc, noWinkeys,
    // noAppkey, noAltReturn.
    static bool gestisce(ProprietaLock p);
    // Grabs the properties' keys (those not held yet), all in one exchange with the server;
    // returns the combinations another program already holds (those keys cannot be taken from
    // it), empty when all were grabbed.
    QStringList blocca(const std::vector<ProprietaLock>& proprieta);
    void sblocca(ProprietaLock p);
    void sbloccaTutto();

private:
    struct Presa {
        int codice;
        unsigned modificatori;
    };
    Display* m_display;
    std::map<ProprietaLock, std::vector<Presa>> m_prese;
};

} // namespace zt
