#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

namespace zt {
class Archivio;
} // namespace zt

namespace zt::gestore {

// The days a report covers, both included.
struct PeriodoStatistiche {
    QDate da;
    QDate a;
    bool valido() const { return da.isValid() && a.isValid() && da <= a; }
};

// What the shop took and how its workstations were used in one day or one month. A session
// belongs to the day it started; the time counts closed sessions only.
struct IncassoPeriodo {
    QString chiave; // "YYYY-MM-DD" for a day, "YYYY-MM" for a month
    int sessioni = 0;
    qint64 secondi = 0;
    double ricariche = 0.0; // euro added at the desk (`Ricariche`)
    double biglietti = 0.0; // value of the tickets first used that day (`Biglietti`)
    // Money the desk takes in; a new source of takings adds its own field here and in totale().
    double totale() const;
};

// The time the workstations were in use, spread over the hours it covered: each closed session
// adds its seconds to the hour of the day and the day of the week they fell in.
struct Occupazione {
    std::array<qint64, 24> perOra{};
    std::array<qint64, 7> perGiornoSettimana{}; // Monday first
};

struct UsoPostazione {
    QString postazione; // computer name in upper case
    int sessioni = 0;
    qint64 secondi = 0;
};

struct UsoCliente {
    qint32 idUtente = 0;
    QString login; // empty when the customer is gone
    QString nome;
    QString cognome;
    int sessioni = 0;
    qint64 secondi = 0;
    double ricariche = 0.0;
};

// Everything of one period, read in one operation on the archive.
struct ReportStatistiche {
    PeriodoStatistiche periodo;
    QList<IncassoPeriodo> perGiorno; // oldest first, only days with something
    QList<IncassoPeriodo> perMese;
    Occupazione occupazione;
    QList<UsoPostazione> postazioni; // most time first
    QList<UsoCliente> clienti;       // most time first
    IncassoPeriodo totale;           // chiave empty
};

// One chart of the report: a bar per label. The tab draws it with Qt Charts, the PDF by hand.
struct SerieGrafico {
    QString titolo;
    QString unita; // "€" or "ore"
    QStringList etichette;
    QList<double> valori;
};

// The owner's figures, summed by the archive's engine (bound values only) on both engines.
class Statistiche {
public:
    explicit Statistiche(Archivio& archivio);

    // Throws ErroreDati for a period that is not one, ErroreArchivio when the archive fails.
    ReportStatistiche calcola(const PeriodoStatistiche& periodo);

    // The charts of a report, in the order the tab and the PDF show them: takings per day and
    // per month, hours of connection per hour of the day, per day of the week, per workstation.
    static QList<SerieGrafico> grafici(const ReportStatistiche& report);
    // Seconds as hours with two decimals, for charts.
    static double ore(qint64 secondi) { return static_cast<double>(secondi) / 3600.0; }

    // The days of the week as the report names them, Monday first.
    static QString nomeGiorno(int indice);
    // The report as CSV (Csv.h): one section per table, each with its header line.
    static QString csv(const ReportStatistiche& report);

private:
    Archivio& m_archivio;
};

} // namespace zt::gestore
