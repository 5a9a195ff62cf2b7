#include "archive/Schema.h"

#include "archive/Archivio.h"
#include "archive/Connessione.h"
#include "archive/Valori.h"

#include <QFile>
#include <QSqlQuery>
#include <QStringList>

namespace zt {

QString tipo::testo(int caratteri) {
    return QStringLiteral("VARCHAR(%1)").arg(caratteri);
}

QString tipo::intero(const QString& campo) {
    return QStringLiteral("INTEGER CHECK (\"%1\" BETWEEN -32768 AND 32767)").arg(campo);
}

namespace {

// Field order is the order an upgraded archive ends up with.
QStringList tabelle() {
    using namespace tipo;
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

bool haCampo(QSqlDatabase& db, const QString& tabella, const QString& campo) {
    QSqlQuery q = preparaQuery(
        db, QStringLiteral("SELECT 1 FROM pragma_table_info(:t) WHERE upper(name) = upper(:c)"));
    q.bindValue(QStringLiteral(":t"), tabella);
    q.bindValue(QStringLiteral(":c"), campo);
    esegui(q);
    return q.next();
}

bool eChiavePrimariaIntera(QSqlDatabase& db, const QString& tabella, const QString& campo) {
    QSqlQuery q = preparaQuery(db, QStringLiteral("SELECT pk, upper(type) FROM "
                                                  "pragma_table_info(:t) WHERE upper(name) = "
                                                  "upper(:c)"));
    q.bindValue(QStringLiteral(":t"), tabella);
    q.bindValue(QStringLiteral(":c"), campo);
    esegui(q);
    return q.next() && q.value(0).toInt() == 1 && q.value(1).toString() == QLatin1String("INTEGER");
}

} // namespace

void creaIndiciRicerca(QSqlDatabase& db) {
    struct Indice {
        const char* nome;
        const char* tabella;
        QStringList campi;
        const char* condizione;
    };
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
    };
    for (const Indice& i : indici) {
        const QString tabella = QString::fromLatin1(i.tabella);
        bool completo = true;
        for (const QString& c : i.campi)
            completo = completo && haCampo(db, tabella, c);
        if (i.condizione)
            completo = completo && haCampo(db, tabella, QString::fromLatin1(i.condizione));
        // The row id already serves an INTEGER PRIMARY KEY.
        if (!completo || (!i.condizione && i.campi.size() == 1 &&
                          eChiavePrimariaIntera(db, tabella, i.campi[0])))
            continue;
        QString sql =
            QStringLiteral("CREATE INDEX IF NOT EXISTS \"%1\" ON \"%2\" (\"%3\")")
                .arg(QString::fromLatin1(i.nome), tabella, i.campi.join(QStringLiteral("\", \"")));
        if (i.condizione)
            sql += QStringLiteral(" WHERE \"%1\"").arg(QString::fromLatin1(i.condizione));
        esegui(db, sql);
    }
}

void creaArchivioNuovo(const QString& percorsoFile) {
    {
        // Creating the empty file first makes the refusal atomic: an existing file is never
        // opened, let alone changed.
        QFile file(percorsoFile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw ErroreArchivio((file.exists() ? QStringLiteral("Il file esiste già: ")
                                                : QStringLiteral("Impossibile creare il file: "))
                                     .toStdString() +
                                 percorsoFile.toStdString());
    }
    const QString nome = nuovoNomeConnessione(QStringLiteral("zt_crea_"));
    try {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
            apriConnessione(db, percorsoFile, true);
            esegui(db, QStringLiteral("BEGIN IMMEDIATE"));
            for (const QString& sql : tabelle())
                esegui(db, sql);
            // The browser's row: described for what it is here; "IExplore.exe" stays its key,
            // which peers and the client read as the browser.
            esegui(db, QStringLiteral("INSERT INTO Applicazioni (Descrizione, ExeName) VALUES "
                                      "('Chromium', 'IExplore.exe')"));
            creaIndiciRicerca(db);
            esegui(db, QStringLiteral("COMMIT"));
            db.close();
        }
        rimuoviConnessione(nome);
    } catch (...) {
        rimuoviConnessione(nome);
        QFile::remove(percorsoFile);
        throw;
    }
}

qint32 inserisciUtente(QSqlDatabase& db, const RigaUtente& u) {
    QSqlQuery q = preparaQuery(
        db, QStringLiteral("INSERT INTO Utenti (IDUtente, Login, Password, Nome, Cognome, "
                           "VisualizzaBarraIndirizzi, Saldo, AbilitaTastoDestro, "
                           "DisabilitaLinkEsterni, ModalitaPrepagata, VisualizzaMenuIE, "
                           "DriveAbilitati, UsaSmartCard) VALUES (:id, :login, :password, :nome, "
                           ":cognome, :barra, :saldo, :destro, :link, :prepagata, :menu, :drive, "
                           ":carta)"));
    q.bindValue(QStringLiteral(":id"),
                u.IDUtente > 0 ? QVariant(u.IDUtente) : QVariant(QMetaType(QMetaType::Int)));
    q.bindValue(QStringLiteral(":login"), u.Login);
    q.bindValue(QStringLiteral(":password"), u.Password);
    q.bindValue(QStringLiteral(":nome"), u.Nome);
    q.bindValue(QStringLiteral(":cognome"), u.Cognome);
    q.bindValue(QStringLiteral(":barra"), int(u.VisualizzaBarraIndirizzi));
    q.bindValue(QStringLiteral(":saldo"), arrotondaEuro(u.Saldo));
    q.bindValue(QStringLiteral(":destro"), int(u.AbilitaTastoDestro));
    q.bindValue(QStringLiteral(":link"), int(u.DisabilitaLinkEsterni));
    q.bindValue(QStringLiteral(":prepagata"), int(u.ModalitaPrepagata));
    q.bindValue(QStringLiteral(":menu"), int(u.VisualizzaMenuIE));
    q.bindValue(QStringLiteral(":drive"), u.DriveAbilitati);
    q.bindValue(QStringLiteral(":carta"), int(u.UsaSmartCard));
    esegui(q);
    return q.lastInsertId().toInt();
}

void inserisciUtente(const QString& percorsoFile, const RigaUtente& u) {
    const QString nome = nuovoNomeConnessione(QStringLiteral("zt_utente_"));
    try {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
            apriConnessione(db, percorsoFile);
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
