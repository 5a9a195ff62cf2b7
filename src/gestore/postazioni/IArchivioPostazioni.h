#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace zt {

// The customer of a session still open in the archive.
struct ClienteInSessione {
    qint32 IDUtente = 0;
    qint32 IDSessione = 0;
    QString nome; // "Nome Cognome (login)"
    QDateTime inizio;
    bool prepagato = false;
};

// What the workstations' table needs of the archive. The link carries no identity, so a
// workstation's customer is found through the computer name its session rows carry.
class IArchivioPostazioni {
public:
    virtual ~IArchivioPostazioni() = default;
    // The open session whose host is this computer name (compared ignoring case), the latest one
    // when several are open; nothing when none is. Throws ErroreArchivio.
    virtual std::optional<ClienteInSessione> sessioneAperta(const QString& nomeComputer) = 0;
    // Adds the amount to the customer's balance in the archive; returns the new balance, nothing
    // when the customer no longer exists. Throws ErroreArchivio.
    virtual std::optional<double> accredita(qint32 idUtente, double importo) = 0;
    // Closes the session row (end time `fine`, log kept) when still open: a workstation closed by
    // the manager leaves its row to the manager. False when it was no longer open. Throws
    // ErroreArchivio.
    virtual bool chiudiSessione(qint32 idSessione, const QDateTime& fine) = 0;
};

} // namespace zt
