/*
 * Computes where the window goes in each of its forms, and sets up and takes down the desktop
 * lock. The geometry is pure arithmetic on its arguments; the lock functions only drive the object
 * they are given.
 */
#include "app/FormaFinestra.h"

#include "platform/desktop/IDesktopLock.h"

namespace zt {

FormaFinestra calcolaFormaFinestra(bool connesso, QSize schermo, QMargins cornice,
                                   int altezzaOrologio) {
    FormaFinestra f;
    if (connesso) {
        const int altezza = altezzaOrologio + cornice.top() + cornice.bottom();
        // With a 1024 x 768 screen, a 15-high clock and frame margins of 24 above and 4 below, the
        // height is 43 and the corner is (843, 725).
        f.esterno = QRect(schermo.width() - larghezzaConnessa, schermo.height() - altezza,
                          larghezzaConnessa, altezza);
    } else {
        f.esterno = QRect((schermo.width() - larghezzaDisconnessa) / 2,
                          (schermo.height() - altezzaDisconnessa) / 2, larghezzaDisconnessa,
                          altezzaDisconnessa);
    }
    f.client = f.esterno.marginsRemoved(cornice);
    return f;
}

void AllocaWinLock(IDesktopLock& lock, QObject* pulsanteStart) {
    using P = ProprietaLock;
    static constexpr std::pair<P, bool> valori[] = {
        {P::asFrontApp, false},   {P::noCtrlAltDel, false},    {P::noAltTab, true},
        {P::noAltEsc, true},      {P::noAltF4, true},          {P::noCtrlEsc, true},
        {P::noWinkeys, true},     {P::noAppkey, true},         {P::noRButton, true},
        {P::noTaskbar, false},    {P::noTaskLinks, true},      {P::noTaskTray, true},
        {P::noStartbutton, true}, {P::noAltReturn, true},      {P::noAccessibilityShortcuts, true},
        {P::noDesktop, true},     {P::ReplaceStartmenu, false}};
    lock.impostaInsieme(valori);
    lock.impostaStartbutton(pulsanteStart);
}

void DeallocaWinLock(IDesktopLock& lock) noexcept {
    // Each step has its own try block, so a failure in one does not skip the next and rilascia is
    // still attempted.
    try {
        lock.impostaStartbutton(nullptr);
    } catch (...) {
    }
    try {
        lock.imposta(ProprietaLock::ReplaceStartmenu, false);
    } catch (...) {
    }
    try {
        lock.rilascia();
    } catch (...) {
    }
}

} // namespace zt
