/*
 * Carries out a workstation's reads and writes on the archive over one named Qt connection, to an
 * SQLite file or to a server. The caller brackets its operations between apri and chiudi: the
 * SQLite file is closed each time, while a healthy server connection stays open for the next apri.
 * SQL passes through istruzione, which takes its statement from the cache kept by prepara, and
 * rows come back as plain structures copied before the result is finished. Through a pooler
 * nothing is prepared: values are written into the text and writes get a transaction of their own.
 * The flags tie it together: m_transazione says whether to join an open transaction, m_guasta
 * makes chiudi drop the connection, m_daVerificare allows one reconnection.
 */
#include "archive/Archivio.h"

#include "archive/Connessione.h"
#include "archive/Schema.h"
#include "archive/Valori.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <utility>

namespace zt {

namespace {

// The fixed query texts the workstation sends; only an integer is written into them.
QString testoSessioneAperta(qint32 idUtente) {
    return QStringLiteral("select * From Sessioni \nWhere IDUtente=") + QString::number(idUtente) +
           QStringLiteral(" And SessioneAperta <> 0");
}

// Qt binds named parameters written ":name"; the query means "@IDUtente=...".
const QString testoProgrammi =
    QStringLiteral("Select Applicazioni.* , ApplicazioniUtente.Autorun\n"
                   "From Applicazioni,ApplicazioniUtente\n"
                   "Where Applicazioni.IDApplicazione=ApplicazioniUtente.IDApplicazione\n"
                   "And\n"
                   ":IDUtente=ApplicazioniUtente.IDUtente");

// The select list that leggiUtente reads back by name. A field added to one must be added to the
// other: campo gives an empty value for a name that was not selected, with no error.
const QString campiUtente = QStringLiteral(
    "IDUtente, Login, Password, Nome, Cognome, Saldo, ModalitaPrepagata, UsaSmartCard, "
    "VisualizzaBarraIndirizzi, VisualizzaMenuIE, DisabilitaLinkEsterni, AbilitaTastoDestro, "
    "DriveAbilitati");

// Goes with leggiSessione in the same way.
const QString campiSessione =
    QStringLiteral("IDSessione, IDUtente, Inizio, Fine, Host, SessioneAperta, Log");

// A field missing from the result gives an invalid QVariant, which then reads as 0 or as an empty
// string. The query must already stand on a row.
QVariant campo(const QSqlQuery& q, const char* nome) {
    // Field names match without regard to letter case.
    const QSqlRecord r = q.record();
    const int i = r.indexOf(QString::fromLatin1(nome));
    return i < 0 ? QVariant() : q.value(i);
}

// Copies the current row, so the result outlives the query's finish(). A NULL number becomes 0 and
// a NULL text an empty string.
RigaUtente leggiUtente(const QSqlQuery& q) {
    RigaUtente u;
    u.IDUtente = campo(q, "IDUtente").toInt();
    u.Login = campo(q, "Login").toString();
    u.Password = campo(q, "Password").toString();
    u.Nome = campo(q, "Nome").toString();
    u.Cognome = campo(q, "Cognome").toString();
    u.Saldo = campo(q, "Saldo").toDouble();
    u.ModalitaPrepagata = booleano(campo(q, "ModalitaPrepagata"));
    u.UsaSmartCard = booleano(campo(q, "UsaSmartCard"));
    u.VisualizzaBarraIndirizzi = booleano(campo(q, "VisualizzaBarraIndirizzi"));
    u.VisualizzaMenuIE = booleano(campo(q, "VisualizzaMenuIE"));
    u.DisabilitaLinkEsterni = booleano(campo(q, "DisabilitaLinkEsterni"));
    u.AbilitaTastoDestro = booleano(campo(q, "AbilitaTastoDestro"));
    u.DriveAbilitati = campo(q, "DriveAbilitati").toInt();
    return u;
}

RigaSessione leggiSessione(const QSqlQuery& q) {
    RigaSessione s;
    s.IDSessione = campo(q, "IDSessione").toInt();
    s.IDUtente = campo(q, "IDUtente").toInt();
    s.Inizio = dataOraDaTesto(campo(q, "Inizio"));
    s.Fine = dataOraDaTesto(campo(q, "Fine"));
    s.Host = campo(q, "Host").toString();
    s.SessioneAperta = booleano(campo(q, "SessioneAperta"));
    s.Log = campo(q, "Log").toString();
    return s;
}

} // namespace

Archivio::Archivio(const QString& percorsoFile)
    : Archivio(IndirizzoArchivio::sqlite(percorsoFile)) {}

// Only registers the connection's name and driver: nothing is opened until apri. The engine is
// read from m_indirizzo because the parameter has already been moved from.
Archivio::Archivio(IndirizzoArchivio indirizzo)
    : m_indirizzo(std::move(indirizzo)), m_motore(m_indirizzo.motore),
      m_nomeConnessione(nuovoNomeConnessione(QStringLiteral("zt_archivio_"))) {
    QSqlDatabase::addDatabase(m_motore.driver(), m_nomeConnessione);
}

// The open transaction and the cached statements must go before the connection's name is removed,
// since Qt requires that no query still uses a connection being removed.
Archivio::~Archivio() {
    scollega();
    rimuoviConnessione(m_nomeConnessione);
}

namespace {
// The false keeps Qt from opening a closed connection by itself; opening is left to apri and
// riconnetti. The handle shares the registered connection, so it must not outlive
// rimuoviConnessione.
QSqlDatabase connessione(const QString& nome) {
    return QSqlDatabase::database(nome, false);
}
} // namespace

// Hands out the one cached query for this exact text. Two results of the same text therefore
// cannot be read side by side, and the reference holds only until m_istruzioni is cleared, by
// scollega or at a later apri.
QSqlQuery& Archivio::prepara(const QString& sql) {
    QSqlDatabase db = connessione(m_nomeConnessione);
    if (!m_aperto || !db.isOpen())
        throw ErroreArchivio("Connessione all'archivio non aperta");
    // From here on the connection counts as tried: a failure later in the same operation must not
    // reconnect, because that would silently lose a transaction already begun.
    m_daVerificare = false;
    const auto trovata = m_istruzioni.find(sql);
    if (trovata != m_istruzioni.end())
        return trovata->second;
    // A pooler may give each transaction a different server session, where a statement prepared
    // earlier would not exist. The query is stored empty and istruzione executes it with the
    // complete text.
    if (m_indirizzo.pooler) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        return m_istruzioni.emplace(sql, std::move(query)).first->second;
    }
    try {
        return m_istruzioni.emplace(sql, preparaQuery(db, sql)).first->second;
    } catch (const ErroreArchivio&) {
        // After a failure the connection's state is in doubt; chiudi sees the mark and disconnects
        // instead of keeping it.
        m_guasta = true;
        throw;
    }
}

