/*
 * Adds a user or changes some fields of an existing one. The options are first turned into a map
 * from column to value, with no database access, so a wrong option fails before anything is
 * written. One transaction then finds the row, inserts a bare one if there is none, updates the
 * given columns one by one and reads back the IDUtente to report. New and existing users thus
 * share the same update path.
 */
#include "Utenti.h"

#include "archive/Connessione.h"
#include "archive/Motore.h"
#include "archive/Schema.h"
#include "archive/Valori.h"

#include <QMap>
#include <QSqlQuery>
#include <stdexcept>

namespace zt::archivio {

const char* const aiutoUtente =
    "  utente CARTELLA [--id N] [--login L] [--password P | --password-stdin]\n"
    "         [--nome N] [--cognome C] [--saldo EURO] [--prepagato 0|1] [--smartcard 0|1]\n"
    "         [--barra-indirizzi 0|1] [--menu-browser 0|1] [--solo-dominio 0|1]\n"
    "         [--tasto-destro 0|1] [--drive MASCHERA]\n"
    "      aggiunge un utente o cambia i campi indicati di quello con lo stesso --id\n"
    "      (o, senza --id, con lo stesso --login). --password-stdin legge la password\n"
    "      dalla prima riga dell'input, così non compare nell'elenco dei processi.\n";

namespace {

[[noreturn]] void errore(const QString& testo) {
    throw std::runtime_error(testo.toStdString());
}

struct Campo {
    const char* opzione;
    const char* colonna;
    enum Tipo { Testo, SiNo, Euro, Intero } tipo;
};

// Ties each option to its column and to the way its text is converted. The 0 or 1 is stored as
// typed, so --solo-dominio 1 sets DisabilitaLinkEsterni to 1. These column names go straight into
// the SQL text, so they must stay fixed literals.
const Campo campi[] = {
    {"--login", "Login", Campo::Testo},
    {"--password", "Password", Campo::Testo},
    {"--nome", "Nome", Campo::Testo},
    {"--cognome", "Cognome", Campo::Testo},
    {"--saldo", "Saldo", Campo::Euro},
    {"--prepagato", "ModalitaPrepagata", Campo::SiNo},
    {"--smartcard", "UsaSmartCard", Campo::SiNo},
    {"--barra-indirizzi", "VisualizzaBarraIndirizzi", Campo::SiNo},
    {"--menu-browser", "VisualizzaMenuIE", Campo::SiNo},
    {"--solo-dominio", "DisabilitaLinkEsterni", Campo::SiNo},
    {"--tasto-destro", "AbilitaTastoDestro", Campo::SiNo},
    {"--drive", "DriveAbilitati", Campo::Intero},
};

QVariant converti(const Campo& c, const QString& testo) {
    bool ok = true;
    switch (c.tipo) {
    case Campo::Testo:
        return testo;
    case Campo::SiNo:
        // The text itself is compared, so "01" or "true" is refused although toInt could read the
        // first.
        if (testo != QLatin1String("0") && testo != QLatin1String("1"))
            errore(
                QStringLiteral("%1 vuole 0 o 1, non \"%2\"").arg(QLatin1String(c.opzione), testo));
        return testo.toInt();
    case Campo::Euro: {
        // Accepts a decimal comma as well as a point: "12,50" becomes 12.5. Thousands separators
        // are refused, since "1.234,50" turns into "1.234.50", which is not a number.
        const double euro =
            QString(testo).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok)
            errore(QStringLiteral("Importo non valido: \"%1\"").arg(testo));
        return arrotondaEuro(euro);
    }
    case Campo::Intero: {
        const int n = testo.toInt(&ok);
        if (!ok)
            errore(QStringLiteral("%1 vuole un numero intero, non \"%2\"")
                       .arg(QLatin1String(c.opzione), testo));
        return n;
    }
    }
    return {};
}

// The match is exact and case-sensitive. The pointer leads into the static table, so it stays
// valid; nullptr means an unknown option.
const Campo* campoDi(const QString& opzione) {
    for (const Campo& c : campi)
        if (opzione == QLatin1String(c.opzione))
            return &c;
    return nullptr;
}

// The row to change (its row key): by id when given, else by login; 0 when there is none.
qint64 rigaEsistente(QSqlDatabase& db, const QString& chiave, const QString& id,
                     const QVariant& login) {
    // Several users may match, for example with the same login; the ordering makes the one with
    // the lowest row key the one that is changed.
    QSqlQuery q = preparaQuery(
        db, QStringLiteral("SELECT %1 FROM Utenti WHERE %2 = :v ORDER BY %1")
                .arg(chiave, id.isEmpty() ? QStringLiteral("Login") : QStringLiteral("IDUtente")));
    q.bindValue(QStringLiteral(":v"), id.isEmpty() ? login : QVariant(id.toInt()));
    zt::esegui(q);
    return q.next() ? q.value(0).toLongLong() : 0;
}

} // namespace

