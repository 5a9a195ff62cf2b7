/*
 * Brings an existing archive up to the tables and fields the program needs, adding what is absent.
 * VerificaPresenzaCampi drives the run: it opens the connection, starts one transaction, creates
 * missing tables, runs the field steps, adds the search indexes, commits and closes. Table and
 * field changes go through the member esegui, whose savepoint lets a failing statement be undone
 * alone. Steps look at the archive before acting, so a fully upgraded archive passes through
 * without changes to its tables. The order counts, because later steps use tables and rows made by
 * earlier ones.
 */
#include "archive/Aggiornamento.h"

#include "archive/Archivio.h"
#include "archive/Biglietti.h"
#include "archive/Connessione.h"
#include "archive/Registro.h"
#include "archive/Schema.h"
#include "archive/Stampe.h"

#include <QSqlQuery>
#include <QStringList>

namespace zt {

AggiornamentoArchivio::AggiornamentoArchivio(const QString& percorsoFile)
    : AggiornamentoArchivio(IndirizzoArchivio::sqlite(percorsoFile)) {}

// m_motore is built from the member m_indirizzo, since the parameter has already been moved from;
// the class must therefore declare m_indirizzo before m_motore.
AggiornamentoArchivio::AggiornamentoArchivio(IndirizzoArchivio indirizzo)
    : m_indirizzo(std::move(indirizzo)), m_motore(m_indirizzo.motore) {
    m_db = nuovaConnessione(m_indirizzo, QStringLiteral("zt_aggiornamento_"));
    m_nomeConnessione = m_db.connectionName();
}

// Qt wants no QSqlDatabase handle left on a connection that is being removed, so m_db is emptied
// first. An emptied handle no longer knows its connection, which is why the constructor saved the
// name.
AggiornamentoArchivio::~AggiornamentoArchivio() {
    chiudi();
    m_db = QSqlDatabase();
    rimuoviConnessione(m_nomeConnessione);
}

void AggiornamentoArchivio::apri() {
    chiudi();
    apriAlSuoTurno(m_db, m_indirizzo, m_turno, TurnoArchivio::attesaMassima);
}

// Can be called at any time, also twice in a row or before apri. The turn is given up only after
// the connection is closed, so it covers the whole time the archive is open.
void AggiornamentoArchivio::chiudi() {
    if (m_db.isOpen())
        m_db.close();
    m_turno.reset();
}

// Runs one statement so that its failure leaves the surrounding transaction usable, with the
// earlier steps intact. ROLLBACK TO undoes the work but keeps the savepoint itself, hence the
// RELEASE after it. Both go through a plain QSqlQuery, which does not throw, so the caller
// receives the error of the statement that failed.
void AggiornamentoArchivio::esegui(const QString& sql) {
    zt::esegui(m_db, QStringLiteral("SAVEPOINT passo"));
    try {
        zt::esegui(m_db, sql);
    } catch (const ErroreArchivio&) {
        QSqlQuery(QStringLiteral("ROLLBACK TO SAVEPOINT passo"), m_db);
        QSqlQuery(QStringLiteral("RELEASE SAVEPOINT passo"), m_db);
        throw;
    }
    zt::esegui(m_db, QStringLiteral("RELEASE SAVEPOINT passo"));
}

bool AggiornamentoArchivio::tabellaPresente(const QString& tabella) {
    return m_motore.tabellaPresente(m_db, tabella);
}

// A missing table is an error here, not a false: a false would send the caller on to add a field
// to a table that is not there. Names are compared without regard to case, so "saldo" finds
// "Saldo".
bool AggiornamentoArchivio::FieldExists(const QString& tabella, const QString& campo) {
    if (!tabellaPresente(tabella))
        throw ErroreArchivio(
            QStringLiteral("La tabella %1 non esiste nell'archivio").arg(tabella).toStdString());
    const QByteArray cercato = campo.toLatin1().toUpper(); // ASCII letters only
    for (const QString& nome : m_motore.campi(m_db, tabella))
        if (nome.toLatin1().toUpper() == cercato)
            return true;
    return false;
}

// The two names pass through the engine's nome(), but tipoCampo enters the statement as it is and
// must already be valid SQL for this engine.
void AggiornamentoArchivio::aggiungiCampo(const QString& tabella, const QString& campo,
                                          const QString& tipoCampo) {
    esegui(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
               .arg(m_motore.nome(tabella), m_motore.nome(campo), tipoCampo));
}

void AggiornamentoArchivio::VerificaPresenzaCampi() {
    apri();
    // One transaction for the whole run: other workstations see the archive before or after the
    // upgrade, never half-way; a failing step still keeps the steps before it.
    zt::esegui(m_db, m_motore.inizioTransazione());
    try {
        // Applicazioni comes before ApplicazioniUtente, whose rows point at application 1, and
        // both come before passiSuiCampi, which looks for a field in ApplicazioniUtente and throws
        // if that table is absent.
        if (!tabellaPresente(QStringLiteral("Applicazioni")))
            creaApplicazioni();
        if (!tabellaPresente(QStringLiteral("ApplicazioniUtente")))
            creaApplicazioniUtente();
        passiSuiCampi();
        // The desk's record of top-ups; older archives lack it, the workstation never reads it.
        if (!tabellaPresente(QStringLiteral("Ricariche")))
            esegui(tabellaRicariche(m_motore));
        // The prepaid tickets' record; as Ricariche, nothing older reads it.
        if (!tabellaPresente(QStringLiteral("Biglietti")))
            esegui(tabellaBiglietti(m_motore));
        // The operations' trail, append-only; nothing older writes or reads it.
        if (!tabellaPresente(QStringLiteral("Registro")))
            for (const QString& sql : tabellaRegistro(m_motore))
                esegui(sql);
        // The customers' prints, charged per page; as Ricariche, nothing older reads it.
        if (!tabellaPresente(QStringLiteral("Stampe")))
            esegui(tabellaStampe(m_motore));
        // The index step has one savepoint for all its work: an archive error undoes the whole
        // step and the run still goes on to COMMIT, which also ends the savepoint left after the
        // rollback. It follows passiSuiCampi because that may replace a field and drop its
        // indexes.
        zt::esegui(m_db, QStringLiteral("SAVEPOINT indici"));
        try {
            creaIndiciRicerca(m_db);
            zt::esegui(m_db, QStringLiteral("RELEASE SAVEPOINT indici"));
        } catch (const ErroreArchivio&) {
            // Indexes only speed lookups up; an archive that refuses one still works.
            QSqlQuery(QStringLiteral("ROLLBACK TO SAVEPOINT indici"), m_db);
        }
        zt::esegui(m_db, QStringLiteral("COMMIT"));
    } catch (...) {
        // Here COMMIT is meant, not ROLLBACK: esegui has already undone the statement that failed,
        // so what is saved are the completed ones. A plain QSqlQuery does not throw, so the
        // rethrow below still carries the first error.
        QSqlQuery(QStringLiteral("COMMIT"), m_db);
        chiudi();
        throw;
    }
    chiudi();
}

void AggiornamentoArchivio::creaApplicazioni() {
    // A failure here is ignored on purpose: the rest of the upgrade still runs.
    try {
        esegui(QStringLiteral("CREATE TABLE Applicazioni (IDApplicazione %1, Descrizione %2, "
                              "ExeName %3)")
                   .arg(m_motore.contatore(), tipo::testo(50), tipo::testo(255)));
        // A statement apart from the CREATE, with its own savepoint: if it fails, the table stays,
        // empty. Later steps name this program as IDApplicazione 1, the number expected from the
        // counter of a new table.
        esegui(QStringLiteral("INSERT INTO Applicazioni (Descrizione, ExeName) VALUES ('Internet "
                              "Explorer', 'IExplore.exe')"));
    } catch (const ErroreArchivio&) {
    }
}

// Gives application 1 to each user already in the archive. With users 3, 7 and 9, a failure on 7
// keeps the row of 3, undoes that of 7 and ends the loop before 9; the error goes no further than
// this method.
void AggiornamentoArchivio::creaApplicazioniUtente() {
    // As for Applicazioni; rows added before a failure stay.
    try {
        esegui(QStringLiteral("CREATE TABLE ApplicazioniUtente (IDApplicazioneUtente %1, "
                              "IDUtente %2, IDApplicazione %3)")
                   .arg(m_motore.contatore(), tipo::intero(QStringLiteral("IDUtente")),
                        tipo::intero(QStringLiteral("IDApplicazione"))));
        QSqlQuery utenti =
            zt::esegui(m_db, QStringLiteral("SELECT IDUtente FROM Utenti ORDER BY ") +
                                 m_motore.ordineRighe(QStringLiteral("IDUtente")));
        QList<QVariant> ids;
        while (utenti.next())
            ids << utenti.value(0);
        utenti.finish(); // the server takes no other statement while a result is still open
        QSqlQuery aggiungi = preparaQuery(m_db, QStringLiteral("INSERT INTO ApplicazioniUtente "
                                                               "(IDUtente, IDApplicazione) "
                                                               "VALUES (:id, 1)"));
        // The prepared query is reused for each user, so it cannot pass through esegui, which
        // takes SQL text; the loop sets the same savepoint by hand.
        for (const QVariant& id : ids) {
            zt::esegui(m_db, QStringLiteral("SAVEPOINT passo"));
            aggiungi.bindValue(QStringLiteral(":id"), id);
            try {
                zt::esegui(aggiungi);
                aggiungi.finish();
            } catch (const ErroreArchivio&) {
                QSqlQuery(QStringLiteral("ROLLBACK TO SAVEPOINT passo"), m_db);
                throw;
            }
            zt::esegui(m_db, QStringLiteral("RELEASE SAVEPOINT passo"));
        }
    } catch (const ErroreArchivio&) {
    }
}

// The fields are added in steps, each decided by the presence of one field. The Update that fills
// a new field sits inside the same check, so it runs only when the field has just been added and
// cannot overwrite values entered since.
void AggiornamentoArchivio::passiSuiCampi() {
    const QString sessioni = QStringLiteral("Sessioni");
    const QString utenti = QStringLiteral("Utenti");
    if (!FieldExists(sessioni, QStringLiteral("Host")))
        aggiungiCampo(sessioni, QStringLiteral("Host"), tipo::testo(100));
    if (!FieldExists(sessioni, QStringLiteral("SessioneAperta")))
        aggiungiCampo(sessioni, QStringLiteral("SessioneAperta"), tipo::siNo);
    if (!FieldExists(utenti, QStringLiteral("VisualizzaBarraIndirizzi")))
        aggiungiCampo(utenti, QStringLiteral("VisualizzaBarraIndirizzi"), tipo::siNo);
    if (!FieldExists(utenti, QStringLiteral("Saldo"))) {
        aggiungiCampo(utenti, QStringLiteral("Saldo"), m_motore.valuta());
        esegui(QStringLiteral("Update Utenti Set Saldo = 0"));
    }
    if (!FieldExists(utenti, QStringLiteral("AbilitaTastoDestro"))) {
        // AbilitaTastoDestro alone decides for these four fields and for ricreaExeName. A name
        // added to this list would not reach archives that already have AbilitaTastoDestro; a new
        // field needs a check of its own.
        for (const char* campo : {"AbilitaTastoDestro", "DisabilitaLinkEsterni",
                                  "ModalitaPrepagata", "VisualizzaMenuIE"})
            aggiungiCampo(utenti, QString::fromLatin1(campo), tipo::siNo);
        // Yes/no fields are 0 or 1 on both engines (False and True are not numbers there).
        esegui(QStringLiteral("Update Utenti Set AbilitaTastoDestro = 0, "
                              "DisabilitaLinkEsterni=0, ModalitaPrepagata=0, "
                              "VisualizzaMenuIE=0"));
        ricreaExeName();
    }
    // A table just made by creaApplicazioniUtente has no Autorun either, so it gets the field here
    // and its rows for application 1 are switched on.
    if (!FieldExists(QStringLiteral("ApplicazioniUtente"), QStringLiteral("Autorun"))) {
        aggiungiCampo(QStringLiteral("ApplicazioniUtente"), QStringLiteral("Autorun"), tipo::siNo);
        esegui(QStringLiteral("Update ApplicazioniUtente Set Autorun = 1 Where "
                              "IDApplicazione=1"));
    }
    if (!FieldExists(utenti, QStringLiteral("DriveAbilitati"))) {
        aggiungiCampo(utenti, QStringLiteral("DriveAbilitati"), tipo::lungo);
        esegui(QStringLiteral("Update Utenti Set DriveAbilitati = 1"));
    }
    if (!FieldExists(utenti, QStringLiteral("UsaSmartCard"))) {
        aggiungiCampo(utenti, QStringLiteral("UsaSmartCard"), tipo::siNo);
        esegui(QStringLiteral("Update Utenti Set UsaSmartCard = 0"));
    }
}

void AggiornamentoArchivio::ricreaExeName() {
    // The program paths move into a 255-character field, which becomes the table's last one.
    esegui(QStringLiteral("ALTER TABLE Applicazioni RENAME COLUMN ExeName TO ExeName_OLD"));
    aggiungiCampo(QStringLiteral("Applicazioni"), QStringLiteral("ExeName"), tipo::testo(255));
    // The copy has to come between adding the new field and dropping the old one, which holds the
    // only paths until then.
    esegui(QStringLiteral("Update Applicazioni Set ExeName = ExeName_OLD"));
    // Deleting a field deletes the indexes on it; SQLite wants them gone first.
    for (const QString& indice : m_motore.indiciDaTogliere(m_db, QStringLiteral("Applicazioni"),
                                                           QStringLiteral("ExeName_OLD")))
        esegui(QStringLiteral("DROP INDEX %1").arg(m_motore.nome(indice)));
    // The indexes were looked up under ExeName_OLD because the rename has already happened by
    // then.
    esegui(QStringLiteral("ALTER TABLE Applicazioni DROP COLUMN ExeName_OLD"));
}

} // namespace zt
