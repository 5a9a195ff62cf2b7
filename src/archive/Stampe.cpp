/*
 * Defines the table of prints and reads its rows back with the customer's name joined in. The
 * field list and leggiStampa form a pair tied by position, and elencoStampe shows their use: it
 * selects that list with the aliases s and u, then turns each row into a RigaStampa.
 */
#include "archive/Stampe.h"

#include "archive/Connessione.h"
#include "archive/Schema.h"
#include "archive/Valori.h"

#include <QSqlQuery>

namespace zt {

QString tabellaStampe(const Motore& m) {
    using namespace tipo;
    return QStringLiteral("CREATE TABLE Stampe (IDStampa %1, IDSessione %2, IDUtente %2, "
                          "Postazione %3 NOT NULL, Lavoro %4 NOT NULL, IDLavoro %2, Pagine %2, "
                          "Copie %2, Colore %5, Importo %6, Quando %7, Stato %8, Documento %4, "
                          "UNIQUE (Postazione, Lavoro))")
        .arg(m.contatore(), lungo, testo(100), testo(255), siNo, m.valuta(), dataOra, testo(20));
}

namespace {
// leggiStampa reads these by number, from 0 for IDStampa to 14 for Cognome: a field added or moved
// here must be renumbered there.
const QString campiStampa = QStringLiteral(
    "s.IDStampa, s.IDSessione, s.IDUtente, s.Postazione, s.Lavoro, s.IDLavoro, s.Pagine, "
    "s.Copie, s.Colore, s.Importo, s.Quando, s.Stato, s.Documento, u.Nome, u.Cognome");
} // namespace

QString testoCampiStampa() {
    return campiStampa;
}

RigaStampa leggiStampa(const QSqlQuery& q) {
    RigaStampa s;
    s.IDStampa = q.value(0).toInt();
    s.IDSessione = q.value(1).toInt();
    s.IDUtente = q.value(2).toInt();
    s.Postazione = q.value(3).toString();
    s.Lavoro = q.value(4).toString();
    s.IDLavoro = q.value(5).toInt();
    s.Pagine = q.value(6).toInt();
    s.Copie = q.value(7).toInt();
    s.Colore = booleano(q.value(8));
    s.Importo = q.value(9).toDouble();
    s.Quando = dataOraDaTesto(q.value(10));
    s.Stato = q.value(11).toString();
    s.Documento = q.value(12).toString();
    // For a customer no longer in Utenti the LEFT JOIN gives NULL names; the lone space is trimmed
    // and Cliente is empty.
    s.Cliente = (q.value(13).toString() + QLatin1Char(' ') + q.value(14).toString()).trimmed();
    return s;
}

QList<RigaStampa> elencoStampe(QSqlDatabase& db, const QDate& dal, const QDate& al,
                               const QString& postazione) {
    // Local date-times as text compare in time order.
    QString sql = QStringLiteral("SELECT ") + campiStampa +
                  QStringLiteral(" FROM Stampe s LEFT JOIN Utenti u ON u.IDUtente = s.IDUtente "
                                 "WHERE s.Quando >= :dal AND s.Quando < :al");
    if (!postazione.isEmpty())
        sql += QStringLiteral(" AND s.Postazione = :postazione");
    // IDStampa settles the order of prints made within the same second.
    sql += QStringLiteral(" ORDER BY s.Quando DESC, s.IDStampa DESC");
    QSqlQuery q = preparaQuery(db, sql);
    q.bindValue(QStringLiteral(":dal"), testoDataOra(dal.startOfDay()));
    // The upper limit is the following midnight, excluded: with `al` on the 31st, a print at
    // 23:59:59 that day is kept and one at 00:00:00 on the 1st is not.
    q.bindValue(QStringLiteral(":al"), testoDataOra(al.addDays(1).startOfDay()));
    if (!postazione.isEmpty())
        q.bindValue(QStringLiteral(":postazione"), postazione);
    esegui(q);
    QList<RigaStampa> righe;
    while (q.next())
        righe << leggiStampa(q);
    q.finish();
    return righe;
}

} // namespace zt
