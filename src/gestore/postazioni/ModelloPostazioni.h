#pragma once

#include <QAbstractTableModel>
#include <QStringList>

namespace zt {

class IClock;
class IRegionalSettings;
class RegistroPostazioni;
class TConfig;
struct Postazione;

// The workstations' table as the operator reads it: one row per workstation, the texts of every
// cell computed here (elapsed time and cost so far from the injected clock and the shared tariff),
// so that the form only shows them.
class ModelloPostazioni final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Colonna { Numero, Computer, Indirizzo, Stato, Cliente, Dalle, Tempo, Costo, NumColonne };

    ModelloPostazioni(const RegistroPostazioni& registro, const TConfig& config,
                      const IClock& clock, const IRegionalSettings& regionali,
                      QObject* parent = nullptr);

    int rowCount(const QModelIndex& genitore = {}) const override;
    int columnCount(const QModelIndex& genitore = {}) const override;
    QVariant data(const QModelIndex& indice, int ruolo = Qt::DisplayRole) const override;
    QVariant headerData(int sezione, Qt::Orientation orientamento,
                        int ruolo = Qt::DisplayRole) const override;

    // The text of one cell (row, column), as shown.
    QString testo(int riga, int colonna) const;
    // The shown texts of one row.
    QStringList rigaTesti(int riga) const;
    // The time-dependent cells changed (called every second by the form).
    void aggiornaTempi();

    static QString testoStato(const Postazione& p);

private:
    const RegistroPostazioni& m_registro;
    const TConfig& m_config;
    const IClock& m_clock;
    const IRegionalSettings& m_regionali;
};

} // namespace zt