void comandoUtente(QSqlDatabase& db, const QStringList& opzioni, QTextStream& out,
                   QTextStream& in) {
    // One value per column: a repeated option replaces the earlier one, and --password and
    // --password-stdin share the same entry, so the last of them counts.
    QMap<QString, QVariant> valori; // column -> value
    QString id;
    for (int i = 0; i < opzioni.size(); ++i) {
        const QString& opzione = opzioni[i];
        // Handled before the check for a following value, because this option takes none.
        if (opzione == QLatin1String("--password-stdin")) {
            valori[QStringLiteral("Password")] = in.readLine();
            continue;
        }
        if (i + 1 >= opzioni.size())
            errore(QStringLiteral("Manca il valore di %1").arg(opzione));
        const QString valore = opzioni[++i];
        if (opzione == QLatin1String("--id")) {
            bool ok = false;
            // toInt gives 0 for text that is not a number, so "abc" is refused together with 0 and
            // negative numbers.
            if (valore.toInt(&ok) <= 0 || !ok)
                errore(QStringLiteral("--id vuole un numero maggiore di zero, non \"%1\"")
                           .arg(valore));
            id = valore;
            continue;
        }
        const Campo* campo = campoDi(opzione);
        if (!campo)
            errore(QStringLiteral("Opzione sconosciuta: %1").arg(opzione));
        valori[QString::fromLatin1(campo->colonna)] = converti(*campo, valore);
    }
    // With both options the row is looked up by id alone, and the login becomes a value to write;
    // this is how a user is renamed.
    if (id.isEmpty() && !valori.contains(QStringLiteral("Login")))
        errore(QStringLiteral("Indicare --id o --login"));

    const Motore motore = Motore::di(db);
    // SQLite's rowid, or the counter on the server (whose rows have no other fixed key).
    const QString chiave = motore.ordineRighe(QStringLiteral("IDUtente"));
    zt::esegui(db, motore.inizioTransazione());
    try {
        const qint64 esistente =
            rigaEsistente(db, chiave, id, valori.value(QStringLiteral("Login")));
        qint64 riga = esistente;
        if (riga == 0) {
            RigaUtente nuovo;
            // Without --id this is 0. The other given fields, the login included, are filled in by
            // the updates below, within the same transaction, so a failure there takes the new row
            // away too.
            nuovo.IDUtente = id.toInt();
            riga = inserisciUtente(db, nuovo); // the new row's rowid
        }
        // Column names come from the fixed table above; every value is bound.
        for (auto it = valori.cbegin(); it != valori.cend(); ++it) {
            QSqlQuery q = preparaQuery(
                db,
                QStringLiteral("UPDATE Utenti SET %1 = :v WHERE %2 = :r").arg(it.key(), chiave));
            q.bindValue(QStringLiteral(":v"), it.value());
            q.bindValue(QStringLiteral(":r"), riga);
            zt::esegui(q);
        }
        QSqlQuery q = preparaQuery(
            db, QStringLiteral("SELECT IDUtente FROM Utenti WHERE %1 = :r").arg(chiave));
        q.bindValue(QStringLiteral(":r"), riga);
        zt::esegui(q);
        q.next();
        const QString idUtente = q.value(0).toString();
        // Releases the SELECT before the commit. The id is copied out first because finish
        // discards the result.
        q.finish();
        zt::esegui(db, QStringLiteral("COMMIT"));
        out << (esistente ? "Utente modificato: IDUtente " : "Utente aggiunto: IDUtente ")
            << idUtente << '\n';
    } catch (...) {
        QSqlQuery(QStringLiteral("ROLLBACK"), db);
        throw;
    }
}

} // namespace zt::archivio
