/*
 * Ties the archive's opening and closing to the lifetime of one object and runs statements on the
 * archive's named connection, closing that connection when one fails.
 */
#include "gestore/archivio/Operazione.h"

#include "archive/Archivio.h"
#include "archive/Connessione.h"

namespace zt::gestore {

Operazione::Operazione(Archivio& archivio) : m_archivio(archivio) {
    m_archivio.apri();
    // The false keeps Qt from opening the connection itself: that is left to apri(), which must
    // come first.
    m_db = QSqlDatabase::database(m_archivio.nomeConnessione(), false);
}

Operazione::~Operazione() {
    m_archivio.chiudi();
}

QSqlQuery Operazione::prepara(const QString& sql) {
    try {
        return preparaQuery(m_db, sql);
    } catch (const ErroreArchivio&) {
        m_db.close();
        throw;
    }
}

void Operazione::esegui(QSqlQuery& query) {
    try {
        zt::esegui(query);
    } catch (const ErroreArchivio&) {
        // The query is released before its connection is closed, and the exception then goes on to
        // the caller.
        query.finish();
        m_db.close();
        throw;
    }
}

bool Operazione::tabellaPresente(const QString& tabella) {
    return m_archivio.motore().tabellaPresente(m_db, tabella);
}

QString controllaLunghezza(const QString& testo, int massimo, const QString& nome) {
    if (testo.size() > massimo)
        throw ErroreDati(
            QStringLiteral("Il campo %1 supera i %2 caratteri.").arg(nome).arg(massimo));
    return testo;
}

} // namespace zt::gestore
