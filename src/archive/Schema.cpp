/*
 * Builds a new archive and adds customers to it with one set of SQL statements for both engines:
 * Motore supplies what differs, such as the counter and money types, and the constants of tipo
 * supply the rest. A new archive is made in a single transaction, tables first and indexes last,
 * because the index step reads back the fields that are really there. Functions given an address
 * or a path own their connection: they open it, close it and remove it by name. Those given a
 * QSqlDatabase work on the caller's connection and leave it open. Failures travel up as
 * exceptions.
 */
#include "archive/Schema.h"

#include "archive/Archivio.h"
#include "archive/Biglietti.h"
#include "archive/Connessione.h"
#include "archive/Motore.h"
#include "archive/Registro.h"
#include "archive/Stampe.h"
#include "archive/Valori.h"

#include <QFile>
#include <QSqlQuery>
#include <QStringList>

namespace zt {

// testo(50) gives VARCHAR(50). PostgreSQL refuses a longer text, while SQLite does not enforce the
// length.
QString tipo::testo(int caratteri) {
    return QStringLiteral("VARCHAR(%1)").arg(caratteri);
}

// The CHECK repeats the column's own name, so `campo` must be the field being defined: "Autorun"
// would give "Autorun INTEGER CHECK (Autorun BETWEEN ...)". 32767 is accepted, 32768 is refused,
// and NULL passes, as it does in any SQL CHECK.
QString tipo::intero(const QString& campo) {
    // The field name comes from the fixed schema; unquoted it matches on both engines.
    return QStringLiteral("INTEGER CHECK (%1 BETWEEN -32768 AND 32767)").arg(campo);
}

QString tabellaRicariche(const Motore& m) {
    using namespace tipo;
    // There is no IF NOT EXISTS, so the statement fails where the table is already present;
    // callers run it only on an archive that lacks it.
    return QStringLiteral("CREATE TABLE Ricariche (IDRicarica %1, IDUtente %2, Importo %3, "
                          "Quando %4, Postazione %5)")
        .arg(m.contatore(), lungo, m.valuta(), dataOra, testo(100));
}

namespace {

// Field order is the order an upgraded archive ends up with.
QStringList tabelle(const Motore& m) {
    using namespace tipo;
    const QString contatore = m.contatore();
    const QString valuta = m.valuta();
    // All values go in one arg() call per statement, and a repeated marker takes the same value
    // each time: in Utenti, %2 is VARCHAR(50) for Login, Password, Nome and Cognome alike.
    return {
        QStringLiteral("CREATE TABLE Utenti (IDUtente %1, Login %2, Password %2, Nome %2, "
                       "Cognome %2, VisualizzaBarraIndirizzi %3, Saldo %4 DEFAULT 0, "
                       "AbilitaTastoDestro %3, DisabilitaLinkEsterni %3, ModalitaPrepagata %3, "
                       "VisualizzaMenuIE %3, DriveAbilitati %5 DEFAULT 0, UsaSmartCard %3)")
            .arg(contatore, testo(50), siNo, valuta, lungo),
        QStringLiteral("CREATE TABLE Sessioni (IDSessione %1, IDUtente %2, Inizio %3, Fine %3, "
                       "Log %4, Host %5, SessioneAperta %6)")
            .arg(contatore, lungo, dataOra, memo, testo(100), siNo),
        QStringLiteral("CREATE TABLE Applicazioni (IDApplicazione %1, Descrizione %2, "
                       "ExeName %3)")
            .arg(contatore, testo(50), testo(255)),
        QStringLiteral("CREATE TABLE ApplicazioniUtente (IDApplicazioneUtente %1, IDUtente %2, "
                       "IDApplicazione %3, Autorun %4)")
            .arg(contatore, intero(QStringLiteral("IDUtente")),
                 intero(QStringLiteral("IDApplicazione")), siNo),
        QStringLiteral("CREATE TABLE TabPreferiti (Sito %1, URL %2)").arg(testo(255), memo),
    };
}

// Case is ignored because PostgreSQL folds unquoted names to lower case: a field created as Login
// is kept there as login.
bool haCampo(QSqlDatabase& db, const QString& tabella, const QString& campo) {
    for (const QString& c : Motore::di(db).campi(db, tabella))
        if (c.compare(campo, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// The list has to keep up with creaTabelle: a table created there and not named here would be left
// out by whoever walks this list to copy rows. TabPreferiti has no key at all and
// ChiusureApplicate has a text key, hence their empty counter field.
QList<std::pair<QString, QString>> tabelleArchivio() {
    return {{QStringLiteral("Utenti"), QStringLiteral("IDUtente")},
            {QStringLiteral("Sessioni"), QStringLiteral("IDSessione")},
            {QStringLiteral("Applicazioni"), QStringLiteral("IDApplicazione")},
            {QStringLiteral("ApplicazioniUtente"), QStringLiteral("IDApplicazioneUtente")},
            {QStringLiteral("TabPreferiti"), QString()},
            {QStringLiteral("Ricariche"), QStringLiteral("IDRicarica")},
            {QStringLiteral("ChiusureApplicate"), QString()},
            {QStringLiteral("Biglietti"), QStringLiteral("IDBiglietto")},
            {QStringLiteral("Registro"), QStringLiteral("IDVoce")},
            {QStringLiteral("Stampe"), QStringLiteral("IDStampa")}};
}

// The comparison is exact, case included, so names must be spelled as tabelleArchivio gives them:
// "Stampe" is optional, "stampe" is not recognised.
bool tabellaFacoltativa(const QString& tabella) {
    return tabella == QLatin1String("Ricariche") || tabella == QLatin1String("ChiusureApplicate") ||
           tabella == QLatin1String("Biglietti") || tabella == QLatin1String("Registro") ||
           tabella == QLatin1String("Stampe");
}

void creaIndiciRicerca(QSqlDatabase& db) {
    const Motore m = Motore::di(db);
    struct Indice {
        const char* nome;
        const char* tabella;
        QStringList campi;
        // Field that must be non-zero for a row to enter the index; nullptr makes an index over
        // the whole table.
        const char* condizione;
    };
    // IX_Sessioni_Aperte holds only the open sessions, so it stays small however long the history
    // grows. It is made even where IDSessione is the primary key, since the key's own index covers
    // closed sessions too. IX_Utenti_IDUtente, without a condition, is made only where IDUtente is
    // not the primary key.
    const Indice indici[] = {
        {"IX_Utenti_Login", "Utenti", {QStringLiteral("Login")}, nullptr},
        {"IX_Utenti_IDUtente", "Utenti", {QStringLiteral("IDUtente")}, nullptr},
        {"IX_Sessioni_IDUtente",
         "Sessioni",
         {QStringLiteral("IDUtente"), QStringLiteral("SessioneAperta")},
         nullptr},
        {"IX_Sessioni_Aperte", "Sessioni", {QStringLiteral("IDSessione")}, "SessioneAperta"},
        {"IX_ApplicazioniUtente_IDUtente",
         "ApplicazioniUtente",
         {QStringLiteral("IDUtente")},
         nullptr},
        {"IX_Biglietti_IDUtente", "Biglietti", {QStringLiteral("IDUtente")}, nullptr},
        {"IX_Biglietti_Lotto", "Biglietti", {QStringLiteral("Lotto")}, nullptr},
        {"IX_Stampe_Quando", "Stampe", {QStringLiteral("Quando")}, nullptr},
        {"IX_Stampe_Stato",
         "Stampe",
         {QStringLiteral("Postazione"), QStringLiteral("Stato")},
         nullptr},
    };
    for (const Indice& i : indici) {
        const QString tabella = QString::fromLatin1(i.tabella);
        // One missing field is enough to skip the whole index, and the condition's field counts as
        // well: without SessioneAperta both indexes of Sessioni are skipped.
        bool completo = true;
        for (const QString& c : i.campi)
            completo = completo && haCampo(db, tabella, c);
        if (i.condizione)
            completo = completo && haCampo(db, tabella, QString::fromLatin1(i.condizione));
        // The primary key already has its index.
        // Checked first: creating an index locks the table even when the index exists.
        if (!completo || m.indicePresente(db, QString::fromLatin1(i.nome)) ||
            (!i.condizione && i.campi.size() == 1 && m.chiavePrimaria(db, tabella, i.campi[0])))
            continue;
        QStringList campi;
        for (const QString& c : i.campi)
            campi << m.nome(c);
        // IF NOT EXISTS still matters after the check above: another program may have made the
        // same index in the meantime.
        QString sql = QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                          .arg(m.nome(QString::fromLatin1(i.nome)), m.nome(tabella),
                               campi.join(QStringLiteral(", ")));
        // For IX_Sessioni_Aperte the statement ends with (IDSessione) WHERE SessioneAperta <> 0,
        // names being written as m.nome gives them. A query can use this index only if its own
        // WHERE implies that condition.
        if (i.condizione)
            sql += QStringLiteral(" WHERE %1 <> 0").arg(m.nome(QString::fromLatin1(i.condizione)));
        esegui(db, sql);
    }
}

namespace {

// Must run inside the caller's transaction: it makes no attempt to undo the tables already created
// when a later statement fails.
void creaTabelle(QSqlDatabase& db, bool senzaDati) {
    const Motore m = Motore::di(db);
    // A server database exists before the archive does, so it has to be examined; Utenti alone
    // stands for the whole archive. For SQLite the caller has just created the file, which is
    // therefore empty.
    if (m.server() && m.tabellaPresente(db, QStringLiteral("Utenti")))
        throw ErroreArchivio("Il database contiene già un archivio");
    for (const QString& sql : tabelle(m))
        esegui(db, sql);
    esegui(db, tabellaRicariche(m));
    esegui(db, tabellaChiusureApplicate);
    esegui(db, tabellaBiglietti(m));
    for (const QString& sql : tabellaRegistro(m))
        esegui(db, sql);
    esegui(db, tabellaStampe(m));
    // The browser's row: described for what it is here; "IExplore.exe" stays its key, which
    // peers and the client read as the browser.
    if (!senzaDati)
        esegui(db, QStringLiteral("INSERT INTO Applicazioni (Descrizione, ExeName) VALUES "
                                  "('Chromium', 'IExplore.exe')"));
    // Last, because it looks up the fields of each table and skips those it does not find. It uses
    // the same connection, so it sees the tables although they are not committed yet.
    creaIndiciRicerca(db);
}

} // namespace

void creaArchivioNuovo(const IndirizzoArchivio& indirizzo, bool senzaDati) {
    const Motore m(indirizzo.motore);
    if (!m.server()) {
        // Creating the empty file first makes the refusal atomic: an existing file is never
        // opened, let alone changed.
        QFile file(indirizzo.percorsoFile);
        // NewOnly makes the open fail on an existing file; exists() is asked afterwards only to
        // choose the message. The zero-length file left here is a valid empty database for SQLite.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw ErroreArchivio((file.exists() ? QStringLiteral("Il file esiste già: ")
                                                : QStringLiteral("Impossibile creare il file: "))
                                     .toStdString() +
                                 indirizzo.percorsoFile.toStdString());
    }
    // Kept outside the try so that both the normal path and the handler can remove the connection
    // by name.
    QString nome;
    try {
        {
            // The inner block destroys `db` before rimuoviConnessione: Qt requires that no
            // QSqlDatabase object still refers to a connection being removed.
            QSqlDatabase db = nuovaConnessione(indirizzo, QStringLiteral("zt_crea_"));
            nome = db.connectionName();
            apriConnessione(db, indirizzo, true);
            // PostgreSQL creates tables inside the transaction too: all or nothing.
            esegui(db, m.inizioTransazione());
            try {
                creaTabelle(db, senzaDati);
                esegui(db, QStringLiteral("COMMIT"));
            } catch (...) {
                // Run directly and its result ignored, so that a failed ROLLBACK does not replace
                // the error being rethrown.
                QSqlQuery(QStringLiteral("ROLLBACK"), db);
                throw;
            }
            db.close();
        }
        rimuoviConnessione(nome);
    } catch (...) {
        // By now unwinding has destroyed `db`, so the connection can go, and after it the file.
        // That file is the one created above: the refusal of an existing file is thrown before
        // this try, so a file found in place is not deleted.
        rimuoviConnessione(nome);
        if (!m.server())
            QFile::remove(indirizzo.percorsoFile);
        throw;
    }
}

// `senzaDati` keeps its default here, so the archive gets the browser row.
void creaArchivioNuovo(const QString& percorsoFile) {
    creaArchivioNuovo(IndirizzoArchivio::sqlite(percorsoFile));
}

qint32 inserisciUtente(QSqlDatabase& db, const RigaUtente& u) {
    const Motore m = Motore::di(db);
    // Without an IDUtente the field is left out, so that the archive assigns the next one.
    const bool conId = u.IDUtente > 0;
    // With IDUtente 7 the statement starts "(IDUtente, Login, ..." and its values ":id, :login,
    // ..."; with 0 or a negative number both start at Login. The clause from restituisci is joined
    // after arg() has run, so its text is not searched for markers.
    QSqlQuery q = preparaQuery(
        db, QStringLiteral("INSERT INTO Utenti (%1Login, Password, Nome, Cognome, "
                           "VisualizzaBarraIndirizzi, Saldo, AbilitaTastoDestro, "
                           "DisabilitaLinkEsterni, ModalitaPrepagata, VisualizzaMenuIE, "
                           "DriveAbilitati, UsaSmartCard) VALUES (%2:login, :password, :nome, "
                           ":cognome, :barra, :saldo, :destro, :link, :prepagata, :menu, :drive, "
                           ":carta)")
                    .arg(conId ? QStringLiteral("IDUtente, ") : QString(),
                         conId ? QStringLiteral(":id, ") : QString()) +
                m.restituisci(m.ordineRighe(QStringLiteral("IDUtente"))));
    if (conId)
        q.bindValue(QStringLiteral(":id"), u.IDUtente);
    q.bindValue(QStringLiteral(":login"), u.Login);
    q.bindValue(QStringLiteral(":password"), u.Password);
    q.bindValue(QStringLiteral(":nome"), u.Nome);
    q.bindValue(QStringLiteral(":cognome"), u.Cognome);
    // The yes/no fields are INTEGER columns, so each bool is bound as 0 or 1.
    q.bindValue(QStringLiteral(":barra"), int(u.VisualizzaBarraIndirizzi));
    q.bindValue(QStringLiteral(":saldo"), arrotondaEuro(u.Saldo));
    q.bindValue(QStringLiteral(":destro"), int(u.AbilitaTastoDestro));
    q.bindValue(QStringLiteral(":link"), int(u.DisabilitaLinkEsterni));
    q.bindValue(QStringLiteral(":prepagata"), int(u.ModalitaPrepagata));
    q.bindValue(QStringLiteral(":menu"), int(u.VisualizzaMenuIE));
    q.bindValue(QStringLiteral(":drive"), u.DriveAbilitati);
    q.bindValue(QStringLiteral(":carta"), int(u.UsaSmartCard));
    esegui(q);
    // Read before finish(), which discards the query's result.
    const qint32 riga = m.idInserito(q).toInt();
    q.finish();
    // An explicit number may leave the engine's counter behind. If it stood at 10 and row 50 was
    // written by hand, automatic numbering would later reach 50 and collide with it.
    if (conId)
        m.allineaContatore(db, QStringLiteral("Utenti"), QStringLiteral("IDUtente"));
    return riga;
}

void inserisciUtente(const QString& percorsoFile, const RigaUtente& u) {
    inserisciUtente(IndirizzoArchivio::sqlite(percorsoFile), u);
}

// Same life of the connection as in creaArchivioNuovo: `db` ends with the inner block, then the
// name is removed, on success and on failure. The IDUtente assigned is not passed back; a caller
// that needs it uses the overload on an open connection.
void inserisciUtente(const IndirizzoArchivio& indirizzo, const RigaUtente& u) {
    QString nome;
    try {
        {
            QSqlDatabase db = nuovaConnessione(indirizzo, QStringLiteral("zt_utente_"));
            nome = db.connectionName();
            apriConnessione(db, indirizzo);
            inserisciUtente(db, u);
            db.close();
        }
        rimuoviConnessione(nome);
    } catch (...) {
        rimuoviConnessione(nome);
        throw;
    }
}

} // namespace zt
