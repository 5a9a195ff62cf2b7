#pragma once

#include <QApplication>

namespace zt {

class IMessaggi;

// The application object with the general error report: an exception that escapes an event
// handler ends that handler and goes to IMessaggi::erroreGenerale (an "Errore" message dialog
// and a line on stderr), and the program goes on.
class ApplicazioneZt final : public QApplication {
    Q_OBJECT
public:
    ApplicazioneZt(int& argc, char** argv);

    // Where the error report goes (the on-screen dialogs when not set).
    void impostaMessaggi(IMessaggi* messaggi) { m_messaggi = messaggi; }
    bool notify(QObject* destinatario, QEvent* evento) override;

private:
    void riporta(const QString& testo);

    IMessaggi* m_messaggi = nullptr;
    bool m_inRiporto = false;
};

} // namespace zt