// Repeats a step once, and only if it is the first use of a connection kept from an earlier
// operation. The exchange lowers the flag before the first attempt, so a second failure reaches
// the caller. The step may run twice: leggi passes reads and iniziaTransazione passes the BEGIN,
// which both bear repeating, whereas a write might already have been applied when the connection
// was lost.
template <typename F> auto Archivio::riprova(F passo) -> decltype(passo()) {
    if (!std::exchange(m_daVerificare, false))
        return passo();
    try {
        return passo();
    } catch (const ErroreArchivio&) {
        // Most likely the server ended the idle connection; a genuine error comes back again.
    }
    // References obtained before this point are void, since the statements are discarded with the
    // old connection; the step has to fetch its own again.
    riconnetti();
    return passo();
}

// Wraps a write in a transaction only when the pooler needs one and none is open; otherwise the
// body runs as it is, inside the caller's transaction if there is one.
template <typename F> auto Archivio::scrittura(F corpo) -> decltype(corpo()) {
    if (!m_indirizzo.pooler || m_transazione)
        return corpo();
    return inTransazione(corpo);
}

// The body must return a value, because the result is stored before the COMMIT: bodies with
// nothing to report return true. It must not be called with a transaction open, as there is no
// nesting. If the COMMIT itself fails, m_transazione is still true and the rollback is still sent.
template <typename F> auto Archivio::inTransazione(F corpo) -> decltype(corpo()) {
    iniziaTransazione();
    try {
        auto esito = corpo();
        conferma();
        return esito;
    } catch (...) {
        try {
            annulla();
        } catch (const ErroreArchivio&) {
            // The write's own failure is the one to report.
        }
        throw;
    }
}

// Serves riprova, so it runs only for server connections and takes no turn on a file.
void Archivio::riconnetti() {
    scollega();
    // Looked up after scollega, which may have removed the connection and registered it again
    // under the same name: an earlier handle would point to the removed one.
    QSqlDatabase db = connessione(m_nomeConnessione);
    apriConnessione(db, m_indirizzo);
    m_aperto = true;
}

// Runs a text with its named values and returns the query ready for reading. It does not retry, so
// a write is sent once; the callers finish() the query when they have read it.
QSqlQuery& Archivio::istruzione(const QString& sql, const Valori& valori) {
    QSqlQuery& query = prepara(sql);
    if (!m_indirizzo.pooler) {
        for (const auto& [nome, valore] : valori)
            query.bindValue(nome, valore);
        esegui(query);
        return query;
    }
    // The cache key remains the text with its placeholders, so calls with different values share
    // one entry and the cache does not grow with them.
    const QString testo = testoConValori(sql, valori, *connessione(m_nomeConnessione).driver());
    if (!query.exec(testo)) {
        m_guasta = true;
        throw ErroreArchivio(testoErroreSql(query.lastError()).toStdString());
    }
    return query;
}

