#pragma once

#include "gestore/archivio/Statistiche.h"

#include <QWidget>
#include <functional>

class QDateEdit;
class QLabel;
class QTabWidget;
class QTableWidget;

namespace zt {
class IMessaggi;
}

namespace zt::gestore {

// "Statistiche": the owner's figures of a chosen period (takings per day and per month,
// occupancy by hour and by day of the week, use per workstation and per customer) as charts and
// tables, exported as a PDF report or CSV.
class SchedaStatistiche : public QWidget {
    Q_OBJECT
public:
    // Asks where to save a file (empty: cancelled).
    using SceltaFile =
        std::function<QString(const QString& titolo, const QString& nome, const QString& filtro)>;

    // `oggi`: the desk's date, which the period starts from (its month); `negozio`: the shop's
    // name of the shared settings, on the report's first line.
    SchedaStatistiche(Statistiche& statistiche, IMessaggi& messaggi, const QDate& oggi,
                      std::function<QString()> negozio, QWidget* parent = nullptr,
                      SceltaFile sceltaFile = {});

    void calcola();
    void esportaPdf();
    void esportaCsv();
    const ReportStatistiche& report() const { return m_report; }

protected:
    // The current month is read when the tab is first shown, not while the window is built.
    void showEvent(QShowEvent* evento) override;

private:
    void mostraGrafici();

    Statistiche& m_statistiche;
    IMessaggi& m_messaggi;
    std::function<QString()> m_negozio;
    SceltaFile m_sceltaFile;
    ReportStatistiche m_report;
    bool m_calcolato = false;
    bool m_mostrata = false;
    QDateEdit *m_da, *m_a;
    QLabel* m_totali;
    QTabWidget* m_grafici;
    QTableWidget *m_mesi, *m_postazioni, *m_clienti;
};

} // namespace zt::gestore
