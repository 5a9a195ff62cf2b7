#pragma once

namespace zt {

// Exit status after a stop by signal (SIGTERM, SIGINT, SIGHUP), as a shell reports a SIGTERM:
// the supervisor of a kiosk tells it from the administrator's close (status 0) and starts the
// client again unless the stop was its own.
inline constexpr int esitoArresto = 128 + 15;

// Exit status of a start the client refused before its window was in use (installation file
// unreadable, archive not open, browser missing or too old): a condition that may pass (a
// server coming back), so a supervisor tries again later instead of taking it for the
// administrator's close. The value is sysexits' EX_TEMPFAIL.
inline constexpr int esitoAvvioRifiutato = 75;

// Handles the support options (--help, --version, --configurazione) and otherwise starts the
// client. Returns the process exit code.
int eseguiRigaComando(int argc, char* argv[]);

// Starts the workstation client (windows, archive, network). Defined by the application.
int avviaClient(int argc, char* argv[]);

} // namespace zt
