/*
 * Copies one archive into another and checks the result before keeping it. Each side is a Lato,
 * which owns its own connection while the copy lasts. copiaArchivio first lists the source's
 * tables and creates a missing destination, then works in one transaction per side: it refuses a
 * destination with data, copies table by table, compares row counts and balances, and only then
 * commits. Failures travel as exceptions, so the rollback and the removal of a newly made SQLite
 * file sit in the catch blocks.
 */
#include "Copia.h"

#include "archive/Archivio.h"
#include "archive/Connessione.h"
#include "archive/Schema.h"
#include "archive/Valori.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <cmath>
#include <stdexcept>

namespace zt::archivio {

namespace {

[[noreturn]] void errore(const QString& testo) {
    throw std::runtime_error(testo.toStdString());
}

// A connection removed at the end of the copy.
class Lato {
public:
    explicit Lato(const IndirizzoArchivio& a) : m_motore(a.motore) {
        m_db = nuovaConnessione(a, QStringLiteral("zt_copia_"));
        m_nome = m_db.connectionName();
        apriConnessione(m_db, a);
    }
    // Qt wants no QSqlDatabase object left on a connection that is being removed, so the member is
    // first replaced with an empty one; the name saved in the constructor is then still there for
    // the removal.
    ~Lato() {
        m_db.close();
        m_db = QSqlDatabase();
        rimuoviConnessione(m_nome);
    }
    // A second copy would remove the same connection again.
    Lato(const Lato&) = delete;
    Lato& operator=(const Lato&) = delete;
    QSqlDatabase& db() { return m_db; }
    const Motore& motore() const { return m_motore; }

