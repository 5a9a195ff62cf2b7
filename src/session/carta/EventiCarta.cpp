/*
 * Prepares the reader and wires its insertion and removal signals to the login and logout actions.
 * The shared flag EventiCartaAttivi is lowered before watching starts and raised only after both
 * signals are connected, so code that tests it ignores cards during the wiring.
 */
#include "session/carta/EventiCarta.h"

namespace zt {

void preparaLettoreCarte(ILettoreCarte& lettore) {
    lettore.prepara();
    lettore.UseReaderNum(0);
}

void armaEventiCarta(ILettoreCarte& lettore, StatoFinestra& stato, QObject* destinatario,
                     std::function<void()> btConfermaClick, std::function<void()> btLogoutClick) {
    stato.EventiCartaAttivi = false;
    lettore.avviaMonitoraggio();
    // Arming twice must not run the login twice per insertion.
    QObject::disconnect(&lettore, &ILettoreCarte::OnCardInserted, destinatario, nullptr);
    // A null slot removes every connection from this signal to the receiver, not just those made
    // here.
    QObject::disconnect(&lettore, &ILettoreCarte::OnCardRemoved, destinatario, nullptr);
    QObject::connect(&lettore, &ILettoreCarte::OnCardInserted, destinatario,
                     std::move(btConfermaClick));
    QObject::connect(&lettore, &ILettoreCarte::OnCardRemoved, destinatario,
                     std::move(btLogoutClick));
    stato.EventiCartaAttivi = true;
}

} // namespace zt
