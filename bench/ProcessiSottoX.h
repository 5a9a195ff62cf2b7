#pragma once

// What the start-up and resource benchmarks share: starting a program under an X server and
// waiting for its window, the bare Qt window they are compared with, and readings of a running
// process from /proc.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

namespace zt::bench {

// The bare Qt widgets window (the program finestra-minima beside the benchmarks) and its title.
inline constexpr char titoloMinimo[] = "Finestra minima";
QString programmaFinestraMinima();

// Starts `programma` and returns the milliseconds until a window titled `atteso` is mapped on
// `display`, or nothing when it was not seen within two minutes.
std::optional<double> tempoAllaFinestra(const QString& display, QProcess& p,
                                        const QString& programma, const QStringList& argomenti,
                                        const QString& atteso);

// Ends the process, by SIGTERM and after a minute by SIGKILL.
void ferma(QProcess& p);

double mediana(std::vector<double> v);
// The value that `quota` (0..1) of the values do not exceed (nearest rank).
double percentile(std::vector<double> v, double quota);

// What a thread used so far.
struct Consumo {
    qint64 cpuNs = 0;    // time on a processor (schedstat)
    qint64 risvegli = 0; // context switches, voluntary and not: each is a wake-up
};

// Readings of a running process; nothing when it is gone.
struct Lettura {
    qint64 rssKiB = 0;              // VmRSS
    std::map<qint64, Consumo> fili; // by thread id
};
std::optional<Lettura> leggiProcesso(qint64 pid);

// What the threads living at `dopo` used since `prima` (a thread started in between counts in
// full; one that ended in between is not seen).
Consumo consumoTra(const Lettura& prima, const Lettura& dopo);

} // namespace zt::bench