    // Table names come from the fixed schema, never from input.
    qint64 righe(const QString& tabella) {
        QSqlQuery q = esegui(m_db, QStringLiteral("SELECT count(*) FROM %1").arg(tabella));
        q.next();
        return q.value(0).toLongLong();
    }
    double sommaSaldi() {
        // sum gives NULL on a table without rows; COALESCE turns it into 0.
        QSqlQuery q = esegui(m_db, QStringLiteral("SELECT COALESCE(sum(Saldo), 0) FROM Utenti"));
        q.next();
        return arrotondaEuro(q.value(0).toDouble());
    }

private:
    Motore m_motore;
    QString m_nome;
    QSqlDatabase m_db;
};

// A SQLite archive is judged by its file alone, without opening a connection. A server is asked
// through a short-lived Lato, and the archive exists there once it has the table Utenti.
bool esiste(const IndirizzoArchivio& a) {
    if (a.motore == TipoMotore::SQLite)
        return QFileInfo::exists(a.percorsoFile);
    Lato l(a);
    return l.motore().tabellaPresente(l.db(), QStringLiteral("Utenti"));
}

// A destination made by "crea" holds only the browser row of Applicazioni: that is no data.
bool contieneDati(Lato& d) {
    for (const auto& [tabella, contatore] : tabelleArchivio()) {
        Q_UNUSED(contatore)
        if (!d.motore().tabellaPresente(d.db(), tabella))
            continue;
        const qint64 n = d.righe(tabella);
        // One row is forgiven only when it is the browser's: a single 'IExplore.exe' row moves on
        // to the next table, while a single row with another name, or two rows, counts as data.
        if (tabella == QLatin1String("Applicazioni") && n == 1) {
            QSqlQuery q = esegui(d.db(), QStringLiteral("SELECT count(*) FROM Applicazioni WHERE "
                                                        "ExeName = 'IExplore.exe'"));
            q.next();
            if (q.value(0).toInt() == 1)
                continue;
        }
        if (n > 0)
            return true;
    }
    return false;
}

// The destination's fields decide what is copied: one that the source lacks stops the copy, one
// that only the source has is left behind. Rows are read in the source engine's row order and
// written through a single prepared INSERT, bound again for each row.
void copiaTabella(Lato& s, Lato& d, const QString& tabella, const QString& contatore) {
    const QStringList campiSorgente = s.motore().campi(s.db(), tabella);
    QStringList campi;
    for (const QString& campo : d.motore().campi(d.db(), tabella)) {
        bool trovato = false;
        for (const QString& c : campiSorgente)
            trovato = trovato || c.compare(campo, Qt::CaseInsensitive) == 0;
        if (!trovato)
            errore(QStringLiteral("Nella sorgente manca il campo %1 della tabella %2: aggiornarla "
                                  "prima con il comando aggiorna")
                       .arg(campo, tabella));
        campi << campo;
    }
    // Field names come from the destination's own schema.
    QStringList nomi, segnaposti;
    for (const QString& c : campi) {
        nomi << d.motore().nome(c);
        segnaposti << QStringLiteral("?");
    }
    const QString ordine = s.motore().ordineRighe(contatore);
    // The SELECT lists the fields in the same order as the INSERT, so index i below means the same
    // field on both sides.
    QSqlQuery leggi = esegui(s.db(), QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                         .arg(campi.join(QStringLiteral(", ")), tabella, ordine));
    QSqlQuery scrivi = preparaQuery(d.db(), QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                .arg(tabella, nomi.join(QStringLiteral(", ")),
                                                     segnaposti.join(QStringLiteral(", "))));
    while (leggi.next()) {
        for (int i = 0; i < campi.size(); ++i) {
            QVariant v = leggi.value(i);
            if (campi[i].compare(QLatin1String("Saldo"), Qt::CaseInsensitive) == 0 && !v.isNull())
                v = arrotondaEuro(v.toDouble());
            scrivi.bindValue(i, v);
        }
        esegui(scrivi);
    }
    // The rows were inserted with the values they had in the source, so the destination's counter
    // is aligned after the last of them. Tables with an empty counter name have nothing to align.
    if (!contatore.isEmpty())
        d.motore().allineaContatore(d.db(), tabella, contatore);
}

} // namespace

void copiaArchivio(const IndirizzoArchivio& sorgente, const IndirizzoArchivio& destinazione,
                   QTextStream& out) {
    // The source is opened and its tables are checked before the destination is touched, so an
    // incomplete source does not leave a new archive behind.
    Lato s(sorgente);
    QList<std::pair<QString, QString>> tabelle;
    for (const auto& [tabella, contatore] : tabelleArchivio()) {
        // An optional table missing from the source stays out of this list, and so out of both the
        // copy and the checks.
        if (s.motore().tabellaPresente(s.db(), tabella))
            tabelle.append({tabella, contatore});
        else if (!tabellaFacoltativa(tabella))
            errore(QStringLiteral("Nella sorgente manca la tabella %1: aggiornarla prima con il "
                                  "comando aggiorna")
                       .arg(tabella));
    }
    // Remembered before anything is created, because the cleanup at the end may delete only a file
    // made by this call, not one that was already there.
    const bool nuova = !esiste(destinazione);
    if (nuova && destinazione.motore == TipoMotore::SQLite &&
        !QDir().mkpath(QFileInfo(destinazione.percorsoFile).path()))
        errore(QStringLiteral("Impossibile creare la cartella %1")
                   .arg(QFileInfo(destinazione.percorsoFile).path()));
    if (nuova)
        creaArchivioNuovo(destinazione, true);
    try {
        // Declared inside the outer try so that its connection is closed before the outer catch
        // removes the file.
        Lato d(destinazione);
        // The source is read in one transaction too, so the counts compared are one state.
        esegui(s.db(), s.motore().server() ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE "
                                                            "READ")
                                           : QStringLiteral("BEGIN"));
        esegui(d.db(), d.motore().inizioTransazione());
        try {
            if (contieneDati(d))
                errore(QStringLiteral("La destinazione %1 contiene già dati: la copia va fatta in "
                                      "un archivio vuoto")
                           .arg(destinazione.descrizione()));
            // Clears the browser row that contieneDati lets through. If it stayed, 5 source rows
            // would become 6 here and the count check would fail.
            esegui(d.db(), QStringLiteral("DELETE FROM Applicazioni"));
            for (const auto& [tabella, contatore] : tabelle)
                copiaTabella(s, d, tabella, contatore);
            for (const auto& [tabella, contatore] : tabelle) {
                Q_UNUSED(contatore)
                const qint64 da = s.righe(tabella);
                // Read on the connection that wrote the rows, so it sees them although they are
                // not committed yet.
                const qint64 a = d.righe(tabella);
                if (da != a)
                    errore(QStringLiteral("Verifica non riuscita: %1 righe di %2 nella sorgente, "
                                          "%3 nella destinazione")
                               .arg(da)
                               .arg(tabella)
                               .arg(a));
                out << tabella << ": " << a << " righe\n";
            }
            const double saldiSorgente = s.sommaSaldi();
            const double saldiDestinazione = d.sommaSaldi();
            // The tolerance is half a unit of the fourth decimal: sums of 10.0000 and 10.0001
            // fail, while the tiny noise of binary fractions passes.
            if (std::abs(saldiSorgente - saldiDestinazione) >= 0.00005)
                errore(QStringLiteral("Verifica non riuscita: somma dei saldi %1 nella sorgente, "
                                      "%2 nella destinazione")
                           .arg(saldiSorgente, 0, 'f', 4)
                           .arg(saldiDestinazione, 0, 'f', 4));
            esegui(d.db(), QStringLiteral("COMMIT"));
            // The source was only read, so there is nothing to commit on its side.
            QSqlQuery(QStringLiteral("ROLLBACK"), s.db());
            out << "Somma dei saldi: " << QString::number(saldiDestinazione, 'f', 4) << '\n'
                << "Archivio copiato in " << destinazione.descrizione() << '\n';
        } catch (...) {
            // Run directly through QSqlQuery, which records a failure instead of throwing, so the
            // original error is the one passed on.
            QSqlQuery(QStringLiteral("ROLLBACK"), d.db());
            QSqlQuery(QStringLiteral("ROLLBACK"), s.db());
            throw;
        }
    } catch (...) {
        // A file made for this copy goes again; server tables made for it stay empty.
        if (nuova && destinazione.motore == TipoMotore::SQLite)
            QFile::remove(destinazione.percorsoFile);
        throw;
    }
}

} // namespace zt::archivio
