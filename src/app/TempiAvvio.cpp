#include "app/TempiAvvio.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>

namespace zt {
namespace {

// The process's start on the monotonic clock, in milliseconds (field 22 of /proc/self/stat).
double inizioProcesso() {
    std::ifstream f("/proc/self/stat");
    std::string testo((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const auto fine = testo.rfind(')');
    if (fine == std::string::npos)
        return 0;
    const char* p = testo.c_str() + fine + 2;
    // Field 3 starts after ") "; field 22 is the 20th from there.
    for (int campo = 3; campo < 22 && *p; ++p)
        if (*p == ' ')
            ++campo;
    return std::strtod(p, nullptr) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

} // namespace

void segnaTempo(const char* passo) {
    static const bool attivo = std::getenv("ZT_TEMPI_AVVIO") != nullptr;
    if (!attivo)
        return;
    static const double inizio = inizioProcesso();
    timespec ora{};
    clock_gettime(CLOCK_BOOTTIME, &ora);
    const double ms =
        static_cast<double>(ora.tv_sec) * 1000.0 + static_cast<double>(ora.tv_nsec) / 1e6;
    // The main thread's own processor time too: on a busy machine the wall clock mostly
    // measures the wait for a processor.
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    const double msCpu =
        static_cast<double>(cpu.tv_sec) * 1000.0 + static_cast<double>(cpu.tv_nsec) / 1e6;
    std::fprintf(stderr, "avvio %8.1f ms (processore %7.1f ms)  %s\n", ms - inizio, msCpu, passo);
}

} // namespace zt
