/*
 * Starts a private Xvfb, learns its display number from its standard output, and runs programs
 * such as xdotool against it. The constructor blocks until the server is ready or has failed;
 * failure leaves the display name empty, which is what avviato() reports.
 */
#include "x11/ServerX.h"

#include "support/ProcessoLegato.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <cstdio>

namespace zt::test {

ServerX::ServerX(const QStringList& argomentiExtra) {
    m_processo.setProgram(QStringLiteral("Xvfb"));
    m_processo.setArguments(QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"),
                                        QStringLiteral("-screen"), QStringLiteral("0"),
                                        QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                        QStringLiteral("tcp"), QStringLiteral("-noreset")} +
                            argomentiExtra);
    // Standard output carries the display number (-displayfd 1), so error messages must not be
    // mixed into it.
    m_processo.setProcessChannelMode(QProcess::SeparateChannels);
    // SIGTERM: the server then removes its lock file and socket.
    legaAlTest(m_processo, SIGTERM);
    m_processo.start();
    if (!m_processo.waitForStarted(30000)) {
        std::fprintf(stderr, "Xvfb non avviato: %s\n", qPrintable(m_processo.errorString()));
        return;
    }
    // The server writes its display number once it accepts connections.
    QByteArray uscita;
    const QDeadlineTimer scadenza(60000);
    // The number may arrive in pieces, so reading goes on until the newline. A server that exits,
    // or 60 seconds in all, also ends the wait.
    while (!uscita.contains('\n') && !scadenza.hasExpired() &&
           m_processo.state() == QProcess::Running) {
        m_processo.waitForReadyRead(1000);
        uscita += m_processo.readAllStandardOutput();
    }
    // Output such as "99" and a newline becomes ":99". Empty or unreadable output fails the
    // conversion and leaves m_display empty.
    bool ok = false;
    const int numero = uscita.trimmed().toInt(&ok);
    if (ok)
        m_display = QStringLiteral(":%1").arg(numero);
    else
        std::fprintf(stderr, "Xvfb non pronto: %s\n",
                     m_processo.readAllStandardError().constData());
}

ServerX::~ServerX() {
    ferma();
}

// May be called again after the server has stopped, as the destructor does; kill() is used only if
// terminate() has no effect within 30 seconds.
void ServerX::ferma() {
    if (m_processo.state() == QProcess::NotRunning)
        return;
    m_processo.terminate();
    if (!m_processo.waitForFinished(30000)) {
        m_processo.kill();
        m_processo.waitForFinished(30000);
    }
}

bool esegui(const QString& display, const QString& programma, const QStringList& argomenti) {
    QProcess p;
    // Changes DISPLAY in a copy of the environment, so the calling process keeps its own.
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(ambiente);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(programma, argomenti);
    // Also false when the program could not be started, so that case returns false like a timeout.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    // The exit code means nothing after a crash, so the exit status is tested first.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool xdotool(const QString& display, const QStringList& argomenti) {
    return esegui(display, QStringLiteral("xdotool"), argomenti);
}

} // namespace zt::test
