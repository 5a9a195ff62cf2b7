#pragma once

#include "archive/Biglietti.h"
#include "archive/Motore.h"
#include "archive/Righe.h"
#include "archive/Stampe.h"
#include "archive/TurnoArchivio.h"

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <chrono>
#include <map>
#include <optional>
#include <stdexcept>

namespace zt {

// Every failure of an archive operation; what() is the driver's text.
class ErroreArchivio : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The archive connection (`cnUtenti`) and the operations the workstation runs on it, the same on
// both engines. The caller opens and closes it around each operation; every value is a bound
// parameter. Opening never creates the database file.
// With PostgreSQL, closing keeps the server connection (a new one costs a TCP connect,
// authentication and TLS) and its prepared statements, and only ends the transaction. A kept
// connection that the server ended while the workstation was idle (a restart, a cut) shows at
// the operation's first statement, which has no effect yet (BEGIN or a read): it is sent once
// more on a new connection. A statement failing later fails its operation; that connection is
// dropped at closing and the next operation opens afresh.
// Through a transaction pooler (`IndirizzoArchivio::pooler`) each transaction, or statement
// outside one, may run on a different server connection, so nothing may be left on one: no
// statement is prepared on the server (each is sent with its values written in by the driver,
// as Qt's PostgreSQL driver sends a prepared statement's values anyway), the settings the
// direct connection makes once are made in every transaction, and a write outside the caller's
// transaction gets one of its own, committed at once.
// SQLite: opening waits for this connection's turn on the file (TurnoArchivio), in order of
// arrival among all workstations, and holds it until closing; the whole wait, queue and busy
// file, is bounded by attesaMassima(). Past it the operation fails as a busy file always did.
class Archivio {
public:
    static constexpr const char* nomeFile = "ZentorivalExplorer.mdb";

    // `percorsoFile`: the database file ("<archive folder>/ZentorivalExplorer.mdb").
    explicit Archivio(const QString& percorsoFile);
    explicit Archivio(IndirizzoArchivio indirizzo);
    ~Archivio();
    Archivio(const Archivio&) = delete;
    Archivio& operator=(const Archivio&) = delete;

    const QString& percorsoFile() const { return m_indirizzo.percorsoFile; }
    const IndirizzoArchivio& indirizzo() const { return m_indirizzo; }
    const Motore& motore() const { return m_motore; }
    void impostaIndirizzo(const IndirizzoArchivio& indirizzo); // drops the connection first

    void apri();   // throws ErroreArchivio
    void chiudi(); // discards an uncommitted transaction; no-op when closed
    bool aperto() const;
    // Lets the next one in while the connection stays open and idle (an open SQLite connection
    // holds nothing of the file between statements): for a connection left open at start-up.
    void lasciaIlTurno();

    std::chrono::milliseconds attesaMassima() const { return m_attesaMassima; }
    void impostaAttesaMassima(std::chrono::milliseconds attesa) { m_attesaMassima = attesa; }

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

    // The end of the time a session's periodic debits have charged, kept under `idAddebiti`
    // (one row per session in the same table as the settlements). Written inside the caller's
    // transaction, with the debit: after a stop, the archive itself says which slices were
    // charged, whatever the workstation managed to write down.
    void segnaAddebitatoFino(const QString& idAddebiti, const QDateTime& fino);
    // Nothing when no periodic debit of that session was recorded.
    std::optional<QDateTime> addebitatoFino(const QString& idAddebiti);

    // The prepaid ticket of that user, with its balance; nothing for an ordinary customer or an
    // archive without tickets.
    std::optional<RigaBiglietto> biglietto(qint32 idUtente);
    // The ticket's first login (inside the opening transaction): its state becomes "in uso" and,
    // for a validity counted from the first login, its expiry is set. Later logins change
    // nothing. Returns the ticket's expiry (invalid: none).
    QDateTime accessoBiglietto(const RigaBiglietto& biglietto, const QDateTime& adesso);

