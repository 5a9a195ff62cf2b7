/*
 * Keeps the log of operations in the table Registro, which triggers guard against changes and
 * deletions. tabellaRegistro() supplies the SQL that creates it, scriviRegistro() adds rows and
 * leggiRegistro() returns them newest first. The two registra functions only build entries and
 * pass them to the list form of scriviRegistro(), which sees to an open archive and hands each
 * entry to the single-row form. Writing and reading both look for the table first, so an archive
 * without it gives no error, just nothing written and an empty list.
 */
#include "archive/Registro.h"

#include "archive/Archivio.h"
#include "archive/Connessione.h"
#include "archive/Motore.h"
#include "archive/Schema.h"
#include "archive/Valori.h"

#include <QSqlQuery>

namespace zt {

// The statements must run in list order: the table first, then on PostgreSQL the function before
// the triggers that name it. TRUNCATE fires no row triggers there, so it needs a statement trigger
// of its own; SQLite has no TRUNCATE and gets by with two triggers.
QStringList tabellaRegistro(const Motore& m) {
    using namespace tipo;
    QStringList sql{QStringLiteral("CREATE TABLE Registro (IDVoce %1, Quando %2, Programma %3, "
                                   "Postazione %4, Operatore %4, Azione %3, Dettaglio %5)")
                        .arg(m.contatore(), dataOra, testo(50), testo(100), memo)};
    // Goes between single quotes in the SQL, and on PostgreSQL is also the format string of RAISE:
    // a new wording must contain neither an apostrophe nor a percent sign.
    const QString rifiuto = QStringLiteral("Il registro delle operazioni non si modifica");
    if (m.server())
        sql << QStringLiteral("CREATE OR REPLACE FUNCTION registro_solo_aggiunte() RETURNS "
                              "trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION '%1'; "
                              "END $$")
                   .arg(rifiuto)
            << QStringLiteral("CREATE TRIGGER RegistroSoloAggiunte BEFORE UPDATE OR DELETE ON "
                              "Registro FOR EACH ROW EXECUTE FUNCTION registro_solo_aggiunte()")
            << QStringLiteral("CREATE TRIGGER RegistroNonSvuotato BEFORE TRUNCATE ON Registro "
                              "FOR EACH STATEMENT EXECUTE FUNCTION registro_solo_aggiunte()");
    else
        sql << QStringLiteral("CREATE TRIGGER RegistroNonModificato BEFORE UPDATE ON Registro "
                              "BEGIN SELECT RAISE(ABORT, '%1'); END")
                   .arg(rifiuto)
            << QStringLiteral("CREATE TRIGGER RegistroNonCancellato BEFORE DELETE ON Registro "
                              "BEGIN SELECT RAISE(ABORT, '%1'); END")
                   .arg(rifiuto);
    return sql;
}

// Starts no transaction, so the row shares the fate of whichever one the caller has open on `db`.
// IDVoce is left out of the INSERT: the table's counter assigns it, and the value in `v` is
// ignored.
void scriviRegistro(QSqlDatabase& db, const VoceRegistro& v) {
    if (!Motore::di(db).tabellaPresente(db, QStringLiteral("Registro")))
        return;
    QSqlQuery q = preparaQuery(db, QStringLiteral("INSERT INTO Registro (Quando, Programma, "
                                                  "Postazione, Operatore, Azione, Dettaglio) "
                                                  "VALUES (:quando, :programma, :postazione, "
                                                  ":operatore, :azione, :dettaglio)"));
    q.bindValue(QStringLiteral(":quando"), testoDataOra(v.Quando));
    // The cuts here and below repeat the widths declared in tabellaRegistro(): 50 for Programma
    // and Azione, 100 for Postazione and Operatore. Change them together.
    q.bindValue(QStringLiteral(":programma"), v.Programma.left(50));
    // Upper case comes before the cut because it can lengthen the text: "ß" becomes "SS".
    q.bindValue(QStringLiteral(":postazione"), v.Postazione.toUpper().left(100));
    q.bindValue(QStringLiteral(":operatore"), v.Operatore.left(100));
    q.bindValue(QStringLiteral(":azione"), v.Azione.left(50));
    q.bindValue(QStringLiteral(":dettaglio"), v.Dettaglio);
    esegui(q);
}

void registraPasswordAmministratore(Archivio& archivio, const QDateTime& quando,
                                    const QString& programma, const QString& postazione,
                                    bool accettata, int rifiutate) {
    // Refused attempts go in before the accepted one. They share the same `quando`, so only IDVoce
    // keeps that order: 2 refused and then accepted gives three rows, the accepted one last. With
    // 0 and false the list stays empty and the archive is not even opened.
    QList<VoceRegistro> voci;
    for (int i = 0; i < rifiutate; ++i)
        voci << VoceRegistro{0, quando, programma, postazione, {}, azione::passwordRifiutata, {}};
    if (accettata)
        voci << VoceRegistro{0, quando, programma, postazione, {}, azione::accessoAmministratore,
                             {}};
    scriviRegistro(archivio, voci);
}

void scriviRegistro(Archivio& archivio, const QList<VoceRegistro>& voci) {
    if (voci.isEmpty())
        return;
    // Remembers who opened the archive: one that was already open stays open for its caller, one
    // opened here is closed again on success and on failure alike.
    const bool giaAperto = archivio.aperto();
    if (!giaAperto)
        archivio.apri();
    try {
        // Declared inside the try block so that this handle is gone before chiudi() runs on either
        // path.
        QSqlDatabase db = QSqlDatabase::database(archivio.nomeConnessione(), false);
        for (const VoceRegistro& v : voci)
            scriviRegistro(db, v);
    } catch (...) {
        if (!giaAperto)
            archivio.chiudi();
        throw;
    }
    if (!giaAperto)
        archivio.chiudi();
}

void registraRiavvioClient(Archivio& archivio, const QDateTime& quando, const QString& postazione,
                           const QString& motivo) {
    scriviRegistro(archivio, {VoceRegistro{0,
                                           quando,
                                           QStringLiteral("zentorival-supervisore"),
                                           postazione,
                                           {},
                                           azione::riavvioClient,
                                           QStringLiteral("Il client precedente è ") + motivo}});
}

// The query text must be complete before it is prepared, so each filter is tested twice: once to
// add its condition, once to bind its value. A new filter needs both halves under the same test,
// or a placeholder is left without a value.
QList<VoceRegistro> leggiRegistro(QSqlDatabase& db, const FiltroRegistro& f) {
    const Motore m = Motore::di(db);
    if (!m.tabellaPresente(db, QStringLiteral("Registro")))
        return {};
    // Only fixed conditions are added; every value is bound.
    QString condizioni = QStringLiteral("1 = 1");
    if (f.da.isValid())
        condizioni += QStringLiteral(" AND Quando >= :da");
    if (f.a.isValid())
        condizioni += QStringLiteral(" AND Quando < :a");
    if (!f.postazione.trimmed().isEmpty())
        condizioni += QStringLiteral(" AND UPPER(Postazione) = :postazione");
    if (!f.azione.isEmpty())
        condizioni += QStringLiteral(" AND Azione = :azione");
    if (!f.testo.trimmed().isEmpty())
        condizioni += QStringLiteral(" AND (LOWER(COALESCE(Operatore, '')) LIKE :testo ESCAPE "
                                     "'!' OR LOWER(COALESCE(Dettaglio, '')) LIKE :testo2 ESCAPE "
                                     "'!')");
    // Ordered by the counter, not by Quando, so entries of the same second keep their order. When
    // more rows match than the limit allows, the oldest are the ones left out.
    QSqlQuery q = preparaQuery(
        db, QStringLiteral("SELECT IDVoce, Quando, Programma, Postazione, Operatore, Azione, "
                           "Dettaglio FROM Registro WHERE %1 ORDER BY IDVoce DESC LIMIT %2")
                .arg(condizioni)
                .arg(righeRegistroMassime));
    const auto giorno = [](const QDate& d) {
        return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    };
    if (f.da.isValid())
        q.bindValue(QStringLiteral(":da"), giorno(f.da));
    // The last day counts in full: a filter ending on the 31st compares with 00:00:00 of the 1st,
    // and the condition is a strict "less than".
    if (f.a.isValid())
        q.bindValue(QStringLiteral(":a"), giorno(f.a.addDays(1)));
    if (!f.postazione.trimmed().isEmpty())
        q.bindValue(QStringLiteral(":postazione"), f.postazione.trimmed().toUpper());
    if (!f.azione.isEmpty())
        q.bindValue(QStringLiteral(":azione"), f.azione);
    if (!f.testo.trimmed().isEmpty()) {
        QString t = f.testo.trimmed().toLower();
        // The escape character is doubled first; done later, it would also double the marks just
        // added for "%" and "_". So "50%_a!" becomes "50!%!_a!!" and is searched for literally.
        t.replace(QLatin1Char('!'), QStringLiteral("!!"))
            .replace(QLatin1Char('%'), QStringLiteral("!%"))
            .replace(QLatin1Char('_'), QStringLiteral("!_"));
        const QString motivo = QLatin1Char('%') + t + QLatin1Char('%');
        q.bindValue(QStringLiteral(":testo"), motivo);
        q.bindValue(QStringLiteral(":testo2"), motivo);
    }
    esegui(q);
    QList<VoceRegistro> voci;
    // Values are read by position, so the order here must follow both the SELECT list and the
    // fields of VoceRegistro.
    while (q.next())
        voci << VoceRegistro{q.value(0).toInt(),    dataOraDaTesto(q.value(1)),
                             q.value(2).toString(), q.value(3).toString(),
                             q.value(4).toString(), q.value(5).toString(),
                             q.value(6).toString()};
    return voci;
}

} // namespace zt
