#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace zt {
class Archivio;
class IClock;
} // namespace zt

namespace zt::gestore {

// Which sessions the history shows; an empty part takes every value.
struct FiltroSessioni {
    QDate giorno;                   // the day the session started
    std::optional<qint32> idUtente; // the customer
    QString postazione;             // the workstation's computer name, ignoring case
};

// A row of `Sessioni` with its customer's names (empty when the customer is gone).
struct VoceSessione {
    qint32 IDSessione = 0;
    qint32 IDUtente = 0;
    QString Login;
    QString Nome;
    QString Cognome;
    QDateTime Inizio;
    QDateTime Fine; // invalid while open
    QString Host;
    bool SessioneAperta = false;
};

// One day of the history: sessions started, those still open, time of the closed ones, the euro
// of the top-ups made that day and of the prints charged that day.
struct TotaleGiorno {
    QDate giorno;
    int sessioni = 0;
    int aperte = 0;
    qint64 secondi = 0;
    double ricariche = 0.0;
    double stampe = 0.0;
};

// A line of a session's page log: "date*time*URL".
struct PaginaVisitata {
    QString data;
    QString ora;
    QString url;
};

// The session history of the desk: read with filters, totals per day, CSV export and the
// closing of a row a workstation left open.
class StoricoSessioni {
public:
    static constexpr int righeMassime = 10000; // newest first; filter by day for older ones

    // `postazione`: the desk's computer name, for the operations' trail.
    StoricoSessioni(Archivio& archivio, const IClock& clock, QString postazione = {});
    void impostaOperatore(QString operatore) { m_operatore = std::move(operatore); }

    // Newest first.
    QList<VoceSessione> cerca(const FiltroSessioni& filtro);
    // Per day, newest first, of the rows given.
    static QList<TotaleGiorno> totali(const QList<VoceSessione>& righe);
    // The same, with the top-ups of `Ricariche` that meet the filter's day and customer (they
    // are made at the desk, so the workstation filter does not apply to them) and the prints of
    // `Stampe` that meet the whole filter.
    QList<TotaleGiorno> totali(const FiltroSessioni& filtro, const QList<VoceSessione>& righe);
    // The rows as CSV, one header line first (Csv.h).
    static QString csv(const QList<VoceSessione>& righe);
    // The pages visited in a session, in order (its log, written when the session ends; empty
    // once the retention has removed it). Throws ErroreDati when the row is missing.
    QList<PaginaVisitata> pagine(qint32 idSessione);
    // The log's lines; a line without the two "*" is kept whole as the address.
    static QList<PaginaVisitata> leggiLog(const QString& log);
    // Durations as "h:mm:ss" (hours not wrapped at 24).
    static QString durata(qint64 secondi);

    // Closes a row left open exactly as `zentorival-archivio chiudi-sessione`: end now, log
    // kept, and a row in the operations' trail. Returns its IDUtente; throws ErroreArchivio when
    // the row is missing or closed.
    qint32 chiudi(qint32 idSessione);

private:
    Archivio& m_archivio;
    const IClock& m_clock;
    QString m_postazione;
    QString m_operatore;
};

} // namespace zt::gestore
