/*
 * Starts a `dbus-daemon` in the foreground as a child process, reads the bus address from its
 * standard output and stops it on destruction.
 */
#include "support/BusPrivato.h"

#include "support/ProcessoLegato.h"

#include <QDeadlineTimer>
#include <csignal>

namespace zt::test {

BusPrivato::~BusPrivato() {
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(10000))
        m_daemon.kill();
}

QString BusPrivato::avvia() {
    legaAlTest(m_daemon, SIGTERM);
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1"),
                    QStringLiteral("--address=unix:tmpdir=/tmp")});
    if (!m_daemon.waitForStarted(20000))
        return {};
    QByteArray uscita;
    const QDeadlineTimer scadenza(20000);
    // The address may come in pieces, so reading goes on until its newline; the 200 ms slices let
    // the loop notice a daemon that died or the 20 s limit.
    while (!uscita.contains('\n') && !scadenza.hasExpired() &&
           m_daemon.state() == QProcess::Running) {
        m_daemon.waitForReadyRead(200);
        uscita += m_daemon.readAllStandardOutput();
    }
    m_indirizzo = QString::fromLocal8Bit(uscita.trimmed());
    if (!m_indirizzo.startsWith(QLatin1String("unix:")))
        m_indirizzo.clear();
    return m_indirizzo;
}

} // namespace zt::test
