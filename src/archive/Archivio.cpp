#include "archive/Archivio.h"

#include "archive/Connessione.h"
#include "archive/Valori.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

namespace zt {

namespace {

// The fixed query texts the workstation sends; only an integer is written into them.
QString testoSessioneAperta(qint32 idUtente) {
    return QStringLiteral("select * From Sessioni \nWhere IDUtente=") + QString::number(idUtente) +
           QStringLiteral(" And SessioneAperta ");
}

// Qt binds named parameters written ":name"; the query means "@IDUtente=...".
const QString testoProgrammi =
    QStringLiteral("Select Applicazioni.* , ApplicazioniUtente.Autorun\n"
                   "From Applicazioni,ApplicazioniUtente\n"
                   "Where Applicazioni.IDApplicazione=ApplicazioniUtente.IDApplicazione\n"
                   "And\n"
                   ":IDUtente=ApplicazioniUtente.IDUtente");

const QString campiUtente = QStringLiteral(
    "IDUtente, Login, Password, Nome, Cognome, Saldo, ModalitaPrepagata, UsaSmartCard, "
    "VisualizzaBarraIndirizzi, VisualizzaMenuIE, DisabilitaLinkEsterni, AbilitaTastoDestro, "
    "DriveAbilitati");

const QString campiSessione =
    QStringLiteral("IDSessione, IDUtente, Inizio, Fine, Host, SessioneAperta, Log");

QVariant campo(const QSqlQuery& q, const char* nome) {
    // Field names match without regard to letter case.
    const QSqlRecord r = q.record();
    const int i = r.indexOf(QString::fromLatin1(nome));
    return i < 0 ? QVariant() : q.value(i);
}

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

Archivio::Archivio(QString percorsoFile)
    : m_percorsoFile(std::move(percorsoFile)),
      m_nomeConnessione(nuovoNomeConnessione(QStringLiteral("zt_archivio_"))) {
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_nomeConnessione);
}

Archivio::~Archivio() {
    chiudi();
    rimuoviConnessione(m_nomeConnessione);
}

namespace {
QSqlDatabase connessione(const QString& nome) {
    return QSqlDatabase::database(nome, false);
}

QSqlQuery prepara(const QString& nomeConnessione, const QString& sql) {
    QSqlDatabase db = connessione(nomeConnessione);
    if (!db.isOpen())
        throw ErroreArchivio("Connessione all'archivio non aperta");
    return preparaQuery(db, sql);
}
} // namespace

void Archivio::impostaPercorsoFile(const QString& percorso) {
    chiudi();
    m_percorsoFile = percorso;
}

void Archivio::apri() {
    if (aperto())
        return;
    QSqlDatabase db = connessione(m_nomeConnessione);
    apriConnessione(db, m_percorsoFile);
}

void Archivio::chiudi() {
    QSqlDatabase db = connessione(m_nomeConnessione);
    if (!db.isOpen())
        return;
    if (m_transazione) {
        QSqlQuery(QStringLiteral("ROLLBACK"), db);
        m_transazione = false;
    }
    db.close();
}

bool Archivio::aperto() const {
    return connessione(m_nomeConnessione).isOpen();
}

void Archivio::iniziaTransazione() {
    // IMMEDIATE takes the write lock at once, so two workstations cannot both read a balance
    // and then fail to write it.
    QSqlQuery q = prepara(m_nomeConnessione, QStringLiteral("BEGIN IMMEDIATE"));
    esegui(q);
    m_transazione = true;
}

void Archivio::conferma() {
    QSqlQuery q = prepara(m_nomeConnessione, QStringLiteral("COMMIT"));
    esegui(q);
    m_transazione = false;
}

void Archivio::annulla() {
    if (!m_transazione)
        return;
    QSqlQuery q = prepara(m_nomeConnessione, QStringLiteral("ROLLBACK"));
    m_transazione = false;
    esegui(q);
}

namespace {
// The first user row (table order) meeting `condizione`, whose parameters get `valori`.
std::optional<RigaUtente> primoUtente(const QString& nomeConnessione, const QString& condizione,
                                      const QList<std::pair<QString, QVariant>>& valori) {
    QSqlQuery q = prepara(nomeConnessione, QStringLiteral("SELECT ") + campiUtente +
                                               QStringLiteral(" FROM Utenti WHERE ") + condizione +
                                               QStringLiteral(" ORDER BY rowid LIMIT 1"));
    for (const auto& [nome, valore] : valori)
        q.bindValue(nome, valore);
    esegui(q);
    if (!q.next())
        return std::nullopt;
    return leggiUtente(q);
}
} // namespace

std::optional<RigaUtente> Archivio::cercaPerCredenziali(const QString& login,
                                                        const QString& password) {
    return primoUtente(
        m_nomeConnessione,
        QStringLiteral("Login = :login AND Password = :password AND NOT "
                       "COALESCE(UsaSmartCard, 0)"),
        {{QStringLiteral(":login"), login}, {QStringLiteral(":password"), password}});
}

std::optional<RigaUtente> Archivio::cercaPerCarta(qint32 idUtente, const QString& nome,
                                                  const QString& cognome) {
    return primoUtente(m_nomeConnessione,
                       QStringLiteral("IDUtente = :id AND Nome = :nome AND Cognome = :cognome AND "
                                      "COALESCE(UsaSmartCard, 0)"),
                       {{QStringLiteral(":id"), idUtente},
                        {QStringLiteral(":nome"), nome},
                        {QStringLiteral(":cognome"), cognome}});
}

std::optional<RigaUtente> Archivio::cercaPerId(qint32 idUtente) {
    return primoUtente(m_nomeConnessione, QStringLiteral("IDUtente = :id"),
                       {{QStringLiteral(":id"), idUtente}});
}

bool Archivio::UtenteGiaConnesso(qint32 idUtente) {
    QSqlQuery q = prepara(m_nomeConnessione, testoSessioneAperta(idUtente));
    esegui(q);
    return q.next();
}

qint32 Archivio::aggiungiSessione(qint32 idUtente, const QDateTime& inizio, const QString& host) {
    QSqlQuery q = prepara(m_nomeConnessione,
                          QStringLiteral("INSERT INTO Sessioni (IDUtente, Inizio, Host, "
                                         "SessioneAperta) VALUES (:id, :inizio, :host, 1)"));
    q.bindValue(QStringLiteral(":id"), idUtente);
    q.bindValue(QStringLiteral(":inizio"), testoDataOra(inizio));
    q.bindValue(QStringLiteral(":host"), host);
    esegui(q);
    return q.lastInsertId().toInt();
}

bool Archivio::chiudiSessione(qint32 idSessione, qint32 idUtente, const QDateTime& fine,
                              const QString& log, bool soloSeAperta) {
    QString sql = QStringLiteral("UPDATE Sessioni SET Fine = :fine, SessioneAperta = 0, Log = "
                                 ":log WHERE IDSessione = :sessione AND IDUtente = :utente");
    if (soloSeAperta)
        sql += QStringLiteral(" AND COALESCE(SessioneAperta, 0)");
    QSqlQuery q = prepara(m_nomeConnessione, sql);
    q.bindValue(QStringLiteral(":fine"), testoDataOra(fine));
    q.bindValue(QStringLiteral(":log"), log);
    q.bindValue(QStringLiteral(":sessione"), idSessione);
    q.bindValue(QStringLiteral(":utente"), idUtente);
    esegui(q);
    return q.numRowsAffected() > 0;
}

std::optional<RigaSessione> Archivio::sessione(qint32 idSessione) {
    QSqlQuery q = prepara(m_nomeConnessione, QStringLiteral("SELECT ") + campiSessione +
                                                 QStringLiteral(" FROM Sessioni WHERE "
                                                                "IDSessione = :id"));
    q.bindValue(QStringLiteral(":id"), idSessione);
    esegui(q);
    if (!q.next())
        return std::nullopt;
    return leggiSessione(q);
}

QList<RigaSessione> Archivio::sessioniAperte() {
    QSqlQuery q = prepara(m_nomeConnessione,
                          QStringLiteral("SELECT ") + campiSessione +
                              QStringLiteral(" FROM Sessioni WHERE SessioneAperta ORDER BY "
                                             "IDSessione"));
    esegui(q);
    QList<RigaSessione> righe;
    while (q.next())
        righe << leggiSessione(q);
    return righe;
}

bool Archivio::segnaVoceGiornale(const QString& idVoce, const QDateTime& adesso) {
    if (!m_transazione)
        throw ErroreArchivio("Registrazione di una chiusura fuori da una transazione");
    // Created on first use, so that archives made before it need no upgrade.
    QSqlQuery crea = prepara(m_nomeConnessione,
                             QStringLiteral("CREATE TABLE IF NOT EXISTS ChiusureApplicate "
                                            "(IDVoce VARCHAR(64) PRIMARY KEY, Applicata TEXT)"));
    esegui(crea);
    QSqlQuery cerca = prepara(m_nomeConnessione, QStringLiteral("SELECT 1 FROM ChiusureApplicate "
                                                                "WHERE IDVoce = :id"));
    cerca.bindValue(QStringLiteral(":id"), idVoce);
    esegui(cerca);
    if (cerca.next())
        return false;
    cerca.finish();
    QSqlQuery scrivi = prepara(m_nomeConnessione, QStringLiteral("INSERT INTO ChiusureApplicate "
                                                                 "(IDVoce, Applicata) VALUES "
                                                                 "(:id, :quando)"));
    scrivi.bindValue(QStringLiteral(":id"), idVoce);
    scrivi.bindValue(QStringLiteral(":quando"), testoDataOra(adesso));
    esegui(scrivi);
    return true;
}

std::optional<double> Archivio::addebita(qint32 idUtente, double importo, bool azzeraSeNegativo) {
    // Read and write under one write lock, also when the caller has no transaction open.
    const bool propria = !m_transazione;
    if (propria)
        iniziaTransazione();
    try {
        QSqlQuery leggi = prepara(m_nomeConnessione, QStringLiteral("SELECT Saldo FROM Utenti "
                                                                    "WHERE IDUtente = :id "
                                                                    "ORDER BY rowid LIMIT 1"));
        leggi.bindValue(QStringLiteral(":id"), idUtente);
        esegui(leggi);
        if (!leggi.next()) {
            if (propria)
                annulla();
            return std::nullopt;
        }
        double saldo = arrotondaEuro(leggi.value(0).toDouble() - importo);
        if (azzeraSeNegativo && saldo < 0)
            saldo = 0;
        leggi.finish();
        QSqlQuery scrivi = prepara(m_nomeConnessione, QStringLiteral("UPDATE Utenti SET Saldo = "
                                                                     ":saldo WHERE IDUtente = "
                                                                     ":id"));
        scrivi.bindValue(QStringLiteral(":saldo"), saldo);
        scrivi.bindValue(QStringLiteral(":id"), idUtente);
        esegui(scrivi);
        if (propria)
            conferma();
        return saldo;
    } catch (...) {
        if (propria)
            annulla();
        throw;
    }
}

QList<RigaProgramma> Archivio::programmiUtente(qint32 idUtente) {
    QSqlQuery q = prepara(m_nomeConnessione, testoProgrammi);
    q.bindValue(QStringLiteral(":IDUtente"), idUtente);
    esegui(q);
    QList<RigaProgramma> righe;
    while (q.next())
        righe << RigaProgramma{campo(q, "Descrizione").toString(), campo(q, "ExeName").toString(),
                               booleano(campo(q, "AutoRun"))};
    return righe;
}

QList<RigaPreferito> Archivio::preferiti() {
    QSqlQuery q = prepara(m_nomeConnessione, QStringLiteral("SELECT * FROM TabPreferiti"));
    esegui(q);
    QList<RigaPreferito> righe;
    while (q.next())
        righe << RigaPreferito{campo(q, "Sito").toString(), campo(q, "URL").toString()};
    return righe;
}

} // namespace zt
