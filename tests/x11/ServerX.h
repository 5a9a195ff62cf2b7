#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>
#include <functional>

namespace zt::test {

// An Xvfb server of the test's own, on a display number the server picks itself (-displayfd),
// stopped by the destructor; it also dies with the test program if that is killed.
class ServerX {
public:
    explicit ServerX(const QStringList& argomentiExtra = {});
    ~ServerX();
    ServerX(const ServerX&) = delete;
    ServerX& operator=(const ServerX&) = delete;

    bool avviato() const { return !m_display.isEmpty(); }
    QString display() const { return m_display; } // ":N"
    qint64 pid() const { return m_processo.processId(); }
    void ferma();

private:
    QProcess m_processo;
    QString m_display;
};

// Runs a program with DISPLAY set to the given display; true when it ended with 0.
bool esegui(const QString& display, const QString& programma, const QStringList& argomenti);
// xdotool with the given arguments on the display.
bool xdotool(const QString& display, const QStringList& argomenti);

// A test program's main on its own X server: starts Xvfb, points DISPLAY and the Qt platform at
// it, runs the test object, stops the server. Returns the exit code. `dopoAvvio` gets the
// display once the server runs, before the application is made.
template <class Oggetto, class Applicazione>
int eseguiSuServerX(int argc, char** argv, const QStringList& argomentiServer = {},
                    const std::function<void(const QString&)>& dopoAvvio = {}) {
    ServerX server(argomentiServer);
    if (!server.avviato())
        return 2;
    if (dopoAvvio)
        dopoAvvio(server.display());
    qputenv("DISPLAY", server.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    int esito = 0;
    {
        Applicazione app(argc, argv);
        Oggetto test(server.display());
        esito = QTest::qExec(&test, argc, argv);
    }
    server.ferma();
    return esito;
}

} // namespace zt::test
