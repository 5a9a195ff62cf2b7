#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace zt {

// Starting the permitted programs and ending them at logout.
class IProcessi {
public:
    virtual ~IProcessi() = default;
    // Starts the program directly, without a shell; false when it could not start.
    virtual bool avvia(const QString& percorso) = 0;
    // Ends every program that `avvia` started whose file name equals `nome` ignoring case,
    // together with every process it started (the program may be a script run by an
    // interpreter). Processes of other accounts and processes `avvia` did not start are left
    // alone. The outcome of the last termination tried, or nothing when no process was found.
    virtual std::optional<bool> termina(const QString& nome) = 0;
    // After a customer, once the programs and the browser have ended: ends whatever the
    // customers' account still runs and removes everything it left (its home's files, its
    // temporary files, its shared memory), laying its home anew. Nothing to do, and nothing
    // returned, where programs run under the client's own account (no customers' account).
    virtual std::optional<bool> ripulisci() = 0;
};

} // namespace zt
