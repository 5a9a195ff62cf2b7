/*
 * Carries a signal out of its handler and into the Qt event loop: the handler writes one byte to a
 * socket pair, a notifier wakes on the other end, and the callback then runs as ordinary code.
 */
#include "app/FineRichiesta.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zt {
namespace {

int g_coppia[2] = {-1, -1};

void gestore(int segnale) {
    // Only async-signal-safe work here: one byte to the main thread.
    const char b = static_cast<char>(segnale);
    [[maybe_unused]] const ssize_t n = ::write(g_coppia[0], &b, 1);
}

} // namespace

FineRichiesta::FineRichiesta(std::function<void()> allaFine, QObject* genitore)
    : QObject(genitore), m_allaFine(std::move(allaFine)) {
    // Without the pair no handler is installed, so the three signals keep the action they had.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_coppia) != 0)
        return;
    m_notifica = new QSocketNotifier(g_coppia[1], QSocketNotifier::Read, this);
    connect(m_notifica, &QSocketNotifier::activated, this, &FineRichiesta::suSegnale);
    struct sigaction azione {};
    azione.sa_handler = gestore;
    sigemptyset(&azione.sa_mask);
    azione.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(s, &azione, nullptr);
}

FineRichiesta::~FineRichiesta() {
    // The default actions come back before the descriptors are closed.
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        ::signal(s, SIG_DFL);
    delete m_notifica;
    for (int& fd : g_coppia) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void FineRichiesta::suSegnale() {
    char buf[16];
    // Empties the non-blocking socket, so signals that arrive close together may share one
    // callback.
    while (::read(g_coppia[1], buf, sizeof buf) > 0) {
    }
    if (m_allaFine)
        m_allaFine();
}

} // namespace zt
