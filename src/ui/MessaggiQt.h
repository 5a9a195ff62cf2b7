#pragma once

#include "platform/messages/IMessaggi.h"

#include <QPointer>
#include <QWidget>

namespace zt {

// The application title of plain message boxes and custom dialogs. Not set as Qt's application
// display name, which X11 would append to every window title ("Autenticazione" must stay as is).
QString titoloApplicazione();

// The message seam on screen: the plain message box, the program's message dialog and the
// general error report (also written to stderr).
class MessaggiQt final : public IMessaggi {
public:
    void messageBox(const QString& testo) override;
    int MostraMessaggio(const QString& testo, int tipo, unsigned pulsanti,
                        int contestoAiuto = 0) override;
    void erroreGenerale(const QString& testo) override;
    void avviso(const QString& titolo, const QString& testo, int secondi) override;
    void chiudiAvviso() override;

private:
    QPointer<QWidget> m_avviso; // the notice shown, gone once it closed
};

} // namespace zt
