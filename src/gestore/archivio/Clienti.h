#pragma once

#include "archive/Righe.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace zt {
class Archivio;
class IClock;
} // namespace zt

namespace zt::gestore {

class Operazione;

// A customer as the search list shows it.
struct VoceCliente {
    qint32 IDUtente = 0;
    QString Login;
    QString Nome;
    QString Cognome;
    double Saldo = 0.0;
    bool ModalitaPrepagata = false;
    bool UsaSmartCard = false;
};

// A top-up recorded in `Ricariche`.
struct RigaRicarica {
    qint32 IDRicarica = 0;
    qint32 IDUtente = 0;
    double Importo = 0.0;
    QDateTime Quando;
    QString Postazione;
};

// The customers (`Utenti`) as the desk looks after them. Every operation opens the archive,
// works in one transaction and closes it. Logins and passwords are kept in lower case, as the
// workstation's credential fields deliver them, and compared by the workstation as stored; a
// password never leaves this class (rows read have it emptied).
class Clienti {
public:
    static constexpr double ricaricaMassima = 1000.0; // euro per top-up: guards against typos

    // `postazione`: this station's computer name, written with every top-up.
    Clienti(Archivio& archivio, const IClock& clock, QString postazione);

    // Customers whose login, name or surname contains `testo` (ignoring case), or whose
    // IDUtente it is; all of them for an empty text. Ordered by surname, name, IDUtente.
    QList<VoceCliente> cerca(const QString& testo);
    // The whole row, password emptied; nothing when there is no such customer.
    std::optional<RigaUtente> leggi(qint32 idUtente);

    // Writes a customer: a new one when `dati.IDUtente` is 0 (balance 0: credit comes by top-up),
    // else the existing row's names, login, rights and card use. `nuovaPassword` empty keeps the
    // stored one. The balance is never written here, so a workstation's debit is never undone.
    // Returns the IDUtente. Throws ErroreDati with the Italian reason for refused input.
    qint32 salva(const RigaUtente& dati, const QString& nuovaPassword);

    // Adds `importo` euro to the balance under the row lock the workstations' debit takes, and
    // records the top-up, both in one transaction. Returns the new balance, nothing when there
    // is no such customer. Throws ErroreDati for an amount refused. Tells nobody: for the
    // credit the manager link has already announced.
    std::optional<double> accredita(qint32 idUtente, double importo);
    // The same from the customers' tab: a missing customer is refused (ErroreDati), and
    // quandoRicaricato() is told once the top-up is committed.
    double ricarica(qint32 idUtente, double importo);
    // The customer's top-ups, newest first.
    QList<RigaRicarica> ricariche(qint32 idUtente);
    // Told after every top-up committed, e.g. to announce the credit to the customer's
    // workstation over the manager link.
    void quandoRicaricato(std::function<void(qint32 idUtente, double importo)> f) {
        m_ricaricato = std::move(f);
    }

    // "10", "10,50" or "10.50": at most two decimals, greater than zero, at most
    // ricaricaMassima. Throws ErroreDati.
    static double importoRicarica(const QString& testo);
    // Drive letters ("ACD", spaces ignored, any case) <-> `DriveAbilitati` (bit 0 = A).
    static qint32 mascheraDrive(const QString& lettere); // throws ErroreDati
    static QString lettereDrive(qint32 maschera);

    // Right to erasure: the customer's row, rights and page logs go; his sessions, top-ups and
    // tickets stay for the accounts with customer code 0 (a ticket's login becomes
    // "cancellato-N"); one row in the operations' trail. Refused (ErroreDati) while he is in
    // session or when he does not exist.
    void cancella(qint32 idUtente);

    // Who works at the desk, written in the operations' trail beside each action.
    void impostaOperatore(QString operatore) { m_operatore = std::move(operatore); }

private:
    // A row of the operations' trail of this desk, inside the current transaction.
    void registra(Operazione& op, const QString& azione, const QString& dettaglio);

    Archivio& m_archivio;
    const IClock& m_clock;
    QString m_postazione;
    QString m_operatore;
    std::function<void(qint32, double)> m_ricaricato;
};

} // namespace zt::gestore
