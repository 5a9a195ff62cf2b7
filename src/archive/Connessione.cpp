/*
 * Covers the life of a Qt SQL connection and the statements run on it. nuovaConnessione() adds it
 * under a fresh name, apriConnessione() or apriAlSuoTurno() opens it through Motore::apri(),
 * preparaQuery() and esegui() use it, and rimuoviConnessione() drops it by name. A statement the
 * driver refuses becomes an ErroreArchivio carrying the text of testoErroreSql(), so callers
 * handle one exception type instead of checking return values.
 */
#include "archive/Connessione.h"

#include "archive/Archivio.h"
#include "archive/Motore.h"
#include "archive/TurnoArchivio.h"

#include <QAtomicInt>
#include <QSqlDriver>
#include <QSqlField>
#include <algorithm>

namespace zt {

QString testoErroreSql(const QSqlError& errore) {
    const QString testo = errore.text().trimmed();
    return testo.isEmpty() ? QStringLiteral("errore sconosciuto del database") : testo;
}

// One counter serves every prefix, so the first two calls with "a" and "b" give "a1" and "b2". The
// atomic increment lets several threads ask at once; relaxed order is enough because only the
// number itself matters.
QString nuovoNomeConnessione(const QString& prefisso) {
    static QAtomicInt contatore;
    return prefisso + QString::number(contatore.fetchAndAddRelaxed(1) + 1);
}

QSqlDatabase nuovaConnessione(const IndirizzoArchivio& indirizzo, const QString& prefisso) {
    return QSqlDatabase::addDatabase(Motore(indirizzo.motore).driver(),
                                     nuovoNomeConnessione(prefisso));
}

void rimuoviConnessione(const QString& nome) {
    if (!QSqlDatabase::contains(nome))
        return;
    {
        // The handle must be destroyed before removeDatabase(), which otherwise warns that the
        // connection is still in use; hence the inner block. The false keeps Qt from opening a
        // closed connection just to close it.
        QSqlDatabase db = QSqlDatabase::database(nome, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
}

void apriConnessione(QSqlDatabase& db, const IndirizzoArchivio& indirizzo, bool crea) {
    Motore(indirizzo.motore).apri(db, indirizzo, crea);
}

void apriConnessione(QSqlDatabase& db, const IndirizzoArchivio& indirizzo, bool crea,
                     std::chrono::milliseconds attesa) {
    Motore(indirizzo.motore).apri(db, indirizzo, crea, attesa);
}

void apriConnessione(QSqlDatabase& db, const QString& percorsoFile, bool crea) {
    apriConnessione(db, IndirizzoArchivio::sqlite(percorsoFile), crea);
}

void apriAlSuoTurno(QSqlDatabase& db, const IndirizzoArchivio& indirizzo,
                    std::optional<TurnoArchivio>& turno, std::chrono::milliseconds attesaMassima) {
    turno.reset();
    if (!Motore(indirizzo.motore).turnoSulFile()) {
        apriConnessione(db, indirizzo);
        return;
    }
    using namespace std::chrono;
    // One deadline covers both waits. With 10000 ms in all and 4000 spent in the queue, SQLite
    // gets the remaining 6000; if the queue used everything, the 1 ms minimum below still allows
    // one attempt.
    const auto scadenza = steady_clock::now() + attesaMassima;
    turno.emplace(indirizzo.percorsoFile);
    turno->prendi(scadenza);
    // Whoever is not in the queue (another program, the administrator's tool) may still hold
    // the file: SQLite waits for it with what is left.
    const auto resto =
        std::max(milliseconds(1), duration_cast<milliseconds>(scadenza - steady_clock::now()));
    try {
        apriConnessione(db, indirizzo, false, resto);
    } catch (...) {
        // The caller gets no open connection, so the turn must not stay held and keep the others
        // in the queue waiting.
        turno.reset();
        throw;
    }
}

void esegui(QSqlQuery& query) {
    if (!query.exec())
        throw ErroreArchivio(testoErroreSql(query.lastError()).toStdString());
}

QSqlQuery preparaQuery(QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw ErroreArchivio(testoErroreSql(query.lastError()).toStdString());
    return query;
}

QSqlQuery esegui(QSqlDatabase& db, const QString& sql) {
    // Sent as it is: PostgreSQL cannot prepare BEGIN, COMMIT, SET or SAVEPOINT.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(sql))
        throw ErroreArchivio(testoErroreSql(query.lastError()).toStdString());
    return query;
}

QString testoConValori(const QString& sql, const QList<std::pair<QString, QVariant>>& valori,
                       const QSqlDriver& driver) {
    const auto lettera = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    QString testo;
    testo.reserve(sql.size() + 64);
    QChar virgolette; // the quote the text is inside of, or none
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!virgolette.isNull()) {
            if (c == virgolette)
                virgolette = QChar(); // a doubled quote closes and opens again: same result
            testo += c;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            virgolette = c;
            testo += c;
            continue;
        }
        // A name starts with a letter or underscore. In "x::int" the first colon is followed by a
        // colon and the second preceded by one, so both are copied as text.
        const bool segnaposto = c == u':' && i + 1 < sql.size() && lettera(sql.at(i + 1)) &&
                                !sql.at(i + 1).isDigit() && (i == 0 || sql.at(i - 1) != u':');
        if (!segnaposto) {
            testo += c;
            continue;
        }
        qsizetype fine = i + 1;
        while (fine < sql.size() && lettera(sql.at(fine)))
            ++fine;
        // The name keeps its colon, so the keys in `valori` must be written ":id", not "id".
        const QStringView nome = QStringView(sql).mid(i, fine - i);
        const auto trovato = std::find_if(valori.begin(), valori.end(),
                                          [&](const auto& v) { return v.first == nome; });
        if (trovato == valori.end())
            throw ErroreArchivio("Valore mancante per " + nome.toString().toStdString());
        QSqlField campo(QString(), trovato->second.metaType());
        campo.setValue(trovato->second);
        testo += driver.formatValue(campo);
        // The loop's ++i then lands on the first character after the name. The inserted value is
        // never scanned again, so a ":x" inside it stays plain text.
        i = fine - 1;
    }
    return testo;
}

} // namespace zt
