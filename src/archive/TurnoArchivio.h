#pragma once

#include <QString>
#include <chrono>
#include <cstdint>

namespace zt {

// A place in the queue of everyone working on a SQLite archive file: workstations in their own
// processes, on other computers over a network file system, threads of one program. Each waits
// for the one that asked just before, so the file is given in order of arrival, and no one polls.
//
// The queue lives in a lock file beside the archive (hidden, ".<archive>-coda"), in byte-range
// locks of the open file (Linux open file description locks, which a network file system passes to
// its server's lock manager as it does SQLite's own locks): the file's first bytes are the door and
// hold the ticket counter; whoever holds a ticket locks that ticket's byte until it leaves, and
// waits for the byte of the ticket before it. The kernel frees the locks of a program that
// ends, however it ends, so a crashed workstation never stops the queue. Nothing in the file
// needs cleaning up.
class TurnoArchivio {
public:
    using Scadenza = std::chrono::steady_clock::time_point;
    // How long an operation waits for the file at most, queue and busy file together. A storm
    // of 1,000 workstations logging in within a second queues about 25 s of work on a local disk
    // (a commit, its syncs included, takes 20-30 ms); this leaves room for a network file system
    // several times slower. Only a workstation stuck inside the file makes anyone wait this long.
    static constexpr std::chrono::milliseconds attesaMassima{300'000};

    explicit TurnoArchivio(const QString& percorsoArchivio);
    ~TurnoArchivio();
    TurnoArchivio(const TurnoArchivio&) = delete;
    TurnoArchivio& operator=(const TurnoArchivio&) = delete;

    static QString percorsoCoda(const QString& percorsoArchivio);

    // mettitiInCoda() then aspetta(): true once it is this one's turn, false when the queue
    // cannot be used here (a folder without write access, a file system without locks), and
    // the caller goes on without it, as before there was a queue.
    bool prendi(Scadenza scadenza);
    // Takes a ticket behind everyone already queued. False as prendi(). Throws ErroreArchivio
    // ("database is locked", as SQLite says of a busy file) at the deadline, leaving the queue.
    bool mettitiInCoda(Scadenza scadenza);
    // Waits until the ticket before this one has left. Throws as mettitiInCoda().
    void aspetta(Scadenza scadenza);
    // Leaves the queue (the next one's turn); nothing when not in it.
    void lascia();

    bool inCoda() const { return m_file >= 0; }

private:
    QString m_percorso;
    int m_file = -1;
    std::uint64_t m_biglietto = 0;
};

} // namespace zt
