#pragma once

#include <QList>
#include <QString>

namespace zt {
class Archivio;
}

namespace zt::gestore {

// A row of `Applicazioni`: a program customers may be allowed to start.
struct RigaApplicazione {
    qint32 IDApplicazione = 0;
    QString Descrizione; // the menu caption, at most 50 characters
    QString ExeName;     // path or file name, at most 255 characters
};

// Whether a customer may start a program (`ApplicazioniUtente`), and whether it starts by itself.
struct Concessione {
    qint32 IDApplicazione = 0;
    bool concessa = false;
    bool autorun = false;
};

// The permitted programs and each customer's grants. One transaction per operation.
class Programmi {
public:
    // The browser's row, which the workstation's upgrade creates and every archive keeps.
    static constexpr qint32 idBrowser = 1;

    explicit Programmi(Archivio& archivio);

    QList<RigaApplicazione> elenco(); // by IDApplicazione
    // Adds (IDApplicazione 0) or changes a program; returns its IDApplicazione. Throws ErroreDati.
    qint32 salva(const RigaApplicazione& programma);
    // Removes a program with every customer's grant of it; the browser's row stays.
    void rimuovi(qint32 idApplicazione);

    // One entry per program of elenco(), in its order. Throws ErroreDati when there is no such
    // customer.
    QList<Concessione> concessioni(qint32 idUtente);
    // "Nome Cognome (login)" of the customer, for the operator to see whose grants these are.
    QString descrizioneCliente(qint32 idUtente);
    // Replaces the customer's grants with those marked `concessa`. Throws ErroreDati.
    void impostaConcessioni(qint32 idUtente, const QList<Concessione>& concessioni);

private:
    Archivio& m_archivio;
};

} // namespace zt::gestore
