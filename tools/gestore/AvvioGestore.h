#pragma once

namespace zt {

// The operator station's program: --help and --version without a display; otherwise settings,
// the administrator password and the station wired by StazioneGestore until its window closes.
// Returns the process exit code.
int avviaGestore(int argc, char* argv[]);

} // namespace zt