// The form for reads that may be the first statement of an operation. Inside a transaction the
// BEGIN has already lowered m_daVerificare, so it behaves like istruzione.
QSqlQuery& Archivio::leggi(const QString& sql, const Valori& valori) {
    return riprova([&]() -> QSqlQuery& { return istruzione(sql, valori); });
}

// Sends a text without preparing or caching it: BEGIN with its settings, COMMIT, ROLLBACK and
// table creation go this way.
void Archivio::eseguiDiretto(const QString& sql) {
    QSqlDatabase db = connessione(m_nomeConnessione);
    if (!m_aperto || !db.isOpen())
        throw ErroreArchivio("Connessione all'archivio non aperta");
    m_daVerificare = false;
    try {
        zt::esegui(db, sql);
    } catch (const ErroreArchivio&) {
        m_guasta = true;
        throw;
    }
}

void Archivio::esegui(QSqlQuery& query) {
    try {
        zt::esegui(query);
    } catch (const ErroreArchivio&) {
        m_guasta = true;
        throw;
    }
}

// Disconnects while m_motore still describes the old engine, because scollega depends on it. The
// archive is left closed: the new address is used at the next apri.
void Archivio::impostaIndirizzo(const IndirizzoArchivio& indirizzo) {
    scollega();
    // What was learned about the tables belongs to the archive being left; the new one may lack
    // them.
    m_chiusurePresenti = false;
    m_bigliettiPresenti = false;
    // The driver is fixed when the connection is registered, so only a change of engine needs a
    // new registration. A different address on the same engine is simply picked up at the next
    // opening.
    if (indirizzo.motore != m_indirizzo.motore) {
        rimuoviConnessione(m_nomeConnessione);
        m_motore = Motore(indirizzo.motore);
        QSqlDatabase::addDatabase(m_motore.driver(), m_nomeConnessione);
    }
    m_indirizzo = indirizzo;
}

// Calls are not counted: a second apri does nothing, and a single chiudi ends the operation. When
// the opening throws, m_aperto stays false and the next call tries again.
void Archivio::apri() {
    if (m_aperto)
        return;
    QSqlDatabase db = connessione(m_nomeConnessione);
    // Texts with a user's number written in would pile up over the days: start again.
    if (m_istruzioni.size() >= 32)
        m_istruzioni.clear();
    if (m_guasta || !db.isOpen()) {
        m_guasta = false;
        m_istruzioni.clear();
        apriAlSuoTurno(db, m_indirizzo, m_turno, m_attesaMassima);
        m_daVerificare = false;
    } else {
        // A kept server connection looks open to Qt even if the server has ended it meanwhile. The
        // first statement finds out, and riprova reconnects if it fails.
        m_daVerificare = m_motore.server();
    }
    m_aperto = true;
}

// Gives up the turn on the file without closing the connection or changing m_aperto.
void Archivio::lasciaIlTurno() {
    m_turno.reset();
}

// Undoes whatever was not committed. The ROLLBACK is executed directly on the query, so its
// failure does not throw but marks the connection to be dropped.
void Archivio::chiudi() {
    if (QSqlDatabase db = connessione(m_nomeConnessione); db.isOpen() && m_transazione) {
        QSqlQuery annulla(db);
        if (!annulla.exec(QStringLiteral("ROLLBACK")))
            m_guasta = true;
    }
    m_transazione = false;
    m_aperto = false;
    // The server connection is kept for the next operation unless it failed.
    if (!m_motore.server() || m_guasta)
        scollega();
}

void Archivio::scollega() {
    m_daVerificare = false;
    {
        // The handle lives in a block of its own so that it is gone before rimuoviConnessione
        // below, which must find no copy in use.
        QSqlDatabase db = connessione(m_nomeConnessione);
        if (db.isOpen() && m_transazione)
            QSqlQuery(QStringLiteral("ROLLBACK"), db);
    }
    m_transazione = false;
    m_aperto = false;
    // The failure belonged to the connection being ended; the next one starts with a clean mark.
    m_guasta = false;
    if (m_motore.server() && !m_istruzioni.empty()) {
        // The server forgets a session's statements with the session. Dropping Qt's connection
        // first spares each statement a DEALLOCATE, which on a lost connection only fails with
        // a warning on stderr.
        rimuoviConnessione(m_nomeConnessione);
        m_istruzioni.clear();
        QSqlDatabase::addDatabase(m_motore.driver(), m_nomeConnessione);
        return;
    }
    m_istruzioni.clear(); // SQLite: before the file is closed
    connessione(m_nomeConnessione).close();
    m_turno.reset(); // the next one's turn once the file is closed
}

