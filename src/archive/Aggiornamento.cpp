#include "archive/Aggiornamento.h"

#include "archive/Archivio.h"
#include "archive/Connessione.h"
#include "archive/Schema.h"

#include <QSqlQuery>
#include <QStringList>

namespace zt {

AggiornamentoArchivio::AggiornamentoArchivio(QString percorsoFile)
    : m_percorsoFile(std::move(percorsoFile)),
      m_nomeConnessione(nuovoNomeConnessione(QStringLiteral("zt_aggiornamento_"))) {
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_nomeConnessione);
}

AggiornamentoArchivio::~AggiornamentoArchivio() {
    chiudi();
    m_db = QSqlDatabase();
    rimuoviConnessione(m_nomeConnessione);
}

void AggiornamentoArchivio::apri() {
    chiudi();
    apriConnessione(m_db, m_percorsoFile);
}

void AggiornamentoArchivio::chiudi() {
    if (m_db.isOpen())
        m_db.close();
}

void AggiornamentoArchivio::esegui(const QString& sql) {
    zt::esegui(m_db, sql);
}

bool AggiornamentoArchivio::tabellaPresente(const QString& tabella) {
    QSqlQuery q = preparaQuery(m_db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = "
                                                    "'table' AND upper(name) = upper(:t)"));
    q.bindValue(QStringLiteral(":t"), tabella);
    zt::esegui(q);
    return q.next();
}

bool AggiornamentoArchivio::FieldExists(const QString& tabella, const QString& campo) {
    if (!tabellaPresente(tabella))
        throw ErroreArchivio(
            QStringLiteral("La tabella %1 non esiste nell'archivio").arg(tabella).toStdString());
    QSqlQuery q = preparaQuery(m_db, QStringLiteral("SELECT name FROM pragma_table_info(:t)"));
    q.bindValue(QStringLiteral(":t"), tabella);
    zt::esegui(q);
    const QByteArray cercato = campo.toLatin1().toUpper(); // ASCII letters only
    while (q.next())
        if (q.value(0).toString().toLatin1().toUpper() == cercato)
            return true;
    return false;
}

void AggiornamentoArchivio::aggiungiCampo(const QString& tabella, const QString& campo,
                                          const QString& tipoCampo) {
    esegui(
        QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN \"%2\" %3").arg(tabella, campo, tipoCampo));
}

void AggiornamentoArchivio::VerificaPresenzaCampi() {
    apri();
    // One transaction for the whole run: other workstations see the archive before or after the
    // upgrade, never half-way; a failing step still keeps the steps before it.
    esegui(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        if (!tabellaPresente(QStringLiteral("Applicazioni")))
            creaApplicazioni();
        if (!tabellaPresente(QStringLiteral("ApplicazioniUtente")))
            creaApplicazioniUtente();
        passiSuiCampi();
        try {
            creaIndiciRicerca(m_db);
        } catch (const ErroreArchivio&) {
            // Indexes only speed lookups up; an archive that refuses one still works.
        }
        esegui(QStringLiteral("COMMIT"));
    } catch (...) {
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
                   .arg(tipo::contatore, tipo::testo(50), tipo::testo(255)));
        esegui(QStringLiteral("INSERT INTO Applicazioni (Descrizione, ExeName) VALUES ('Internet "
                              "Explorer', 'IExplore.exe')"));
    } catch (const ErroreArchivio&) {
    }
}

void AggiornamentoArchivio::creaApplicazioniUtente() {
    // As for Applicazioni; rows added before a failure stay.
    try {
        esegui(QStringLiteral("CREATE TABLE ApplicazioniUtente (IDApplicazioneUtente %1, "
                              "IDUtente %2, IDApplicazione %3)")
                   .arg(tipo::contatore, tipo::intero(QStringLiteral("IDUtente")),
                        tipo::intero(QStringLiteral("IDApplicazione"))));
        QSqlQuery utenti = zt::esegui(m_db, QStringLiteral("SELECT IDUtente FROM Utenti ORDER BY "
                                                           "rowid"));
        QSqlQuery aggiungi = preparaQuery(m_db, QStringLiteral("INSERT INTO ApplicazioniUtente "
                                                               "(IDUtente, IDApplicazione) "
                                                               "VALUES (:id, 1)"));
        while (utenti.next()) {
            aggiungi.bindValue(QStringLiteral(":id"), utenti.value(0));
            zt::esegui(aggiungi);
        }
    } catch (const ErroreArchivio&) {
    }
}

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
        aggiungiCampo(utenti, QStringLiteral("Saldo"), tipo::valuta);
        esegui(QStringLiteral("Update Utenti Set Saldo = 0"));
    }
    if (!FieldExists(utenti, QStringLiteral("AbilitaTastoDestro"))) {
        for (const char* campo : {"AbilitaTastoDestro", "DisabilitaLinkEsterni",
                                  "ModalitaPrepagata", "VisualizzaMenuIE"})
            aggiungiCampo(utenti, QString::fromLatin1(campo), tipo::siNo);
        esegui(QStringLiteral("Update Utenti Set AbilitaTastoDestro = False, "
                              "DisabilitaLinkEsterni=False, ModalitaPrepagata=False, "
                              "VisualizzaMenuIE=False"));
        ricreaExeName();
    }
    if (!FieldExists(QStringLiteral("ApplicazioniUtente"), QStringLiteral("Autorun"))) {
        aggiungiCampo(QStringLiteral("ApplicazioniUtente"), QStringLiteral("Autorun"), tipo::siNo);
        esegui(QStringLiteral("Update ApplicazioniUtente Set Autorun = True Where "
                              "IDApplicazione=1"));
    }
    if (!FieldExists(utenti, QStringLiteral("DriveAbilitati"))) {
        aggiungiCampo(utenti, QStringLiteral("DriveAbilitati"), tipo::lungo);
        esegui(QStringLiteral("Update Utenti Set DriveAbilitati = 1"));
    }
    if (!FieldExists(utenti, QStringLiteral("UsaSmartCard"))) {
        aggiungiCampo(utenti, QStringLiteral("UsaSmartCard"), tipo::siNo);
        esegui(QStringLiteral("Update Utenti Set UsaSmartCard = False"));
    }
}

void AggiornamentoArchivio::ricreaExeName() {
    // The program paths move into a 255-character field, which becomes the table's last one.
    esegui(QStringLiteral("ALTER TABLE Applicazioni RENAME COLUMN ExeName TO ExeName_OLD"));
    aggiungiCampo(QStringLiteral("Applicazioni"), QStringLiteral("ExeName"), tipo::testo(255));
    esegui(QStringLiteral("Update Applicazioni Set ExeName = ExeName_OLD"));
    // Deleting a field deletes the indexes on it; SQLite wants them gone first.
    QSqlQuery indici = zt::esegui(
        m_db, QStringLiteral("SELECT DISTINCT il.name FROM pragma_index_list('Applicazioni') il, "
                             "pragma_index_info(il.name) ii WHERE upper(ii.name) = "
                             "'EXENAME_OLD' AND il.origin = 'c'"));
    QStringList daTogliere;
    while (indici.next())
        daTogliere << indici.value(0).toString();
    for (const QString& indice : daTogliere)
        esegui(QStringLiteral("DROP INDEX \"%1\"")
                   .arg(QString(indice).replace(QLatin1Char('"'), QStringLiteral("\"\""))));
    esegui(QStringLiteral("ALTER TABLE Applicazioni DROP COLUMN ExeName_OLD"));
}

} // namespace zt
