/*
 * Reads process trees and process details straight from /proc, for tests that look at what a
 * program has started. albero collects the pids; the other two functions turn pids into file names
 * or text. A process may end between one read and the next, so a file that does not open is passed
 * over or replaced by a placeholder.
 */
#include "support/Processi.h"

#include <QDirIterator>
#include <QFile>

namespace zt::test {

QList<qint64> albero(qint64 pid) {
    QList<qint64> processi{pid};
    // The list grows during the walk, so the size is read again at each turn and children of
    // children get their turn too.
    for (qsizetype i = 0; i < processi.size(); ++i) {
        // The kernel lists children per thread, so those started by a secondary thread appear only
        // under that thread's task folder.
        QDirIterator fili(QStringLiteral("/proc/%1/task").arg(processi[i]),
                          QDir::Dirs | QDir::NoDotAndDotDot);
        while (fili.hasNext()) {
            QFile figli(fili.next() + QStringLiteral("/children"));
            if (!figli.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& f : figli.readAll().split(' ')) {
                // "12 34 " splits into "12", "34" and an empty piece, which converts to 0 and is
                // dropped below.
                const qint64 figlio = f.trimmed().toLongLong();
                if (figlio > 0 && !processi.contains(figlio))
                    processi << figlio;
            }
        }
    }
    return processi;
}

QStringList processiCon(const QList<qint64>& processi, const QByteArray& testo) {
    QStringList trovati;
    for (const qint64 pid : processi)
        for (const char* parte : {"cmdline", "environ"}) {
            QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(parte)));
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(testo))
                trovati << f.fileName();
        }
    return trovati;
}

QString descriviAlbero(qint64 pid) {
    QStringList righe;
    for (const qint64 p : albero(pid)) {
        QFile stato(QStringLiteral("/proc/%1/stat").arg(p));
        QFile comando(QStringLiteral("/proc/%1/cmdline").arg(p));
        const QByteArray s = stato.open(QIODevice::ReadOnly) ? stato.readAll().trimmed() : "?";
        QByteArray c = comando.open(QIODevice::ReadOnly) ? comando.readAll() : "?";
        // The name in parentheses may itself contain ")", so the state is looked for after the
        // last one: "7 (a) b) S 1" gives S.
        righe << QStringLiteral("%1 [%2] %3")
                     .arg(p)
                     .arg(QString::fromLatin1(s.mid(s.lastIndexOf(')') + 2, 1)),
                          QString::fromLocal8Bit(c.replace('\0', ' ')));
    }
    return righe.join(QLatin1Char('\n'));
}

} // namespace zt::test