// Between chiudi and the next apri a server connection is still open for Qt, yet this answers
// false: both conditions must hold.
bool Archivio::aperto() const {
    return m_aperto && connessione(m_nomeConnessione).isOpen();
}

// Does not check for a transaction already open; the callers look at m_transazione first.
void Archivio::iniziaTransazione() {
    // Through a pooler the settings go with the BEGIN: one round trip, not two.
    const QString inizio = m_indirizzo.pooler
                               ? m_motore.inizioTransazione() + QStringLiteral("; ") +
                                     m_motore.impostazioniTransazione()
                               : m_motore.inizioTransazione();
    // Nothing precedes the BEGIN in the transaction, so reconnecting here cannot lose a write.
    riprova([&] { eseguiDiretto(inizio); });
    m_transazione = true;
    // A rolled-back transaction may have left this raised by a table creation that was undone.
    // Without the reset, the next COMMIT would record as present a table that does not exist.
    m_chiusureDaConfermare = false;
}

// The flag is lowered only after the COMMIT succeeds, so that after a failure annulla or chiudi
// still sends a ROLLBACK.
void Archivio::conferma() {
    eseguiDiretto(QStringLiteral("COMMIT"));
    m_transazione = false;
    m_chiusurePresenti = m_chiusurePresenti || std::exchange(m_chiusureDaConfermare, false);
}

// Does nothing without an open transaction. The flag is lowered first, unlike in conferma: if the
// ROLLBACK fails it is not tried again, and m_guasta makes chiudi drop a server connection.
void Archivio::annulla() {
    if (!m_transazione)
        return;
    m_transazione = false;
    eseguiDiretto(QStringLiteral("ROLLBACK"));
}

// The condition is pasted into the SQL, so it must be fixed text with placeholders, and what the
// user typed must travel in the values. When several rows match, the first in the engine's row
// order is taken.
std::optional<RigaUtente> Archivio::primoUtente(const QString& condizione,
                                                const QList<std::pair<QString, QVariant>>& valori) {
    QSqlQuery& q =
        leggi(QStringLiteral("SELECT ") + campiUtente + QStringLiteral(" FROM Utenti WHERE ") +
                  condizione + QStringLiteral(" ORDER BY ") +
                  m_motore.ordineRighe(QStringLiteral("IDUtente")) + QStringLiteral(" LIMIT 1"),
              valori);
    std::optional<RigaUtente> utente;
    if (q.next())
        utente = leggiUtente(q);
    // Ends the result but keeps the statement cached. On SQLite a SELECT left unfinished would go
    // on holding its read lock.
    q.finish();
    return utente;
}

// Users with a smart card are not found here even with the right password. A NULL in UsaSmartCard
// counts as 0, so such a user does enter by password.
std::optional<RigaUtente> Archivio::cercaPerCredenziali(const QString& login,
                                                        const QString& password) {
    return primoUtente(
        QStringLiteral("Login = :login AND Password = :password AND COALESCE(UsaSmartCard, 0) = 0"),
        {{QStringLiteral(":login"), login}, {QStringLiteral(":password"), password}});
}

// The reverse of cercaPerCredenziali: number, name and surname must all match, and UsaSmartCard
// must be set. A NULL there counts as 0 and excludes the user.
std::optional<RigaUtente> Archivio::cercaPerCarta(qint32 idUtente, const QString& nome,
                                                  const QString& cognome) {
    return primoUtente(QStringLiteral("IDUtente = :id AND Nome = :nome AND Cognome = :cognome AND "
                                      "COALESCE(UsaSmartCard, 0) <> 0"),
                       {{QStringLiteral(":id"), idUtente},
                        {QStringLiteral(":nome"), nome},
                        {QStringLiteral(":cognome"), cognome}});
}

std::optional<RigaUtente> Archivio::cercaPerId(qint32 idUtente) {
    return primoUtente(QStringLiteral("IDUtente = :id"), {{QStringLiteral(":id"), idUtente}});
}

// True when at least one session of the user is marked open. A NULL in SessioneAperta does not
// count, since in SQL its comparison with 0 is not true.
bool Archivio::UtenteGiaConnesso(qint32 idUtente) {
    QSqlQuery& q = leggi(testoSessioneAperta(idUtente));
    const bool aperta = q.next();
    q.finish();
    return aperta;
}

