#pragma once

namespace zt {

// Handles the support options (--help, --version, --configurazione) and otherwise starts the
// client. Returns the process exit code.
int eseguiRigaComando(int argc, char* argv[]);

// Starts the workstation client (windows, archive, network). Defined by the application.
int avviaClient(int argc, char* argv[]);

} // namespace zt
