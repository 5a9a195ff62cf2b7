#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableWidget;

namespace zt {
class IMessaggi;
}

namespace zt::gestore {

class Clienti;

// "Clienti": search, create and edit customers (names, login, password, card use, prepaid,
// rights), top up a balance and see the top-ups. The stored password is never shown: the field
// stays empty and only a new password typed into it is written.
class SchedaClienti : public QWidget {
    Q_OBJECT
public:
    SchedaClienti(Clienti& clienti, IMessaggi& messaggi, QWidget* parent = nullptr);

    void cerca();
    void nuovo();
    void salva();
    void ricarica();
    // Right to erasure, after a confirmation.
    void cancella();

protected:
    // Read from the archive when first shown, not while the window is being built.
    void showEvent(QShowEvent* evento) override;

private:
    bool m_caricato = false;
    void mostra(qint32 idUtente);

    Clienti& m_clienti;
    IMessaggi& m_messaggi;
    qint32 m_id = 0; // the customer in the form; 0: a new one
    QLineEdit* m_cerca;
    QTableWidget* m_elenco;
    QLineEdit *m_login, *m_password, *m_nome, *m_cognome, *m_drive, *m_importo;
    QCheckBox *m_carta, *m_prepagato, *m_barra, *m_menu, *m_dominio, *m_destro;
    QLabel* m_saldo;
    QListWidget* m_ricariche;
};

} // namespace zt::gestore
