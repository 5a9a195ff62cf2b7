/*
 * Serves the desk's session history: filtered search, totals per day, page logs, CSV and the
 * closing of a session left open. Search results are plain rows that the caller passes back for
 * totals or export, so these describe exactly the rows shown. The fuller totals read the archive
 * again to add top-ups and prints, and need the same filter that produced the rows. Closing a
 * session also writes to the operations' trail.
 */
#include "gestore/archivio/StoricoSessioni.h"

#include "archive/Archivio.h"
#include "archive/ChiusuraSessione.h"
#include "archive/Registro.h"
#include "archive/Valori.h"
#include "gestore/archivio/Csv.h"
#include "gestore/archivio/Operazione.h"
#include "platform/clock/IClock.h"

#include <QMap>
#include <QRegularExpression>

namespace zt::gestore {

namespace {
// For the exported text only; values compared in the archive go through testoDataOra.
const QString formatoDataOra = QStringLiteral("dd/MM/yyyy HH:mm:ss");
}

// The archive and the clock are kept by reference and must outlive this object.
StoricoSessioni::StoricoSessioni(Archivio& archivio, const IClock& clock, QString postazione)
    : m_archivio(archivio), m_clock(clock), m_postazione(std::move(postazione)) {}

QList<VoceSessione> StoricoSessioni::cerca(const FiltroSessioni& filtro) {
    Operazione op(m_archivio);
    // Only fixed conditions are added; every value is bound.
    QString condizioni = QStringLiteral("1 = 1");
    // Each condition added here has its value bound further down under the same test. The two must
    // change together, or a placeholder is left without a value or a value without a placeholder.
    if (filtro.giorno.isValid())
        condizioni += QStringLiteral(" AND s.Inizio >= :da AND s.Inizio < :a");
    // Tests whether a customer was chosen, not the number, so 0 is a filter too.
    if (filtro.idUtente)
        condizioni += QStringLiteral(" AND s.IDUtente = :utente");
    if (!filtro.postazione.trimmed().isEmpty())
        condizioni += QStringLiteral(" AND UPPER(s.Host) = :host");
    // The LEFT JOIN keeps the sessions of customers no longer in Utenti, with empty names. The
    // limit applies after the descending order, so the oldest rows are the ones cut off, and
    // totals made from the result leave them out.
    QSqlQuery q = op.prepara(
        QStringLiteral("SELECT s.IDSessione, s.IDUtente, u.Login, u.Nome, u.Cognome, s.Inizio, "
                       "s.Fine, s.Host, s.SessioneAperta FROM Sessioni s LEFT JOIN Utenti u ON "
                       "u.IDUtente = s.IDUtente WHERE %1 ORDER BY s.IDSessione DESC LIMIT %2")
            .arg(condizioni)
            .arg(righeMassime));
    if (filtro.giorno.isValid()) {
        // Date-times are "YYYY-MM-DD HH:MM:SS" text on both engines: the day is a text range.
        q.bindValue(QStringLiteral(":da"), testoDataOra(filtro.giorno.startOfDay()));
        // The next day's start is excluded by "<", so the chosen day is covered to its last
        // second.
        q.bindValue(QStringLiteral(":a"), testoDataOra(filtro.giorno.addDays(1).startOfDay()));
    }
    if (filtro.idUtente)
        q.bindValue(QStringLiteral(":utente"), *filtro.idUtente);
    if (!filtro.postazione.trimmed().isEmpty())
        q.bindValue(QStringLiteral(":host"), filtro.postazione.trimmed().toUpper());
    op.esegui(q);
    QList<VoceSessione> righe;
    // Filled by position: the selected columns must stay in the order of the fields of
    // VoceSessione.
    while (q.next())
        righe << VoceSessione{
            q.value(0).toInt(),         q.value(1).toInt(),    q.value(2).toString(),
            q.value(3).toString(),      q.value(4).toString(), dataOraDaTesto(q.value(5)),
            dataOraDaTesto(q.value(6)), q.value(7).toString(), booleano(q.value(8))};
    return righe;
}

// A session counts wholly on the day it started, even when it ends after midnight.
QList<TotaleGiorno> StoricoSessioni::totali(const QList<VoceSessione>& righe) {
    QMap<QDate, TotaleGiorno> giorni;
    for (const VoceSessione& s : righe) {
        TotaleGiorno& t = giorni[s.Inizio.date()];
        t.giorno = s.Inizio.date();
        ++t.sessioni;
        // A row without a valid end counts as open even if it is marked closed, as it has no
        // duration. For the others, an end before the start adds 0 and not a negative time.
        if (s.SessioneAperta || !s.Fine.isValid())
            ++t.aperte;
        else
            t.secondi += std::max<qint64>(0, s.Inizio.secsTo(s.Fine));
    }
    QList<TotaleGiorno> elenco = giorni.values();
    std::reverse(elenco.begin(), elenco.end());
    return elenco;
}

namespace {

// The euro of `tabella` (Ricariche, Stampe: Quando, Importo, IDUtente, and Postazione when
// `perPostazione`) per day, for the filter; nothing when an archive not yet upgraded lacks it.
QMap<QDate, double> importiPerGiorno(Operazione& op, const QString& tabella,
                                     const FiltroSessioni& filtro, bool perPostazione) {
    QMap<QDate, double> giorni;
    if (!op.tabellaPresente(tabella))
        return giorni;
    QString condizioni = QStringLiteral("1 = 1");
    if (filtro.giorno.isValid())
        condizioni += QStringLiteral(" AND Quando >= :da AND Quando < :a");
    if (filtro.idUtente)
        condizioni += QStringLiteral(" AND IDUtente = :utente");
    // Postazione is requested only for a table said to have it. The table name goes into the text,
    // as names cannot be bound, and the callers pass fixed ones.
    QSqlQuery q = op.prepara(
        QStringLiteral("SELECT Quando, Importo%1 FROM %2 WHERE %3")
            .arg(perPostazione ? QStringLiteral(", Postazione") : QString(), tabella, condizioni));
    if (filtro.giorno.isValid()) {
        q.bindValue(QStringLiteral(":da"), testoDataOra(filtro.giorno.startOfDay()));
        q.bindValue(QStringLiteral(":a"), testoDataOra(filtro.giorno.addDays(1).startOfDay()));
    }
    if (filtro.idUtente)
        q.bindValue(QStringLiteral(":utente"), *filtro.idUtente);
    op.esegui(q);
    // Left empty when the table has no workstation column, so the loop never reads a third value
    // that was not selected.
    const QString postazione = perPostazione ? filtro.postazione.trimmed() : QString();
    while (q.next()) {
        if (!postazione.isEmpty() &&
            q.value(2).toString().compare(postazione, Qt::CaseInsensitive) != 0)
            continue;
        // A new day starts at 0.0, and days whose rows were all filtered out get no entry.
        double& g = giorni[dataOraDaTesto(q.value(0)).date()];
        g = arrotondaEuro(g + q.value(1).toDouble());
    }
    return giorni;
}

} // namespace

// Starts from the totals of the rows and lays the euro over them by date. A day with top-ups or
// prints but no session gets its own entry, with zero sessions.
QList<TotaleGiorno> StoricoSessioni::totali(const FiltroSessioni& filtro,
                                            const QList<VoceSessione>& righe) {
    QMap<QDate, TotaleGiorno> giorni;
    for (const TotaleGiorno& t : totali(righe))
        giorni[t.giorno] = t;
    Operazione op(m_archivio);
    // Top-ups are made at the desk: the workstation filter does not apply to them.
    const auto ricariche = importiPerGiorno(op, QStringLiteral("Ricariche"), filtro, false);
    for (auto i = ricariche.cbegin(); i != ricariche.cend(); ++i) {
        // The entry may have just been created, so its date is set as well; otherwise it would be
        // listed with an invalid one.
        giorni[i.key()].giorno = i.key();
        giorni[i.key()].ricariche = i.value();
    }
    const auto stampe = importiPerGiorno(op, QStringLiteral("Stampe"), filtro, true);
    for (auto i = stampe.cbegin(); i != stampe.cend(); ++i) {
        giorni[i.key()].giorno = i.key();
        giorni[i.key()].stampe = i.value();
    }
    QList<TotaleGiorno> elenco = giorni.values();
    std::reverse(elenco.begin(), elenco.end());
    return elenco;
}

// Splits at the first two "*" only, so a later one stays in the address: "a*b*c*d" gives "a", "b"
// and "c*d". Blank lines are dropped.
QList<PaginaVisitata> StoricoSessioni::leggiLog(const QString& log) {
    QList<PaginaVisitata> pagine;
    for (const QString& riga : log.split(QRegularExpression(QStringLiteral("\\r?\\n")))) {
        if (riga.trimmed().isEmpty())
            continue;
        const qsizetype primo = riga.indexOf(QLatin1Char('*'));
        // Stays -1 when there is no first "*", so lines with none or just one take the same
        // branch.
        const qsizetype secondo = primo < 0 ? -1 : riga.indexOf(QLatin1Char('*'), primo + 1);
        if (secondo < 0)
            pagine << PaginaVisitata{{}, {}, riga};
        else
            pagine << PaginaVisitata{riga.left(primo), riga.mid(primo + 1, secondo - primo - 1),
                                     riga.mid(secondo + 1)};
    }
    return pagine;
}

QList<PaginaVisitata> StoricoSessioni::pagine(qint32 idSessione) {
    Operazione op(m_archivio);
    QSqlQuery q = op.prepara(QStringLiteral("SELECT Log FROM Sessioni WHERE IDSessione = :id"));
    q.bindValue(QStringLiteral(":id"), idSessione);
    op.esegui(q);
    // Tells a session that does not exist, which is an error, from one with an empty log, which
    // gives an empty list.
    if (!q.next())
        throw ErroreDati(
            QStringLiteral("La sessione %1 non esiste più nell'archivio.").arg(idSessione));
    return leggiLog(q.value(0).toString());
}

// Expects zero or more seconds. 90061 becomes "25:01:01": hours grow freely, minutes and seconds
// have two digits.
QString StoricoSessioni::durata(qint64 secondi) {
    return QStringLiteral("%1:%2:%3")
        .arg(secondi / 3600)
        .arg((secondi / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(secondi % 60, 2, 10, QLatin1Char('0'));
}

QString StoricoSessioni::csv(const QList<VoceSessione>& righe) {
    QString testo =
        rigaCsv({QStringLiteral("IDSessione"), QStringLiteral("IDUtente"), QStringLiteral("Login"),
                 QStringLiteral("Nome"), QStringLiteral("Cognome"), QStringLiteral("Postazione"),
                 QStringLiteral("Inizio"), QStringLiteral("Fine"), QStringLiteral("Durata"),
                 QStringLiteral("Aperta")});
    for (const VoceSessione& s : righe) {
        // The duration is written only for a closed session with a valid end and is left blank
        // otherwise, so an open one is not mistaken for one of zero length.
        const bool chiusa = !s.SessioneAperta && s.Fine.isValid();
        testo += rigaCsv({QString::number(s.IDSessione), QString::number(s.IDUtente), s.Login,
                          s.Nome, s.Cognome, s.Host, s.Inizio.toString(formatoDataOra),
                          s.Fine.isValid() ? s.Fine.toString(formatoDataOra) : QString(),
                          chiusa ? durata(std::max<qint64>(0, s.Inizio.secsTo(s.Fine))) : QString(),
                          s.SessioneAperta ? QStringLiteral("sì") : QStringLiteral("no")});
    }
    return testo;
}

qint32 StoricoSessioni::chiudi(qint32 idSessione) {
    Operazione op(m_archivio);
    // Read once, so the session's end and the trail's row carry the same time. If the closing
    // throws, the function leaves before the trail is written.
    const QDateTime adesso = m_clock.adesso();
    const qint32 idUtente = chiudiSessioneRimastaAperta(m_archivio, idSessione, adesso);
    // After the closing's own transaction: a row only for a session really closed.
    scriviRegistro(op.db(),
                   {0, adesso, QStringLiteral("zentorival-gestore"), m_postazione, m_operatore,
                    azione::sessioneChiusa,
                    QStringLiteral("Sessione %1 del cliente %2").arg(idSessione).arg(idUtente)});
    return idUtente;
}

} // namespace zt::gestore