qint32 Archivio::aggiungiSessione(qint32 idUtente, const QDateTime& inizio, const QString& host) {
    return scrittura([&] {
        QSqlQuery& q =
            istruzione(QStringLiteral("INSERT INTO Sessioni (IDUtente, Inizio, Host, "
                                      "SessioneAperta) VALUES (:id, :inizio, :host, 1)") +
                           m_motore.restituisci(QStringLiteral("IDSessione")),
                       {{QStringLiteral(":id"), idUtente},
                        {QStringLiteral(":inizio"), testoDataOra(inizio)},
                        {QStringLiteral(":host"), host}});
        // The new number must be taken before finish(), because an engine that returns it as a row
        // loses it with the result.
        const qint32 id = m_motore.idInserito(q).toInt();
        q.finish();
        return id;
    });
}

// Returns whether a row was changed; session and user must both match. With soloSeAperta a second
// closing finds SessioneAperta at 0, returns false and leaves the first Fine and Log in place;
// without it, the second closing overwrites them.
bool Archivio::chiudiSessione(qint32 idSessione, qint32 idUtente, const QDateTime& fine,
                              const QString& log, bool soloSeAperta) {
    return scrittura([&] {
        QString sql = QStringLiteral("UPDATE Sessioni SET Fine = :fine, SessioneAperta = 0, Log = "
                                     ":log WHERE IDSessione = :sessione AND IDUtente = :utente");
        if (soloSeAperta)
            sql += QStringLiteral(" AND COALESCE(SessioneAperta, 0) <> 0");
        QSqlQuery& q = istruzione(sql, {{QStringLiteral(":fine"), testoDataOra(fine)},
                                        {QStringLiteral(":log"), log},
                                        {QStringLiteral(":sessione"), idSessione},
                                        {QStringLiteral(":utente"), idUtente}});
        return q.numRowsAffected() > 0;
    });
}

std::optional<RigaSessione> Archivio::sessione(qint32 idSessione) {
    QSqlQuery& q = leggi(QStringLiteral("SELECT ") + campiSessione +
                             QStringLiteral(" FROM Sessioni WHERE IDSessione = :id"),
                         {{QStringLiteral(":id"), idSessione}});
    std::optional<RigaSessione> riga;
    if (q.next())
        riga = leggiSessione(q);
    q.finish();
    return riga;
}

QList<RigaSessione> Archivio::sessioniAperte() {
    QSqlQuery& q = leggi(QStringLiteral("SELECT ") + campiSessione +
                         QStringLiteral(" FROM Sessioni WHERE SessioneAperta <> 0 ORDER BY "
                                        "IDSessione"));
    QList<RigaSessione> righe;
    while (q.next())
        righe << leggiSessione(q);
    q.finish();
    return righe;
}

// Records that a journal entry has been applied and says whether this is the first time. The first
// call with an id inserts it and returns true; a repeat finds it and returns false, so the caller
// can skip the entry's effects.
bool Archivio::segnaVoceGiornale(const QString& idVoce, const QDateTime& adesso) {
    // The mark must commit or vanish together with the effects it stands for: alone, it could
    // declare applied an entry whose changes were lost, or the reverse.
    if (!m_transazione)
        throw ErroreArchivio("Registrazione di una chiusura fuori da una transazione");
    assicuraTabellaChiusure();
    QSqlQuery& cerca = istruzione(QStringLiteral("SELECT 1 FROM ChiusureApplicate "
                                                 "WHERE IDVoce = :id"),
                                  {{QStringLiteral(":id"), idVoce}});
    const bool giaSegnata = cerca.next();
    cerca.finish();
    if (giaSegnata)
        return false;
    QSqlQuery& scrivi = istruzione(
        QStringLiteral("INSERT INTO ChiusureApplicate "
                       "(IDVoce, Applicata) VALUES "
                       "(:id, :quando)"),
        {{QStringLiteral(":id"), idVoce}, {QStringLiteral(":quando"), testoDataOra(adesso)}});
    scrivi.finish();
    return true;
}

namespace {
// Milliseconds kept: the periodic debits' moments come from the clock, not from a text.
const QString formatoAddebitatoFino = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
} // namespace

// Keeps one moving mark per id: a later call replaces the moment instead of adding a row. These
// ids share the IDVoce key with the journal entries, so the two kinds must differ, or
// segnaVoceGiornale would take a debit's mark for an entry already applied.
void Archivio::segnaAddebitatoFino(const QString& idAddebiti, const QDateTime& fino) {
    if (!m_transazione)
        throw ErroreArchivio("Registrazione di un addebito fuori da una transazione");
    assicuraTabellaChiusure();
    QSqlQuery& scrivi =
        istruzione(QStringLiteral("INSERT INTO ChiusureApplicate (IDVoce, Applicata) "
                                  "VALUES (:id, :fino) ON CONFLICT (IDVoce) "
                                  "DO UPDATE SET Applicata = excluded.Applicata"),
                   {{QStringLiteral(":id"), idAddebiti},
                    {QStringLiteral(":fino"), fino.toString(formatoAddebitatoFino)}});
    scrivi.finish();
}

