#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace zt {

class AzioniPostazioni;
class ModelloPostazioni;
class RegistroPostazioni;

// "Postazioni": the live table of the workstations and the two commands on the chosen one.
class SchedaPostazioni final : public QWidget {
    Q_OBJECT
public:
    SchedaPostazioni(ModelloPostazioni& modello, const RegistroPostazioni& registro,
                     AzioniPostazioni& azioni, QWidget* parent = nullptr);

    QTableView* tabella() const { return m_tabella; }
    QLineEdit* importo() const { return m_importo; }
    // The number of the chosen workstation, 0 when none is chosen.
    int scelta() const;
    void chiudiSessione();
    void aggiungiCredito();

private:
    ModelloPostazioni& m_modello;
    const RegistroPostazioni& m_registro;
    AzioniPostazioni& m_azioni;
    QTableView* m_tabella;
    QLineEdit* m_importo;
    QTimer* m_orologio;
};

} // namespace zt
