#pragma once

#include <QStringList>
#include <QTextStream>

namespace zt::archivio {

// Runs one command line of the administrator's tool (without the program name); writes results
// to `out` and Italian errors to `err`. Returns the exit code: 0 done, 1 failed, 2 wrong usage.
int esegui(const QStringList& argomenti, QTextStream& out, QTextStream& err, QTextStream& in);

} // namespace zt::archivio
