/*
 * Makes old closed sessions anonymous in a single transaction. limiteConservazione() turns a
 * number of days into a cut-off, and pulisciArchivio() takes an invalid cut-off as "keep
 * everything" and returns zero rows without touching the database.
 */
#include "archive/Conservazione.h"

#include "archive/Connessione.h"
#include "archive/Motore.h"
#include "archive/Valori.h"

#include <QSqlQuery>

namespace zt {

QDateTime limiteConservazione(const QDateTime& adesso, int giorni) {
    if (giorni <= 0)
        return {};
    return adesso.addDays(-giorni);
}

EsitoPulizia pulisciArchivio(QSqlDatabase& db, const QDateTime& limite) {
    EsitoPulizia esito;
    if (!limite.isValid())
        return esito;
    const Motore m = Motore::di(db);
    esegui(db, m.inizioTransazione());
    try {
        // Already anonymous rows are left alone, so a second run changes nothing.
        QSqlQuery q = preparaQuery(
            db, QStringLiteral("UPDATE Sessioni SET Log = '', IDUtente = 0 WHERE "
                               "COALESCE(SessioneAperta, 0) = 0 AND Fine IS NOT NULL AND Fine < "
                               ":limite AND (IDUtente <> 0 OR COALESCE(Log, '') <> '')"));
        q.bindValue(QStringLiteral(":limite"), testoDataOra(limite));
        esegui(q);
        // Read before finish(), because numRowsAffected() gives -1 once the query is no longer
        // active.
        esito.sessioni = q.numRowsAffected();
        q.finish();
        esegui(db, QStringLiteral("COMMIT"));
    } catch (...) {
        QSqlQuery(QStringLiteral("ROLLBACK"), db);
        throw;
    }
    return esito;
}

} // namespace zt
