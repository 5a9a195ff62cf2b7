#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QObject;

namespace zt {

class IDesktopLock;

// The window's geometry in one of its two forms.
struct FormaFinestra {
    QRect esterno; // outer rectangle, frame included (screen coordinates)
    QRect client;  // client rectangle (screen coordinates)
};

inline constexpr int larghezzaDisconnessa = 299;
inline constexpr int altezzaDisconnessa = 181;
inline constexpr int larghezzaConnessa = 181;

// Logged out: 299 x 181 outer, centred (integer halves). Logged in: 181 wide, client as high as
// the clock, outer rectangle in the bottom-right corner of the screen.
FormaFinestra calcolaFormaFinestra(bool connesso, QSize schermo, QMargins cornice,
                                   int altezzaOrologio);

// Creation values of the lock, in the order they are set, ending with the start button.
void AllocaWinLock(IDesktopLock& lock, QObject* pulsanteStart);
// Start button and replacement menu off, then release; errors are ignored.
void DeallocaWinLock(IDesktopLock& lock) noexcept;

} // namespace zt
