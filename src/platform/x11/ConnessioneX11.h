#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;
// Xlib types without Xlib.h, whose macros (None, Bool, Status...) clash with Qt's names.
typedef struct _XDisplay Display;

namespace zt {

// A connection of our own to the X server, separate from the toolkit's: key grabs and the
// requests that may fail (a key someone else grabbed, a window that vanished) stay on it.
// Events that arrive on it (the swallowed keys) are read and dropped as they come.
class ConnessioneX11 : public QObject {
    Q_OBJECT
public:
    // Opens the display named by $DISPLAY; aperta() tells whether it worked.
    explicit ConnessioneX11(QObject* parent = nullptr);
    ~ConnessioneX11() override;
    ConnessioneX11(const ConnessioneX11&) = delete;
    ConnessioneX11& operator=(const ConnessioneX11&) = delete;

    bool aperta() const { return m_display != nullptr; }
    Display* display() const { return m_display; }
    unsigned long radice() const; // root window
    // The display's name made safe for a file name (":0.0" -> "_0.0").
    QString nomeSicuro() const;
    // Sends what is queued and hands each event received so far (an XEvent*) to the handler,
    // if any; the rest are dropped.
    void svuota();
    void impostaGestoreEventi(std::function<void(void* evento)> gestore) {
        m_gestore = std::move(gestore);
    }

private:
    Display* m_display = nullptr;
    QSocketNotifier* m_notifica = nullptr;
    std::function<void(void*)> m_gestore;
};

} // namespace zt