    // A print paid from the customer's balance: in one transaction the row of `Stampe` (state
    // "addebitata") is written and the balance debited by its amount. Nothing is written when the
    // job already has a row (GiaAddebitata, with that row: a job is charged once), when a prepaid
    // customer's balance is below the amount (CreditoInsufficiente) or the customer row is gone.
    enum class EsitoStampa { Addebitata, GiaAddebitata, CreditoInsufficiente, UtenteMancante };
    struct AddebitoStampa {
        EsitoStampa esito = EsitoStampa::UtenteMancante;
        RigaStampa riga; // with its IDStampa
        double saldo = 0.0;
    };
    AddebitoStampa addebitaStampa(const RigaStampa& stampa, bool prepagata);
    std::optional<RigaStampa> stampaDelLavoro(const QString& postazione, const QString& lavoro);
    // The workstation's prints charged and not yet released, oldest first.
    QList<RigaStampa> stampeDaRilasciare(const QString& postazione);
    // "addebitata" becomes `stato`; false when the row was no longer "addebitata".
    bool segnaStampa(qint32 idStampa, const QString& stato);

    QList<RigaProgramma> programmiUtente(qint32 idUtente);
    QList<RigaPreferito> preferiti();

    // The Qt SQL connection name, for code that needs the raw connection (upgrade, tools).
    QString nomeConnessione() const { return m_nomeConnessione; }

private:
    // The statement prepared on the open connection, kept until the connection closes (on the
    // server across operations): a reference, valid until the next apri(). Through a pooler it
    // is not prepared: see istruzione().
    QSqlQuery& prepara(const QString& sql);
    using Valori = QList<std::pair<QString, QVariant>>; // placeholder (":name"), value
    // Runs the statement with its values: prepared and bound, or through a pooler written out.
    QSqlQuery& istruzione(const QString& sql, const Valori& valori = {});
    // istruzione() for a statement that only reads; see riprova().
    QSqlQuery& leggi(const QString& sql, const Valori& valori = {});
    // Runs `istruzione`; when it was the first statement on a kept server connection and failed,
    // runs it once more on a new connection. Only for statements without effect when they fail.
    template <typename F> auto riprova(F passo) -> decltype(passo());
    // Runs a write; through a pooler and outside the caller's transaction, in one of its own.
    template <typename F> auto scrittura(F corpo) -> decltype(corpo());
    // Runs `corpo` in a transaction of its own: committed when it returns, rolled back when it
    // throws.
    template <typename F> auto inTransazione(F corpo) -> decltype(corpo());

    void riconnetti();
    // The user's balance, the row locked for the rest of the transaction (SQLite's write
    // transaction holds the whole file already); nothing when the row does not exist.
    std::optional<double> saldoBloccato(qint32 idUtente);
    void assicuraTabellaChiusure(); // ChiusureApplicate, created when missing
    // The first user row (table order) meeting `condizione`, whose parameters get `valori`.
    std::optional<RigaUtente> primoUtente(const QString& condizione,
                                          const QList<std::pair<QString, QVariant>>& valori);
    void eseguiDiretto(const QString& sql); // unprepared, as esegui()
    void esegui(QSqlQuery& query); // marks the connection as failed when the statement fails
    void scollega();               // drops the server connection as well

    IndirizzoArchivio m_indirizzo;
    Motore m_motore;
    QString m_nomeConnessione;
    bool m_aperto = false; // between apri() and chiudi()
    bool m_guasta = false; // a statement failed: reconnect before the next operation
    bool m_transazione = false;
    bool m_chiusurePresenti = false;     // ChiusureApplicate is known to exist
    bool m_bigliettiPresenti = false;    // Biglietti is known to exist
    bool m_chiusureDaConfermare = false; // created in the open transaction
    bool m_daVerificare = false; // kept server connection, no statement sent yet in this operation
    // Statements prepared on the connection, by text. On the server they outlive the
    // operation, as the connection does: Qt's driver otherwise sends PREPARE, EXECUTE and
    // DEALLOCATE, three round trips, for every statement.
    std::map<QString, QSqlQuery> m_istruzioni;
    std::optional<TurnoArchivio> m_turno; // SQLite, while open
    std::chrono::milliseconds m_attesaMassima = TurnoArchivio::attesaMassima;
};

} // namespace zt
