#pragma once

#include <thread>

namespace zt {

// Fontconfig reads its whole configuration (dozens of XML files under /etc/fonts) the first time
// a program asks for a font; on the way to the login window that is the largest single cost.
// Started on a thread of its own as the program starts, the reading runs beside the loading of
// the application object, the settings and the archive, and the window's first text finds it
// done. Fontconfig keeps one configuration per process and may be called from any thread; if
// the window asks before the reading ends, it only reads the configuration a second time.
class CaratteriInAnticipo {
public:
    CaratteriInAnticipo();
    // Waits for the reading, so that a start refused at once never ends the program under it.
    ~CaratteriInAnticipo();

    CaratteriInAnticipo(const CaratteriInAnticipo&) = delete;
    CaratteriInAnticipo& operator=(const CaratteriInAnticipo&) = delete;

private:
    std::thread m_filo;
};

} // namespace zt
