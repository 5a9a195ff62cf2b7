/*
 * Turns texts and message boxes into time-stamped console lines, all written through scriviRiga.
 */
#include "tools/console-postazioni/ServiziConsole.h"

#include <QDateTime>
#include <QTextStream>

namespace zt {

// Qt::endl also flushes, so a line appears at once even when the output is a pipe.
void scriviRiga(QTextStream& uscita, const QString& testo) {
    uscita << QDateTime::currentDateTime().toString(QStringLiteral("[HH:mm:ss] ")) << testo
           << Qt::endl;
}

void MessaggiConsole::messageBox(const QString& testo) {
    scriviRiga(m_uscita, testo);
}

int MessaggiConsole::MostraMessaggio(const QString& testo, int, unsigned, int) {
    scriviRiga(m_uscita, testo);
    return mrNone;
}

void MessaggiConsole::erroreGenerale(const QString& testo) {
    scriviRiga(m_uscita, testo);
}

// Title and text share one line; the duration is ignored.
void MessaggiConsole::avviso(const QString& titolo, const QString& testo, int) {
    scriviRiga(m_uscita, titolo + QStringLiteral(": ") + testo);
}

} // namespace zt
