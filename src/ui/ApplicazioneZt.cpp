/*
 * Wraps Qt's event delivery so that an exception thrown by a handler becomes an error report
 * instead of leaving the event loop. notify turns the exception into text, and riporta sends it to
 * the configured messages object or to the default dialogs.
 */
#include "ui/ApplicazioneZt.h"

#include "platform/messages/IMessaggi.h"
#include "ui/MessaggiQt.h"

#include <cstdio>
#include <exception>

namespace zt {

ApplicazioneZt::ApplicazioneZt(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("zentorival-explorer"));
}

bool ApplicazioneZt::notify(QObject* destinatario, QEvent* evento) {
    try {
        return QApplication::notify(destinatario, evento);
    } catch (const std::exception& e) {
        riporta(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        riporta(QStringLiteral("Errore sconosciuto"));
    }
    return false;
}

void ApplicazioneZt::riporta(const QString& testo) {
    // A modal report runs its own event loop, whose events pass through notify again, so a second
    // failure can arrive while the first is still on screen.
    if (m_inRiporto) {
        // A failure inside the report itself: stderr only, never a loop of dialogs.
        std::fprintf(stderr, "Errore: %s\n", testo.toLocal8Bit().constData());
        return;
    }
    m_inRiporto = true;
    try {
        if (m_messaggi) {
            m_messaggi->erroreGenerale(testo);
        } else {
            MessaggiQt().erroreGenerale(testo);
        }
    } catch (...) {
        std::fprintf(stderr, "Errore: %s\n", testo.toLocal8Bit().constData());
    }
    // Reached on failure too, because the catch above swallows everything; otherwise later errors
    // would go to stderr only.
    m_inRiporto = false;
}

} // namespace zt
