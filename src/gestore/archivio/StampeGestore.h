#pragma once

#include "archive/Stampe.h"

#include <QDate>
#include <QList>
#include <QString>

namespace zt {
class Archivio;
}

namespace zt::gestore {

// One day of the customers' prints: jobs, pages printed (pages × copies) and euro charged.
struct TotaleStampe {
    QDate giorno;
    int stampe = 0;
    int pagine = 0;
    double importo = 0.0;
};

// The desk's view of the prints: by days and workstation, totals per day, CSV.
class StampeGestore {
public:
    explicit StampeGestore(Archivio& archivio);

    // From `dal` to `al` (whole days), newest first; `postazione` empty: every workstation
    // (compared ignoring case, as the session rows' names). An archive not yet upgraded has no
    // prints. Throws ErroreDati when `al` comes before `dal`.
    QList<RigaStampa> cerca(const QDate& dal, const QDate& al, const QString& postazione = {});
    // Per day, newest first. Prints charged and then lost still count: the customer paid them
    // (the operator refunds them by a top-up).
    static QList<TotaleStampe> totali(const QList<RigaStampa>& righe);
    // The rows as CSV, one header line first (Csv.h).
    static QString csv(const QList<RigaStampa>& righe);

private:
    Archivio& m_archivio;
};

} // namespace zt::gestore
