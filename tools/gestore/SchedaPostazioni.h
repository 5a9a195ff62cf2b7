#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace zt {

class AvvisiSessioni;
class AzioniPostazioni;
class ModelloPostazioni;
class RegistroPostazioni;

// "Postazioni": the live table of the workstations, the commands on the chosen ones and the
// line that tells the desk the latest logins and logouts.
class SchedaPostazioni final : public QWidget {
    Q_OBJECT
public:
    SchedaPostazioni(ModelloPostazioni& modello, const RegistroPostazioni& registro,
                     AzioniPostazioni& azioni, AvvisiSessioni& avvisi, QWidget* parent = nullptr);

    QTableView* tabella() const { return m_tabella; }
    QLineEdit* importo() const { return m_importo; }
    // The number of the chosen workstation (the first, when several), 0 when none is chosen.
    int scelta() const;
    // The numbers of every chosen workstation.
    QList<int> scelte() const;
    void chiudiSessione();
    void aggiungiCredito();
    // "Messaggio": asks the text, then sends it to the chosen workstations, or to all of them
    // when none is chosen.
    void inviaMessaggio();
    // "Ricevuta": the receipt of the last ended session, on a desk printer or as a PDF.
    void ricevuta();
    QLabel* avvisi() const { return m_avvisiRiga; }

private:
    ModelloPostazioni& m_modello;
    const RegistroPostazioni& m_registro;
    AzioniPostazioni& m_azioni;
    AvvisiSessioni& m_avvisi;
    QLabel* m_avvisiRiga;
    QTableView* m_tabella;
    QLineEdit* m_importo;
    QTimer* m_orologio;
};

} // namespace zt
