#include "archive/TurnoArchivio.h"

#include "archive/Archivio.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

namespace zt {

namespace {

constexpr off_t lunghezzaPorta = 8; // the door's bytes hold the next ticket
constexpr off_t primoPosto = 4096;
// Tickets reuse the bytes after this many: far more than can ever wait at once.
constexpr std::uint64_t posti = 1u << 20;

// The files whose turn this thread holds through prendi(), with their holders.
thread_local std::map<QString, std::set<const TurnoArchivio*>> turniDelFilo;

QString chiave(const QString& percorso) {
    return QFileInfo(percorso).absoluteFilePath();
}

off_t posto(std::uint64_t biglietto) {
    return primoPosto + static_cast<off_t>(biglietto % posti);
}

// SQLite's own text for a busy file: the customer's message reads as it did before the queue.
[[noreturn]] void scaduto() {
    throw ErroreArchivio("database is locked");
}

// Interrupts a blocked lock request of its thread at the deadline (see bloccaEntro()).
int segnaleScadenza() {
    static const int segnale = [] {
        const int s = SIGRTMIN + 4;
        struct sigaction azione {};
        azione.sa_handler = [](int) {};
        sigemptyset(&azione.sa_mask);
        azione.sa_flags = 0; // no SA_RESTART: the lock request must return with EINTR
        sigaction(s, &azione, nullptr);
        return s;
    }();
    return segnale;
}

enum class Esito { preso, scaduto, impossibile };

bool richiesta(int file, int comando, short tipo, off_t inizio, off_t lunghezza) {
    struct flock f {};
    f.l_type = tipo;
    f.l_whence = SEEK_SET;
    f.l_start = inizio;
    f.l_len = lunghezza;
    return fcntl(file, comando, &f) == 0;
}

// Takes the lock, waiting in the kernel (or in the file server's lock manager) until it is
// free or the deadline passes. A lock request has no timeout of its own: a timer of this
// thread sends it a signal at the deadline and every 10 ms after, so a signal that arrives just
// before the request blocks is followed by another.
Esito bloccaEntro(int file, short tipo, off_t inizio, off_t lunghezza,
                  TurnoArchivio::Scadenza scadenza) {
    if (richiesta(file, F_OFD_SETLK, tipo, inizio, lunghezza))
        return Esito::preso;
    if (errno != EAGAIN && errno != EACCES)
        return Esito::impossibile;
    if (std::chrono::steady_clock::now() >= scadenza)
        return Esito::scaduto;
    sigevent evento{};
    evento.sigev_notify = SIGEV_THREAD_ID;
    evento.sigev_signo = segnaleScadenza();
    evento.sigev_notify_thread_id = gettid();
    timer_t timer{};
    // steady_clock is CLOCK_MONOTONIC
    if (timer_create(CLOCK_MONOTONIC, &evento, &timer) != 0)
        return Esito::impossibile;
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(scadenza.time_since_epoch()).count();
    itimerspec quando{};
    quando.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
    quando.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
    quando.it_interval.tv_nsec = 10'000'000;
    Esito esito = Esito::impossibile;
    if (timer_settime(timer, TIMER_ABSTIME, &quando, nullptr) == 0) {
        for (;;) {
            if (richiesta(file, F_OFD_SETLKW, tipo, inizio, lunghezza)) {
                esito = Esito::preso;
                break;
            }
            if (errno != EINTR)
                break;
            if (std::chrono::steady_clock::now() >= scadenza) {
                esito = Esito::scaduto;
                break;
            }
        }
    }
    timer_delete(timer);
    return esito;
}

int apriCoda(const QString& percorso, const QString& percorsoArchivio) {
    const QByteArray nome = QFile::encodeName(percorso);
    int file = open(nome.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file >= 0) {
        // Whoever may write the archive may queue for it.
        struct stat archivio {};
        if (stat(QFile::encodeName(percorsoArchivio).constData(), &archivio) == 0)
            fchmod(file, archivio.st_mode & 0666);
        return file;
    }
    if (errno != EEXIST)
        return -1;
    return open(nome.constData(), O_RDWR | O_CLOEXEC);
}

} // namespace

TurnoArchivio::TurnoArchivio(const QString& percorsoArchivio) : m_percorso(percorsoArchivio) {}

TurnoArchivio::~TurnoArchivio() {
    lascia();
}

QString TurnoArchivio::percorsoCoda(const QString& percorsoArchivio) {
    // Hidden: it is no archive, and nobody looking at the folder should take it for one.
    const QFileInfo archivio(percorsoArchivio);
    return archivio.path() + QStringLiteral("/.") + archivio.fileName() + QStringLiteral("-coda");
}

// A thread that already holds the file's turn through prendi() (a second connection of the same
// workstation) shares it: it would otherwise wait for itself.
bool TurnoArchivio::prendi(Scadenza scadenza) {
    lascia();
    if (!turniDelFilo.contains(chiave(m_percorso))) {
        if (!mettitiInCoda(scadenza))
            return false;
        aspetta(scadenza);
    }
    turniDelFilo[chiave(m_percorso)].insert(this);
    return true;
}

bool TurnoArchivio::mettitiInCoda(Scadenza scadenza) {
    lascia();
    m_file = apriCoda(percorsoCoda(m_percorso), m_percorso);
    if (m_file < 0)
        return false;
    const Esito porta = bloccaEntro(m_file, F_WRLCK, 0, lunghezzaPorta, scadenza);
    if (porta != Esito::preso) {
        lascia();
        if (porta == Esito::scaduto)
            scaduto();
        return false;
    }
    // Read and written under the door's lock, which a network file system also makes the point
    // where its cached copy of the file is checked and written back.
    uchar contatore[lunghezzaPorta] = {};
    const bool letto = pread(m_file, contatore, sizeof contatore, 0) == lunghezzaPorta;
    m_biglietto = letto ? qFromLittleEndian<quint64>(contatore) : 0;
    qToLittleEndian<quint64>(m_biglietto + 1, contatore);
    // The ticket's byte is taken before the door opens, so whoever comes next finds it held.
    const bool scritto = pwrite(m_file, contatore, sizeof contatore, 0) == lunghezzaPorta;
    const Esito mio = scritto ? bloccaEntro(m_file, F_WRLCK, posto(m_biglietto), 1, scadenza)
                              : Esito::impossibile;
    if (mio != Esito::preso) {
        lascia();
        if (mio == Esito::scaduto)
            scaduto();
        return false;
    }
    richiesta(m_file, F_OFD_SETLK, F_UNLCK, 0, lunghezzaPorta);
    return true;
}

void TurnoArchivio::aspetta(Scadenza scadenza) {
    if (m_file < 0 || m_biglietto == 0)
        return;
    const off_t precedente = posto(m_biglietto - 1);
    // A read lock: it does not merge with this ticket's own write lock on the next byte.
    switch (bloccaEntro(m_file, F_RDLCK, precedente, 1, scadenza)) {
    case Esito::preso:
        richiesta(m_file, F_OFD_SETLK, F_UNLCK, precedente, 1);
        return;
    case Esito::scaduto:
        // Leaving lets the next one in: a queue behind a stuck workstation moves on.
        lascia();
        scaduto();
    case Esito::impossibile:
        // Went wrong after the ticket was taken: the file's own locks still keep order.
        return;
    }
}

void TurnoArchivio::lascia() {
    if (const auto tenuti = turniDelFilo.find(chiave(m_percorso)); tenuti != turniDelFilo.end()) {
        tenuti->second.erase(this);
        if (tenuti->second.empty())
            turniDelFilo.erase(tenuti);
    }
    if (m_file < 0)
        return;
    // Closing the only descriptor of the open file releases every lock it holds.
    ::close(m_file);
    m_file = -1;
}

} // namespace zt
