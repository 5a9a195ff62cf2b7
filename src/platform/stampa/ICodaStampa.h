#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>

namespace zt {

// A job waiting, held, on the workstation's print queue.
struct LavoroStampa {
    int id = 0;        // the print server's job id
    QString coda;      // the queue it waits on
    QString utente;    // the account that printed it
    QString titolo;    // as the printing program named it
    qint64 creato = 0; // the server's creation time (seconds since the epoch)
    // Pages of the document itself, counted once; nothing when it could not be read (a
    // malformed or unknown document).
    std::optional<int> pagine;
    int copie = 1;
    bool colore = false;

    // The job's key for the archive: the same id again after the server's numbering restarted
    // is a different job.
    QString chiave() const {
        return coda + QLatin1Char('/') + QString::number(id) + QLatin1Char('/') +
               QString::number(creato);
    }
};

// A failure of the print server (not reachable, refused); what() in Italian.
class ErroreStampa : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The workstation's print queue where every customer's job waits until it is paid.
class ICodaStampa {
public:
    virtual ~ICodaStampa() = default;
    // Every job held on the queue, whoever printed it, oldest first. Throws ErroreStampa.
    virtual QList<LavoroStampa> inAttesa() = 0;

    enum class Rilascio {
        Rilasciato,    // sent to the printer now
        GiaRilasciato, // it had already left the queue to print (or printed)
        Perso          // cancelled or gone: it will not print
    };
    // Sends the job to the queue `stampante` and lets it print; a job already on its way is
    // not sent again. Throws ErroreStampa (nothing changed, or only moved: try again).
    virtual Rilascio rilascia(const LavoroStampa& lavoro, const QString& stampante) = 0;
    // Cancels a held job; a job already gone is not an error. Throws ErroreStampa.
    virtual void annulla(const LavoroStampa& lavoro) = 0;
};

} // namespace zt