// Gives nothing both when there is no mark and when its text does not match the format exactly,
// milliseconds included. The text carries no time zone, so it is read back as local time.
std::optional<QDateTime> Archivio::addebitatoFino(const QString& idAddebiti) {
    assicuraTabellaChiusure();
    QSqlQuery& cerca =
        istruzione(QStringLiteral("SELECT Applicata FROM ChiusureApplicate WHERE IDVoce = :id"),
                   {{QStringLiteral(":id"), idAddebiti}});
    const QString testo = cerca.next() ? cerca.value(0).toString() : QString();
    cerca.finish();
    const QDateTime fino = QDateTime::fromString(testo, formatoAddebitatoFino);
    return fino.isValid() ? std::optional<QDateTime>(fino) : std::nullopt;
}

// Gives nothing either when the archive has no tickets table or when the user has no ticket; the
// caller cannot tell the two apart.
std::optional<RigaBiglietto> Archivio::biglietto(qint32 idUtente) {
    if (!m_bigliettiPresenti) {
        // Archives made before the tickets have no such table until their upgrade; once seen it
        // is not asked again (a table is never dropped).
        QSqlQuery& presente = istruzione(
            m_motore.server()
                ? QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_schema = "
                                 "current_schema() AND upper(table_name) = 'BIGLIETTI'")
                : QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                                 "upper(name) = 'BIGLIETTI'"));
        m_bigliettiPresenti = presente.next();
        presente.finish();
        if (!m_bigliettiPresenti)
            return std::nullopt;
    }
    // The LEFT JOIN keeps the ticket even if its user's row is missing.
    QSqlQuery& q = leggi(QStringLiteral("SELECT ") + testoCampiBiglietto() +
                             QStringLiteral(" FROM Biglietti b LEFT JOIN Utenti u ON u.IDUtente "
                                            "= b.IDUtente WHERE b.IDUtente = :id"),
                         {{QStringLiteral(":id"), idUtente}});
    std::optional<RigaBiglietto> riga;
    if (q.next())
        riga = leggiBiglietto(q);
    q.finish();
    return riga;
}

// The first access starts the ticket's validity and stores its expiry; later ones return the
// stored expiry and write nothing. The row passed in is not modified, so a caller that keeps it
// must read it again to see the new values.
QDateTime Archivio::accessoBiglietto(const RigaBiglietto& b, const QDateTime& adesso) {
    if (b.PrimoAccesso.isValid())
        return b.Scadenza;
    const QDateTime scadenza = scadenzaDalPrimoAccesso(b, adesso);
    // Only while still unused: two workstations racing on the first login set it once.
    scrittura([&] {
        istruzione(QStringLiteral("UPDATE Biglietti SET PrimoAccesso = :primo, Scadenza = "
                                  ":scadenza, Stato = :stato WHERE IDBiglietto = :id AND "
                                  "PrimoAccesso IS NULL"),
                   {{QStringLiteral(":primo"), testoDataOra(adesso)},
                    {QStringLiteral(":scadenza"), testoDataOra(scadenza)},
                    {QStringLiteral(":stato"), statoBiglietto::inUso},
                    {QStringLiteral(":id"), b.IDBiglietto}})
            .finish();
        return true;
    });
    return scadenza;
}

void Archivio::assicuraTabellaChiusure() {
    // Created on first use, so that archives made before it need no upgrade (new archives have
    // it from the start). Unprepared: PostgreSQL cannot prepare a CREATE. Once it is known to be
    // there it is not asked again: on the server that is a round trip at every debit.
    if (m_chiusurePresenti)
        return;
    // Through a pooler with no transaction open, scrittura begins one: m_transazione is then true
    // inside the body, and it is conferma that turns the pending flag into m_chiusurePresenti.
    scrittura([this] {
        eseguiDiretto(tabellaChiusureApplicate);
        // Inside a transaction the new table exists only once it commits.
        if (m_transazione)
            m_chiusureDaConfermare = true;
        else
            m_chiusurePresenti = true;
        return true;
    });
}

// Reads the balance and, on the server, locks the row until the transaction ends, so it must be
// called inside one for the following UPDATE to rest on a value still current. No such user gives
// nothing, while a NULL balance gives 0.
std::optional<double> Archivio::saldoBloccato(qint32 idUtente) {
    QSqlQuery& lettura =
        istruzione(QStringLiteral("SELECT Saldo FROM Utenti WHERE IDUtente = :id ORDER BY ") +
                       m_motore.ordineRighe(QStringLiteral("IDUtente")) +
                       QStringLiteral(" LIMIT 1") + m_motore.bloccoRiga(),
                   {{QStringLiteral(":id"), idUtente}});
    std::optional<double> saldo;
    if (lettura.next())
        saldo = lettura.value(0).toDouble();
    lettura.finish();
    return saldo;
}

