#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace zt {

class ModificaImpostazioni;

// "Impostazioni": the shared settings of every workstation, edited and saved on the operator's
// request. Passwords are typed masked and never shown.
class SchedaImpostazioni final : public QWidget {
    Q_OBJECT
public:
    explicit SchedaImpostazioni(ModificaImpostazioni& modifica, QWidget* parent = nullptr);

    // Shows the values of the file again (discarding what was typed).
    void ricarica();
    // Saves what the form holds; true when saved.
    bool salva();

    QLineEdit* campo(const char* nome) const;
    QCheckBox* casella(const char* nome) const;

private:
    QLineEdit* nuovoCampo(const char* nome);

    ModificaImpostazioni& m_modifica;
    QCheckBox* m_disconnessione;
    QCheckBox* m_gratis;
    QLabel* m_esito;
};

} // namespace zt
