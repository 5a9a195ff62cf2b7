#pragma once

namespace zt {

// With ZT_TEMPI_AVVIO set, writes to stderr the milliseconds since the process started at each
// named step of the start-up (how the start-up benchmark's figures are explained).
void segnaTempo(const char* passo);

} // namespace zt
