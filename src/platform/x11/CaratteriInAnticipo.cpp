/*
 * Runs FcInit on a thread and joins it, since destroying a joinable std::thread terminates.
 */
#include "platform/x11/CaratteriInAnticipo.h"

#include <fontconfig/fontconfig.h>

namespace zt {

CaratteriInAnticipo::CaratteriInAnticipo() : m_filo([] { FcInit(); }) {}

CaratteriInAnticipo::~CaratteriInAnticipo() {
    if (m_filo.joinable())
        m_filo.join();
}

} // namespace zt
