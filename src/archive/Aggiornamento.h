#pragma once

#include "archive/Motore.h"
#include "archive/TurnoArchivio.h"

#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace zt {

// Brings an older archive up to date in place: creates the tables and fields this workstation
// needs, with initial values for the rows already there. Each step runs only when its table or
// field is missing, so an up-to-date archive keeps every table, field and row.
// Works on a connection of its own, open only while VerificaPresenzaCampi runs; on SQLite it waits
// for its turn on the file as every operation of the workstations does (a whole shop switched on
// at once upgrades, or checks, at once).
class AggiornamentoArchivio {
public:
    explicit AggiornamentoArchivio(const QString& percorsoFile);
    explicit AggiornamentoArchivio(IndirizzoArchivio indirizzo);
    ~AggiornamentoArchivio();
    AggiornamentoArchivio(const AggiornamentoArchivio&) = delete;
    AggiornamentoArchivio& operator=(const AggiornamentoArchivio&) = delete;

    // The whole upgrade. Throws ErroreArchivio when the archive cannot be opened or a field
    // step fails; the steps done before the failure stay done.
    void VerificaPresenzaCampi();

    // True when the table has a field of that name (ASCII letters compared ignoring case).
    // Throws ErroreArchivio when the table does not exist. Needs the connection open.
    bool FieldExists(const QString& tabella, const QString& campo);
    bool tabellaPresente(const QString& tabella);

    // Opens and closes the upgrade's connection (VerificaPresenzaCampi does it itself).
    void apri();
    void chiudi();

private:
    void creaApplicazioni();
    void creaApplicazioniUtente();
    void passiSuiCampi();
    void ricreaExeName();
    void aggiungiCampo(const QString& tabella, const QString& campo, const QString& tipo);
    // Runs one statement inside a savepoint: when it fails, the transaction still holds the
    // steps before it (PostgreSQL would otherwise refuse every later statement).
    void esegui(const QString& sql);

    IndirizzoArchivio m_indirizzo;
    Motore m_motore;
    QString m_nomeConnessione;
    QSqlDatabase m_db;
    std::optional<TurnoArchivio> m_turno; // SQLite, while open
};

} // namespace zt
