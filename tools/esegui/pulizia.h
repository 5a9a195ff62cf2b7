// What a customer's programs leave behind, removed by the customers' account itself: its
// processes, its files in its home, in the temporary folders and in shared memory, its System V
// IPC objects. Nothing here follows a symbolic link: folders are walked by descriptor, so a
// link planted by a customer program can never move a removal elsewhere.
#pragma once

#include <string>
#include <sys/types.h>

namespace pulizia {

// Ends every process of `utente` but this one (SIGKILL, repeated while any is left) and waits,
// a few seconds at most, until none is left; zombies count as ended. False when some remain.
bool terminaProcessi(uid_t utente);

// Removes every entry of the folder `casa` (the folder itself stays, 0700): false and a
// message on stderr for every entry that could not be removed.
bool svuotaCasa(const std::string& casa, uid_t utente);

// Removes the entries directly in `cartella` owned by `utente`, each with all it holds; a
// folder that does not exist has nothing to remove.
bool rimuoviDi(const char* cartella, uid_t utente);

// Removes the System V shared memory segments, semaphore sets and message queues whose owner
// or creator is `utente`.
bool rimuoviIpc(uid_t utente);

} // namespace pulizia
