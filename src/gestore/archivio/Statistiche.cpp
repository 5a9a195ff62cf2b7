/*
 * Builds the owner's report for a period and renders it as chart series or CSV. The calculation
 * opens one archive operation, and a small reader binds the same two period limits to each
 * statement, so the sections cover the same days. Results from separate tables are merged in maps
 * keyed by day, month or customer, which lets an entry exist when only one of the tables has rows
 * for it. Charts and CSV work from the finished report alone and do not touch the archive.
 */
#include "gestore/archivio/Statistiche.h"

#include "archive/Archivio.h"
#include "archive/Motore.h"
#include "archive/Valori.h"
#include "gestore/archivio/Csv.h"
#include "gestore/archivio/Operazione.h"

#include <QDateTime>
#include <QMap>
#include <algorithm>

namespace zt::gestore {

// The single definition of takings, used by both the charts and the CSV, so the two cannot
// disagree.
double IncassoPeriodo::totale() const {
    return arrotondaEuro(ricariche + biglietti);
}

namespace {

// The period as the text range the stored date-times compare with: from the first day's
// midnight to the midnight after the last day. Written as text, not through the local clock,
// so a day that starts with a change of summer time still starts at 00:00:00.
QString inizioGiorno(const QDate& giorno) {
    // Year first and zero-padded, so comparing the texts gives the same order as comparing the
    // dates.
    return giorno.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

// Runs the period's statements. It keeps references only, so the operation and the period must
// outlive it. Each statement passed in has to contain both placeholders.
class Lettura {
public:
    Lettura(Operazione& op, const PeriodoStatistiche& periodo) : m_op(op), m_periodo(periodo) {}

    // A statement whose only values are the period's :da and :a.
    QSqlQuery esegui(const QString& sql) {
        QSqlQuery q = m_op.prepara(sql);
        q.bindValue(QStringLiteral(":da"), inizioGiorno(m_periodo.da));
        // The upper limit is the day after the last one and is compared with "<". A period of 30
        // to 31 March thus reads from 30 March 00:00:00 up to, but not including, 1 April
        // 00:00:00, and a session started at 23:59:59 on the 31st is in.
        q.bindValue(QStringLiteral(":a"), inizioGiorno(m_periodo.a.addDays(1)));
        m_op.esegui(q);
        return q;
    }

private:
    Operazione& m_op;
    const PeriodoStatistiche& m_periodo;
};

// Seconds of a closed session with its end after its start; nothing for the others.
QString secondiChiusa(const Motore& m) {
    // A missing SessioneAperta counts as closed. An end before the start gives 0 instead of a
    // negative time that would reduce the sum, and ELSE 0 keeps the sum a number for a group with
    // open sessions only: they are counted but add no time. Both %1 marks are filled by the one
    // arg call.
    return QStringLiteral("CASE WHEN COALESCE(SessioneAperta, 0) = 0 AND Fine IS NOT NULL AND "
                          "%1 > 0 THEN %1 ELSE 0 END")
        .arg(m.secondiTra(QStringLiteral("Inizio"), QStringLiteral("Fine")));
}

QDateTime orologioDaTesto(const QVariant& valore) {
    // Wall-clock time, as the engines subtract them (no summer-time jumps).
    const QDateTime letta = dataOraDaTesto(valore);
    // Labelling the time as UTC keeps its digits and makes later differences plain subtraction:
    // 01:30 to 03:30 is two hours even on the night the clocks go forward. An unreadable or
    // missing value stays invalid for the caller to skip.
    return letta.isValid() ? QDateTime(letta.date(), letta.time(), Qt::UTC) : QDateTime();
}

// Days or months (the first `caratteri` of the stored date-time) of sessions, top-ups and
// tickets in the period.
QList<IncassoPeriodo> incassi(Operazione& op, Lettura& lettura, const Motore& m, int caratteri) {
    // The keys are year-first text, so the map's own order is also the order in time, and the list
    // returned at the end is oldest first without a sort.
    QMap<QString, IncassoPeriodo> voci;
    const auto chiave = [caratteri](const QString& campo) {
        // Cutting the stored text makes the group: with 10 characters "2024-03-05 14:20:00"
        // becomes "2024-03-05", with 7 it becomes "2024-03".
        return QStringLiteral("SUBSTR(%1, 1, %2)").arg(campo).arg(caratteri);
    };
    // Finds the entry of a key or creates it with zeros. A day with top-ups but no sessions
    // therefore still gets a row, and the three queries can fill their own fields independently.
    auto voce = [&voci](const QVariant& v) -> IncassoPeriodo& {
        IncassoPeriodo& i = voci[v.toString()];
        i.chiave = v.toString();
        return i;
    };
    // Grouped by the start alone: a session from 23:00 to 01:00 gives its two hours to the day it
    // began.
    QSqlQuery s = lettura.esegui(
        QStringLiteral("SELECT %1, COUNT(*), SUM(%2) FROM Sessioni WHERE Inizio >= :da AND "
                       "Inizio < :a GROUP BY %1")
            .arg(chiave(QStringLiteral("Inizio")), secondiChiusa(m)));
    while (s.next()) {
        IncassoPeriodo& i = voce(s.value(0));
        i.sessioni = s.value(1).toInt();
        i.secondi = s.value(2).toLongLong();
    }
    // An archive not yet upgraded has neither top-ups nor tickets.
    if (op.tabellaPresente(QStringLiteral("Ricariche"))) {
        QSqlQuery r = lettura.esegui(
            QStringLiteral("SELECT %1, SUM(Importo) FROM Ricariche WHERE Quando >= :da AND "
                           "Quando < :a GROUP BY %1")
                .arg(chiave(QStringLiteral("Quando"))));
        while (r.next())
            voce(r.value(0)).ricariche = arrotondaEuro(r.value(1).toDouble());
    }
    // A ticket has no time of sale; its first login shows it was sold, and it is counted then.
    if (op.tabellaPresente(QStringLiteral("Biglietti"))) {
        // A ticket never used has no PrimoAccesso, and a null fails both comparisons, so it stays
        // out of the sum.
        QSqlQuery b = lettura.esegui(
            QStringLiteral("SELECT %1, SUM(Valore) FROM Biglietti WHERE PrimoAccesso >= :da AND "
                           "PrimoAccesso < :a GROUP BY %1")
                .arg(chiave(QStringLiteral("PrimoAccesso"))));
        while (b.next())
            voce(b.value(0)).biglietti = arrotondaEuro(b.value(1).toDouble());
    }
    // Prints are paid from balances already counted at their top-up: not takings again.
    return voci.values();
}

// Cuts each closed session at the full hours and adds every piece to its own hour and weekday.
// From 10:40 to 12:15 it adds 1200 seconds to hour 10, 3600 to hour 11 and 900 to hour 12. The
// work is done here rather than in SQL because one row can feed many hours.
void occupazione(Lettura& lettura, Occupazione& o) {
    QSqlQuery q =
        lettura.esegui(QStringLiteral("SELECT Inizio, Fine FROM Sessioni WHERE Inizio >= :da AND "
                                      "Inizio < :a AND COALESCE(SessioneAperta, 0) = 0 AND Fine "
                                      "IS NOT NULL"));
    while (q.next()) {
        QDateTime da = orologioDaTesto(q.value(0));
        const QDateTime a = orologioDaTesto(q.value(1));
        if (!da.isValid() || !a.isValid())
            continue;
        // Each pass moves the start to the next full hour or to the end, so the loop finishes. A
        // session whose end is not after its start adds nothing. Only the start is limited by the
        // period, so hours running past the last day are still counted.
        while (da < a) {
            const QDateTime finoOra(da.date(), QTime(da.time().hour(), 0), Qt::UTC);
            const QDateTime fine = std::min(a, finoOra.addSecs(3600));
            const qint64 secondi = da.secsTo(fine);
            o.perOra[static_cast<size_t>(da.time().hour())] += secondi;
            // Qt numbers the days from 1 for Monday to 7 for Sunday, the array from 0. As pieces
            // never cross a full hour, they never cross midnight either, and each belongs to one
            // weekday.
            o.perGiornoSettimana[static_cast<size_t>(da.date().dayOfWeek() - 1)] += secondi;
            da = fine;
        }
    }
}

// Names differing only in case are one workstation, and sessions without a name are gathered under
// the empty one. The GROUP BY must repeat the selected expression, or the same computer could
// appear twice.
QList<UsoPostazione> postazioni(Lettura& lettura, const Motore& m) {
    QSqlQuery q = lettura.esegui(
        QStringLiteral("SELECT UPPER(COALESCE(Host, '')), COUNT(*), SUM(%1) FROM Sessioni WHERE "
                       "Inizio >= :da AND Inizio < :a GROUP BY UPPER(COALESCE(Host, ''))")
            .arg(secondiChiusa(m)));
    QList<UsoPostazione> elenco;
    while (q.next())
        elenco << UsoPostazione{q.value(0).toString(), q.value(1).toInt(), q.value(2).toLongLong()};
    // Equal times fall back to the name, so the order does not depend on how the engine returned
    // the groups.
    std::stable_sort(elenco.begin(), elenco.end(), [](const auto& x, const auto& y) {
        return x.secondi != y.secondi ? x.secondi > y.secondi : x.postazione < y.postazione;
    });
    return elenco;
}

// Merges sessions and top-ups by customer number, then adds the names. A customer removed from
// Utenti keeps the figures and has empty names.
QList<UsoCliente> clienti(Operazione& op, Lettura& lettura, const Motore& m) {
    QMap<qint32, UsoCliente> voci;
    QSqlQuery s = lettura.esegui(
        QStringLiteral("SELECT IDUtente, COUNT(*), SUM(%1) FROM Sessioni WHERE Inizio >= :da AND "
                       "Inizio < :a GROUP BY IDUtente")
            .arg(secondiChiusa(m)));
    while (s.next()) {
        UsoCliente& c = voci[s.value(0).toInt()];
        c.idUtente = s.value(0).toInt();
        c.sessioni = s.value(1).toInt();
        c.secondi = s.value(2).toLongLong();
    }
    // Someone who only topped up has no entry yet and gets one here, with zero sessions.
    if (op.tabellaPresente(QStringLiteral("Ricariche"))) {
        QSqlQuery r = lettura.esegui(
            QStringLiteral("SELECT IDUtente, SUM(Importo) FROM Ricariche WHERE Quando >= :da AND "
                           "Quando < :a GROUP BY IDUtente"));
        while (r.next()) {
            UsoCliente& c = voci[r.value(0).toInt()];
            c.idUtente = r.value(0).toInt();
            c.ricariche = arrotondaEuro(r.value(1).toDouble());
        }
    }
    // The names of the customers who did something in the period.
    QSqlQuery n = lettura.esegui(
        QStringLiteral(
            "SELECT u.IDUtente, u.Login, u.Nome, u.Cognome FROM Utenti u WHERE u.IDUtente IN "
            "(SELECT IDUtente FROM Sessioni WHERE Inizio >= :da AND Inizio < :a)%1")
            .arg(op.tabellaPresente(QStringLiteral("Ricariche"))
                     ? QStringLiteral(" OR u.IDUtente IN (SELECT IDUtente FROM "
                                      "Ricariche WHERE Quando >= :da AND Quando < "
                                      ":a)")
                     : QString()));
    // The Ricariche part joins the query only when that table exists, since naming a missing table
    // would make the whole statement fail.
    while (n.next()) {
        // Looked up with find, because the [] operator would add an empty customer for a number
        // not already collected.
        auto i = voci.find(n.value(0).toInt());
        if (i == voci.end())
            continue;
        i->login = n.value(1).toString();
        i->nome = n.value(2).toString();
        i->cognome = n.value(3).toString();
    }
    QList<UsoCliente> elenco = voci.values();
    // The map gave the customers by number; now the longest time comes first and the number
    // settles ties.
    std::stable_sort(elenco.begin(), elenco.end(), [](const auto& x, const auto& y) {
        return x.secondi != y.secondi ? x.secondi > y.secondi : x.idUtente < y.idUtente;
    });
    return elenco;
}

// Always two decimals, a decimal comma and no thousands separator: 1234.5 becomes "1234,50".
QString euro(double importo) {
    return QString::number(importo, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

Statistiche::Statistiche(Archivio& archivio) : m_archivio(archivio) {}

// Refuses a bad period before the operation begins, then fills the report section by section
// through the same reader.
ReportStatistiche Statistiche::calcola(const PeriodoStatistiche& periodo) {
    if (!periodo.valido())
        throw ErroreDati(QStringLiteral("Il periodo scelto non è valido: la data iniziale deve "
                                        "precedere o essere uguale a quella finale."));
    Operazione op(m_archivio);
    const Motore m = m_archivio.motore();
    Lettura lettura(op, periodo);
    ReportStatistiche r;
    r.periodo = periodo;
    // The same queries run twice, cutting the date at the day and then at the month. The month
    // rows hold only what lies in the period: one starting on 20 March shows March from the 20th
    // on.
    r.perGiorno = incassi(op, lettura, m, 10);
    r.perMese = incassi(op, lettura, m, 7);
    occupazione(lettura, r.occupazione);
    r.postazioni = postazioni(lettura, m);
    r.clienti = clienti(op, lettura, m);
    // The total adds up the days only; adding the months too would count everything twice. Its
    // chiave stays empty, which the CSV relies on to label the row "Totale".
    for (const IncassoPeriodo& g : r.perGiorno) {
        r.totale.sessioni += g.sessioni;
        r.totale.secondi += g.secondi;
        r.totale.ricariche = arrotondaEuro(r.totale.ricariche + g.ricariche);
        r.totale.biglietti = arrotondaEuro(r.totale.biglietti + g.biglietti);
    }
    return r;
}

// Labels and values are appended in pairs, so the two lists of a series have equal length and
// matching positions.
QList<SerieGrafico> Statistiche::grafici(const ReportStatistiche& r) {
    const auto incassi = [](const QString& titolo, const QList<IncassoPeriodo>& voci) {
        SerieGrafico g{titolo, QStringLiteral("€"), {}, {}};
        for (const IncassoPeriodo& i : voci) {
            g.etichette << i.chiave;
            g.valori << i.totale();
        }
        return g;
    };
    QList<SerieGrafico> grafici{incassi(QStringLiteral("Incasso per giorno"), r.perGiorno),
                                incassi(QStringLiteral("Incasso per mese"), r.perMese)};
    SerieGrafico ora{
        QStringLiteral("Ore di connessione per ora del giorno"), QStringLiteral("ore"), {}, {}};
    // Every hour gets a bar, zero included, so the axis is complete; the takings charts have bars
    // only for days and months with something.
    for (int h = 0; h < 24; ++h) {
        ora.etichette << QString::number(h);
        ora.valori << Statistiche::ore(r.occupazione.perOra[static_cast<size_t>(h)]);
    }
    SerieGrafico settimana{QStringLiteral("Ore di connessione per giorno della settimana"),
                           QStringLiteral("ore"),
                           {},
                           {}};
    for (int g = 0; g < 7; ++g) {
        settimana.etichette << nomeGiorno(g);
        settimana.valori << Statistiche::ore(
            r.occupazione.perGiornoSettimana[static_cast<size_t>(g)]);
    }
    SerieGrafico postazioni{
        QStringLiteral("Ore di connessione per postazione"), QStringLiteral("ore"), {}, {}};
    for (const UsoPostazione& p : r.postazioni) {
        postazioni.etichette << p.postazione;
        postazioni.valori << Statistiche::ore(p.secondi);
    }
    // The order of the appends is the order in which the charts are shown.
    return grafici << ora << settimana << postazioni;
}

// Index 0 is Monday, as in perGiornoSettimana. An index outside 0 to 6 gives an empty string
// instead of reading past the table.
QString Statistiche::nomeGiorno(int indice) {
    static const char* const nomi[] = {"Lunedì",  "Martedì", "Mercoledì", "Giovedì",
                                       "Venerdì", "Sabato",  "Domenica"};
    return indice >= 0 && indice < 7 ? QString::fromUtf8(nomi[indice]) : QString();
}

// Sections of different widths follow one another, separated by an empty line, so each has its own
// header.
QString Statistiche::csv(const ReportStatistiche& r) {
    // Hours with two decimals and a comma, like the euro amounts: 5400 seconds become "1,50".
    const auto ore = [](qint64 secondi) {
        return QString::number(static_cast<double>(secondi) / 3600.0, 'f', 2)
            .replace(QLatin1Char('.'), QLatin1Char(','));
    };
    QString testo = rigaCsv({QStringLiteral("Periodo"), r.periodo.da.toString(Qt::ISODate),
                             r.periodo.a.toString(Qt::ISODate)});
    // Writes the day and the month table alike; the title serves as the header of the first
    // column.
    const auto incassi = [&](const QString& titolo, const QList<IncassoPeriodo>& voci) {
        testo += QStringLiteral("\r\n");
        testo += rigaCsv({titolo, QStringLiteral("Sessioni"), QStringLiteral("Ore"),
                          QStringLiteral("Ricariche"), QStringLiteral("Biglietti"),
                          QStringLiteral("Incasso")});
        for (const IncassoPeriodo& i : voci)
            testo += rigaCsv({i.chiave.isEmpty() ? QStringLiteral("Totale") : i.chiave,
                              QString::number(i.sessioni), ore(i.secondi), euro(i.ricariche),
                              euro(i.biglietti), euro(i.totale())});
    };
    incassi(QStringLiteral("Giorno"), r.perGiorno);
    // The total closes the month table only. It is added to a temporary list, so the report itself
    // is not changed.
    incassi(QStringLiteral("Mese"), r.perMese + QList<IncassoPeriodo>{r.totale});
    testo += QStringLiteral("\r\n") + rigaCsv({QStringLiteral("Ora"), QStringLiteral("Ore")});
    // The hour is padded to two digits, as in "09:00".
    for (int h = 0; h < 24; ++h)
        testo += rigaCsv({QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0')),
                          ore(r.occupazione.perOra[static_cast<size_t>(h)])});
    testo += QStringLiteral("\r\n") + rigaCsv({QStringLiteral("Giorno"), QStringLiteral("Ore")});
    for (int g = 0; g < 7; ++g)
        testo +=
            rigaCsv({nomeGiorno(g), ore(r.occupazione.perGiornoSettimana[static_cast<size_t>(g)])});
    testo += QStringLiteral("\r\n") + rigaCsv({QStringLiteral("Postazione"),
                                               QStringLiteral("Sessioni"), QStringLiteral("Ore")});
    for (const UsoPostazione& p : r.postazioni)
        testo += rigaCsv({p.postazione, QString::number(p.sessioni), ore(p.secondi)});
    testo += QStringLiteral("\r\n") +
             rigaCsv({QStringLiteral("IDUtente"), QStringLiteral("Login"), QStringLiteral("Nome"),
                      QStringLiteral("Cognome"), QStringLiteral("Sessioni"), QStringLiteral("Ore"),
                      QStringLiteral("Ricariche")});
    // The customer number comes first, so a row whose names are empty can still be told apart.
    for (const UsoCliente& c : r.clienti)
        testo += rigaCsv({QString::number(c.idUtente), c.login, c.nome, c.cognome,
                          QString::number(c.sessioni), ore(c.secondi), euro(c.ricariche)});
    return testo;
}

} // namespace zt::gestore
