#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace zt::test {

// The victim client (zt_x11_vittima) run on the test's display: a focused window that logs the
// keys, buttons and close requests it receives. Stopped by the destructor. `inCima`: the window
// lies over the bottom of the screen and raises itself whenever it is covered.
class Vittima {
public:
    Vittima(const QString& display, const QString& titolo,
            const QString& istanza = QStringLiteral("vittima"),
            const QString& classe = QStringLiteral("Vittima"), bool inCima = false);
    ~Vittima();
    Vittima(const Vittima&) = delete;
    Vittima& operator=(const Vittima&) = delete;

    // True once the window is mapped and focused.
    bool pronta();
    QStringList righe() const;
    // Waits until the log holds the line at least `volte` times.
    bool attendi(const QString& riga, int volte = 1);
    bool terminata() const { return m_processo.state() == QProcess::NotRunning; }
    // Sends keys with xdotool, then an ordinary key, and waits for the ordinary key: every event
    // sent before it has then been delivered. Returns the lines logged meanwhile.
    QStringList tasti(const QStringList& combinazioni);
    // Moves the pointer into the window, clicks the buttons, then button 2 as the marker.
    QStringList clic(const QStringList& pulsanti);

private:
    QStringList dopoSegnale(const QStringList& argomenti, const QString& segnale);

    QString m_display;
    QTemporaryDir m_cartella;
    QString m_log;
    QProcess m_processo;
};

} // namespace zt::test
