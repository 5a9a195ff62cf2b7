#pragma once

#include "archive/Righe.h"

#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>

namespace zt {

// Every failure of an archive operation; what() is the driver's text.
class ErroreArchivio : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The archive connection (`cnUtenti`) and the operations the workstation runs on it.
// The connection is opened and closed around each operation by the caller; every value is a
// bound parameter. Opening never creates the database file.
class Archivio {
public:
    static constexpr const char* nomeFile = "ZentorivalExplorer.mdb";

    // `percorsoFile`: the database file ("<archive folder>/ZentorivalExplorer.mdb").
    explicit Archivio(QString percorsoFile);
    ~Archivio();
    Archivio(const Archivio&) = delete;
    Archivio& operator=(const Archivio&) = delete;

    const QString& percorsoFile() const { return m_percorsoFile; }
    void impostaPercorsoFile(const QString& percorso); // closes first

    void apri();   // throws ErroreArchivio
    void chiudi(); // discards an uncommitted transaction; no-op when closed
    bool aperto() const;

    void iniziaTransazione();
    void conferma();
    void annulla();

    // First user with this login and password whose UsaSmartCard is false (whole values, case
    // significant).
    std::optional<RigaUtente> cercaPerCredenziali(const QString& login, const QString& password);
    // First user with these card fields whose UsaSmartCard is true.
    std::optional<RigaUtente> cercaPerCarta(qint32 idUtente, const QString& nome,
                                            const QString& cognome);
    std::optional<RigaUtente> cercaPerId(qint32 idUtente);

    // True when the user has at least one row of `Sessioni` with SessioneAperta true.
    bool UtenteGiaConnesso(qint32 idUtente);
    // Appends an open session row; returns its IDSessione.
    qint32 aggiungiSessione(qint32 idUtente, const QDateTime& inizio, const QString& host);
    // Closes the session row of that user (Fine, SessioneAperta false, Log); false when no such
    // row exists. `soloSeAperta` limits it to a row still open.
    bool chiudiSessione(qint32 idSessione, qint32 idUtente, const QDateTime& fine,
                        const QString& log, bool soloSeAperta = false);
    std::optional<RigaSessione> sessione(qint32 idSessione);
    QList<RigaSessione> sessioniAperte();

    // Saldo := Saldo - importo (rounded to 4 decimals); with `azzeraSeNegativo` a result below 0
    // becomes 0. Returns the new balance, or nothing when the user row does not exist.
    std::optional<double> addebita(qint32 idUtente, double importo, bool azzeraSeNegativo = false);

    // Records, inside the caller's transaction, that the settlement `idVoce` of the workstation's
    // journal has been applied; false when it already was. Written in the same transaction as
    // the debit, it makes every settlement count once whenever the program stops.
    bool segnaVoceGiornale(const QString& idVoce, const QDateTime& adesso);

    QList<RigaProgramma> programmiUtente(qint32 idUtente);
    QList<RigaPreferito> preferiti();

    // The Qt SQL connection name, for code that needs the raw connection (upgrade, tools).
    QString nomeConnessione() const { return m_nomeConnessione; }

private:
    QString m_percorsoFile;
    QString m_nomeConnessione;
    bool m_transazione = false;
};

} // namespace zt
