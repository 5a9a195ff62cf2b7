#pragma once

#include "core/StatoFinestra.h"
#include "platform/smartcard/ILettoreCarte.h"

#include <functional>

namespace zt {

// Last step of the data module's creation: context, reader list, first reader selected.
// Without a service or a reader nothing is shown and no card event ever comes.
void preparaLettoreCarte(ILettoreCarte& lettore);

// Last step of the main window's first show: watching starts, insertion runs the login
// (`btConfermaClick`) and removal the logout (`btLogoutClick`), with `EventiCartaAttivi` off
// while this is wired. `destinatario` owns the connections (the main window).
void armaEventiCarta(ILettoreCarte& lettore, StatoFinestra& stato, QObject* destinatario,
                     std::function<void()> btConfermaClick, std::function<void()> btLogoutClick);

} // namespace zt