// Subtracts the amount and returns the new balance, or nothing if the user does not exist. With
// 1.50 in the balance and 2.00 to debit, the result is -0.50, or 0 when azzeraSeNegativo is set.
std::optional<double> Archivio::addebita(qint32 idUtente, double importo, bool azzeraSeNegativo) {
    const QString unaIstruzione = m_motore.addebitoInUnaIstruzione(azzeraSeNegativo);
    // An empty text means the engine offers no single statement for this case, and the read and
    // write below take its place.
    if (!unaIstruzione.isEmpty()) {
        // One statement is atomic by itself: no transaction of its own is needed.
        return scrittura([&] {
            QSqlQuery& q = istruzione(unaIstruzione, {{QStringLiteral(":importo"), importo},
                                                      {QStringLiteral(":id"), idUtente}});
            std::optional<double> saldo;
            if (q.next())
                saldo = q.value(0).toDouble();
            q.finish();
            return saldo;
        });
    }
    // Read and write under one write lock, also when the caller has no transaction open.
    const bool propria = !m_transazione;
    // Within a caller's transaction this method neither commits nor rolls back: on failure it
    // rethrows and leaves that decision to whoever began it.
    if (propria)
        iniziaTransazione();
    try {
        const auto prima = saldoBloccato(idUtente);
        if (!prima) {
            if (propria)
                annulla();
            return std::nullopt;
        }
        double saldo = arrotondaEuro(*prima - importo);
        if (azzeraSeNegativo && saldo < 0)
            saldo = 0;
        istruzione(QStringLiteral("UPDATE Utenti SET Saldo = "
                                  ":saldo WHERE IDUtente = "
                                  ":id"),
                   {{QStringLiteral(":saldo"), saldo}, {QStringLiteral(":id"), idUtente}});
        if (propria)
            conferma();
        return saldo;
    } catch (...) {
        if (propria)
            annulla();
        throw;
    }
}

// Workstation and Lavoro together identify a job. addebitaStampa relies on this to recognise one
// already paid for.
std::optional<RigaStampa> Archivio::stampaDelLavoro(const QString& postazione,
                                                    const QString& lavoro) {
    QSqlQuery& q = leggi(QStringLiteral("SELECT ") + testoCampiStampa() +
                             QStringLiteral(" FROM Stampe s LEFT JOIN Utenti u ON u.IDUtente = "
                                            "s.IDUtente WHERE s.Postazione = :p AND s.Lavoro = "
                                            ":l"),
                         {{QStringLiteral(":p"), postazione}, {QStringLiteral(":l"), lavoro}});
    std::optional<RigaStampa> riga;
    if (q.next())
        riga = leggiStampa(q);
    q.finish();
    return riga;
}

// The jobs still in the debited state, in order of IDStampa; segnaStampa takes them off this list
// by changing the state.
QList<RigaStampa> Archivio::stampeDaRilasciare(const QString& postazione) {
    QSqlQuery& q = leggi(
        QStringLiteral("SELECT ") + testoCampiStampa() +
            QStringLiteral(" FROM Stampe s LEFT JOIN Utenti u ON u.IDUtente = "
                           "s.IDUtente WHERE s.Postazione = :p AND s.Stato = :s "
                           "ORDER BY s.IDStampa"),
        {{QStringLiteral(":p"), postazione}, {QStringLiteral(":s"), statoStampa::addebitata}});
    QList<RigaStampa> righe;
    while (q.next())
        righe << leggiStampa(q);
    q.finish();
    return righe;
}

// The old state in the WHERE lets a job leave "debited" once: if two callers try to move it to
// another state, the first gets true and the second, finding no row, false.
bool Archivio::segnaStampa(qint32 idStampa, const QString& stato) {
    return scrittura([&] {
        QSqlQuery& q = istruzione(QStringLiteral("UPDATE Stampe SET Stato = :nuovo WHERE "
                                                 "IDStampa = :id AND Stato = :vecchio"),
                                  {{QStringLiteral(":nuovo"), stato},
                                   {QStringLiteral(":id"), idStampa},
                                   {QStringLiteral(":vecchio"), statoStampa::addebitata}});
        const bool fatto = q.numRowsAffected() > 0;
        q.finish();
        return fatto;
    });
}

