#pragma once

#include "config/Installazione.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <chrono>

namespace zt {

using TipoMotore = ImpostazioniArchivio::Motore;

// Where an archive is: a SQLite file, or a database on a PostgreSQL server.
struct IndirizzoArchivio {
    TipoMotore motore = TipoMotore::SQLite;
    QString percorsoFile; // SQLite: "<archive folder>/ZentorivalExplorer.mdb"
    QString server;       // PostgreSQL from here on
    int porta = 5432;
    QString database;
    QString utente;
    QString password; // never shown by descrizione()
    QString sicurezza = QStringLiteral("prefer");
    // Reached through a transaction pooler: consecutive transactions may run on different
    // server connections, so nothing of the connection's own may outlive a transaction.
    bool pooler = false;

    static IndirizzoArchivio sqlite(const QString& percorsoFile);
    // The server of [Archivio], with the installation's archive password.
    static IndirizzoArchivio postgresql(const ImpostazioniArchivio& impostazioni,
                                        const QString& password);
    // "postgresql://USER@HOST:PORT/DATABASE"; nothing when the text is not such an address.
    // Where a workstation connects: through the pooler of [Archivio] when there is one.
    static IndirizzoArchivio postazione(const ImpostazioniArchivio& impostazioni,
                                        const QString& password);
    static std::optional<IndirizzoArchivio> daUrl(const QString& url);

    // The file path, or the server address without password: for messages and logs.
    QString descrizione() const;
};

// Every difference between the two engines lives here; the rest of the archive code sends the
// same statements to both.
class Motore {
public:
    explicit Motore(TipoMotore tipo) : m_tipo(tipo) {}
    // The engine of a Qt SQL connection, from its driver.
    static Motore di(const QSqlDatabase& db);
    TipoMotore tipo() const { return m_tipo; }
    bool server() const { return m_tipo == TipoMotore::PostgreSQL; }

    QString driver() const;
    // How long a statement waits for a row or file another connection holds, unless the
    // caller waits longer (SQLite's busy timeout; PostgreSQL's lock timeout, always this).
    static constexpr std::chrono::milliseconds attesaBlocco{10000};
    // Opens `db` (added with driver()) on the archive. SQLite: without `crea` a missing file is
    // an error; a statement waits up to `attesa` for the file. Throws ErroreArchivio; on
    // failure the connection is closed again.
    void apri(QSqlDatabase& db, const IndirizzoArchivio& indirizzo, bool crea = false,
              std::chrono::milliseconds attesa = attesaBlocco) const;
    // SQLite: one writer at a time for the whole file, and its busy handler retries at random
    // moments, so whoever works on the file first waits its turn in a queue beside it
    // (TurnoArchivio), in order of arrival. The server queues row locks itself.
    bool turnoSulFile() const { return !server(); }

    // Starts a write transaction: SQLite takes the file's write lock at once, PostgreSQL
    // locks rows as the statements reach them (see bloccoRiga()).
    QString inizioTransazione() const;
    // PostgreSQL through a pooler: the connection's settings for the transaction just begun.
    QString impostazioniTransazione() const;
    // Appended to a SELECT whose row is read and then written in the same transaction.
    QString bloccoRiga() const;
    // The debit as one statement that locks the user's row, reads and writes its balance and
    // returns the new one (parameters :importo and :id), or empty when the engine does it in
    // two (SQLite, whose write transaction already holds the whole file). One statement is one
    // round trip to the server instead of two, and the row is locked for less time.
    QString addebitoInUnaIstruzione(bool azzeraSeNegativo) const;
    // Whole seconds from one stored date-time field (or expression) to another, as wall-clock
    // times: both engines read the "YYYY-MM-DD HH:MM:SS" text without a time zone.
    QString secondiTra(const QString& inizio, const QString& fine) const;

    // The order rows were added in: SQLite's rowid, PostgreSQL's counter field (empty: none).
    QString ordineRighe(const QString& contatore) const;

    // Column types that differ; the others are in Schema.h.
    QString contatore() const; // AutoNumber
    QString valuta() const;    // euro, 4 decimals

    // A table or field name as the engine stores it, quoted.
    QString nome(const QString& identificatore) const;
    bool tabellaPresente(QSqlDatabase& db, const QString& tabella) const;
    // Field names in table order (as stored: PostgreSQL lowers the letters).
    QStringList campi(QSqlDatabase& db, const QString& tabella) const;
    bool indicePresente(QSqlDatabase& db, const QString& indice) const;
    bool chiavePrimaria(QSqlDatabase& db, const QString& tabella, const QString& campo) const;
    // Indexes that must go before the field can be dropped.
    QStringList indiciDaTogliere(QSqlDatabase& db, const QString& tabella,
                                 const QString& campo) const;

    // Appended to an INSERT so that idInserito() reads the counter of the new row.
    QString restituisci(const QString& contatore) const;
    QVariant idInserito(QSqlQuery& query) const;
    // After rows were written with explicit counter values: the next counter comes after them.
    void allineaContatore(QSqlDatabase& db, const QString& tabella, const QString& contatore) const;

private:
    TipoMotore m_tipo;
};

} // namespace zt
