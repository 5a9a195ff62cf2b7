#pragma once

#include <QProcess>
#include <QString>

namespace zt::test {

// A D-Bus bus of the test's own (dbus-daemon with the session bus's rules on a socket in /tmp),
// for stand-ins of system services; stopped with the test.
class BusPrivato {
public:
    ~BusPrivato();
    // Starts the daemon; its address ("unix:..."), empty when it could not start.
    QString avvia();
    const QString& indirizzo() const { return m_indirizzo; }

private:
    QProcess m_daemon;
    QString m_indirizzo;
};

} // namespace zt::test
