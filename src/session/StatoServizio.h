#pragma once

#include <QString>

namespace zt {

// Whether the desk has taken this workstation out of service. Kept in a file of its own, written
// atomically, so that the state survives a restart of the client and a crash while writing.
class StatoServizio {
public:
    // `percorso`: the file; a missing or unreadable file means in service.
    explicit StatoServizio(QString percorso);

    bool fuori() const { return m_fuori; }
    // Changes and writes the state; false when it could not be written (the state still holds
    // until the client ends).
    bool imposta(bool fuori);

private:
    QString m_percorso;
    bool m_fuori = false;
};

} // namespace zt