// Debits a print job and records it in a single transaction, so that neither the money nor the
// job's row can be stored without the other. It insists on its own transaction because it commits
// by itself. An unknown customer gets the initial AddebitoStampa back.
Archivio::AddebitoStampa Archivio::addebitaStampa(const RigaStampa& s, bool prepagata) {
    if (m_transazione)
        throw ErroreArchivio("Addebito di una stampa dentro un'altra transazione");
    // A refusal writes nothing: committing it is the same as rolling it back.
    return inTransazione([&] {
        AddebitoStampa esito;
        // The customer's row first: on the server its lock orders two debits of the same
        // customer, and the job's row is looked for under it.
        const auto letto = saldoBloccato(s.IDUtente);
        if (!letto)
            return esito;
        // Looked for before the credit is checked. With 0.50 in the balance and a job of 0.50, the
        // first request leaves 0; the same request repeated must answer GiaAddebitata, not
        // CreditoInsufficiente.
        if (auto gia = stampaDelLavoro(s.Postazione, s.Lavoro)) {
            esito.esito = EsitoStampa::GiaAddebitata;
            esito.riga = *gia;
            esito.saldo = *letto;
            return esito;
        }
        // Rounded once and used for the check, the debit and the stored row, so the three agree.
        // Against 0.30, a balance of 0.29996 passes and 0.2999 is refused. When prepagata is false
        // there is no check and the balance may go below zero.
        const double importo = arrotondaEuro(s.Importo);
        // The same half-cent tolerance as money everywhere else: 4 decimals are stored.
        if (prepagata && *letto + 0.00005 < importo) {
            esito.esito = EsitoStampa::CreditoInsufficiente;
            esito.saldo = *letto;
            return esito;
        }
        esito.saldo = arrotondaEuro(*letto - importo);
        istruzione(QStringLiteral("UPDATE Utenti SET Saldo = :saldo WHERE IDUtente = :id"),
                   {{QStringLiteral(":saldo"), esito.saldo}, {QStringLiteral(":id"), s.IDUtente}})
            .finish();
        // The returned row repeats what is stored, with one difference: the table gets at most 255
        // characters of Documento, while this copy keeps them all.
        esito.riga = s;
        esito.riga.Importo = importo;
        esito.riga.Stato = statoStampa::addebitata;
        QSqlQuery& scrivi = istruzione(
            QStringLiteral("INSERT INTO Stampe (IDSessione, IDUtente, Postazione, Lavoro, "
                           "IDLavoro, Pagine, Copie, Colore, Importo, Quando, Stato, Documento) "
                           "VALUES (:sessione, :utente, :postazione, :lavoro, :idlavoro, "
                           ":pagine, :copie, :colore, :importo, :quando, :stato, :documento)") +
                m_motore.restituisci(QStringLiteral("IDStampa")),
            {{QStringLiteral(":sessione"), s.IDSessione},
             {QStringLiteral(":utente"), s.IDUtente},
             {QStringLiteral(":postazione"), s.Postazione},
             {QStringLiteral(":lavoro"), s.Lavoro},
             {QStringLiteral(":idlavoro"), s.IDLavoro},
             {QStringLiteral(":pagine"), s.Pagine},
             {QStringLiteral(":copie"), s.Copie},
             {QStringLiteral(":colore"), int(s.Colore)},
             {QStringLiteral(":importo"), importo},
             {QStringLiteral(":quando"), testoDataOra(s.Quando)},
             {QStringLiteral(":stato"), statoStampa::addebitata},
             {QStringLiteral(":documento"), s.Documento.left(255)}});
        esito.riga.IDStampa = m_motore.idInserito(scrivi).toInt();
        scrivi.finish();
        esito.esito = EsitoStampa::Addebitata;
        return esito;
    });
}

// The query selects "Autorun" and the reading asks for "AutoRun": it works because campo ignores
// letter case. There is no ORDER BY, so the order of the programs is up to the engine.
QList<RigaProgramma> Archivio::programmiUtente(qint32 idUtente) {
    QSqlQuery& q = leggi(testoProgrammi, {{QStringLiteral(":IDUtente"), idUtente}});
    QList<RigaProgramma> righe;
    while (q.next())
        righe << RigaProgramma{campo(q, "Descrizione").toString(), campo(q, "ExeName").toString(),
                               booleano(campo(q, "AutoRun"))};
    q.finish();
    return righe;
}

// With SELECT * the fields are found by name: a table without one of them gives an empty text in
// its place.
QList<RigaPreferito> Archivio::preferiti() {
    QSqlQuery& q =
        leggi(QStringLiteral("SELECT * FROM TabPreferiti ORDER BY ") + m_motore.ordineRighe({}));
    QList<RigaPreferito> righe;
    while (q.next())
        righe << RigaPreferito{campo(q, "Sito").toString(), campo(q, "URL").toString()};
    q.finish();
    return righe;
}

} // namespace zt
