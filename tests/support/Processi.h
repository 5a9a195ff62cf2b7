#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace zt::test {

// The process and every process it started, then theirs, and so on (from /proc).
QList<qint64> albero(qint64 pid);

// The command lines and environments of these processes that contain `testo`, as the /proc files
// that hold it.
QStringList processiCon(const QList<qint64>& processi, const QByteArray& testo);

// Each process under `pid` with its state and command line, one a line, for a failure's message.
QString descriviAlbero(qint64 pid);

} // namespace zt::test
