#pragma once

#include "archive/Motore.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace zt::test {

// A year of a shop's archive, made the same way every time from a fixed seed: what was
// written, so that a test can add it up by itself.
struct AnnoGenerato {
    struct Sessione {
        qint32 idUtente = 0;
        QDateTime inizio; // wall-clock times, whole minutes
        QDateTime fine;   // invalid while open
        QString host;     // as written, letter case mixed
        bool aperta = false;
    };
    struct Ricarica {
        qint32 idUtente = 0;
        double importo = 0.0;
        QDateTime quando;
    };
    struct Biglietto {
        QString login;
        double valore = 0.0;
        QDateTime primoAccesso; // invalid: never used
    };
    QList<qint32> utenti;
    QList<Sessione> sessioni;
    QList<Ricarica> ricariche;
    QList<Biglietto> biglietti;
};

// Writes a year (`anno`) of sessions, top-ups and tickets into the empty archive at
// `indirizzo`, with 30 customers and 8 workstations, and returns it. Sessions cross midnight
// and hours, some stay open, a few end before they start (a clock put back), and a workstation
// name is written in either case.
AnnoGenerato generaAnno(const IndirizzoArchivio& indirizzo, int anno);

} // namespace zt::test
