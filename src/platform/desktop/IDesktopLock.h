#pragma once

#include <QString>
#include <array>
#include <span>
#include <utility>

class QObject;

namespace zt {

// Properties of the desktop lock. Each takes effect when set.
enum class ProprietaLock {
    asFrontApp,
    noCtrlAltDel,
    noAltTab,
    noAltEsc,
    noAltF4,
    noCtrlEsc,
    noWinkeys,
    noAppkey,
    noRButton,
    noTaskbar,
    noTaskLinks,
    noTaskTray,
    noStartbutton,
    noAltReturn,
    noAccessibilityShortcuts,
    noDesktop,
    ReplaceStartmenu,
};

const char* nomeProprieta(ProprietaLock p);

// The desktop lock (`WinLock`): blocks system keys, hides the desktop, and holds the bar with the
// replacement start button. Releasing it undoes everything it changed.
class IDesktopLock {
public:
    virtual ~IDesktopLock() = default;
    virtual void imposta(ProprietaLock p, bool valore) = 0;
    // Several properties with the effect of setting them one by one; a lock may apply them
    // together (one exchange with the display server for all the keys it grabs).
    virtual void impostaInsieme(std::span<const std::pair<ProprietaLock, bool>> valori) {
        for (const auto& [p, v] : valori)
            imposta(p, v);
    }
    virtual bool valore(ProprietaLock p) const = 0;
    // The control the replacement start button copies (a QAbstractButton: `sbStart`).
    virtual void impostaStartbutton(QObject* pulsante) = 0;
    // The pop-up menu the replacement start button opens (a QMenu: `MenuProgrammi`).
    virtual void impostaStartMenu(QObject* menu) = 0;
    virtual void rilascia() = 0;
};

// Does nothing but remember the values (for platforms without a lock).
class NullDesktopLock : public IDesktopLock {
public:
    void imposta(ProprietaLock p, bool v) override { m_valori[static_cast<size_t>(p)] = v; }
    bool valore(ProprietaLock p) const override { return m_valori[static_cast<size_t>(p)]; }
    void impostaStartbutton(QObject* pulsante) override { m_pulsante = pulsante; }
    void impostaStartMenu(QObject* menu) override { m_menu = menu; }
    void rilascia() override {}
    QObject* startbutton() const { return m_pulsante; }
    QObject* startMenu() const { return m_menu; }

private:
    std::array<bool, 17> m_valori{};
    QObject* m_pulsante = nullptr;
    QObject* m_menu = nullptr;
};

inline const char* nomeProprieta(ProprietaLock p) {
    static constexpr const char* nomi[] = {
        "asFrontApp",    "noCtrlAltDel",    "noAltTab",
        "noAltEsc",      "noAltF4",         "noCtrlEsc",
        "noWinkeys",     "noAppkey",        "noRButton",
        "noTaskbar",     "noTaskLinks",     "noTaskTray",
        "noStartbutton", "noAltReturn",     "noAccessibilityShortcuts",
        "noDesktop",     "ReplaceStartmenu"};
    return nomi[static_cast<size_t>(p)];
}

} // namespace zt
