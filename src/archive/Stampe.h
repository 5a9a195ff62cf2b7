#pragma once

#include "archive/Motore.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace zt {

// The customers' prints: each job held at a workstation, once paid, is a row of `Stampe`
// written in the same transaction as the debit of its amount. The row and the job's key are
// what make a job charged at most once and released at most once whatever stops in between:
// a restarted workstation releases what its rows say was charged and not yet released. Nothing
// older reads this table.

// The table, created by new archives and by the upgrade. (Postazione, Lavoro) is unique: the
// same job can never be charged twice.
QString tabellaStampe(const Motore& motore);

namespace statoStampa {
// Charged; the job still has to go to the shop's printer.
inline const QString addebitata = QStringLiteral("addebitata");
// Sent to the shop's printer.
inline const QString rilasciata = QStringLiteral("rilasciata");
// Charged, but the job was gone (cancelled by hand, the print server's spool lost) when the
// workstation came to release it: the operator sees it and refunds it by a top-up.
inline const QString persa = QStringLiteral("persa");
} // namespace statoStampa

struct RigaStampa {
    qint32 IDStampa = 0;
    qint32 IDSessione = 0;
    qint32 IDUtente = 0;
    QString Postazione;
    // The job's key at the workstation: queue, CUPS job id and the job's creation time, so that
    // a print server whose numbering starts again never matches an older row.
    QString Lavoro;
    qint32 IDLavoro = 0; // CUPS job id
    qint32 Pagine = 0;   // pages of the document
    qint32 Copie = 1;
    bool Colore = false;
    double Importo = 0.0; // euro: Pagine × Copie × the price per page
    QDateTime Quando;
    QString Stato;
    QString Documento; // the job's title, as the customer's program named it
    QString Cliente;   // Nome Cognome of Utenti, when read with it
};

QString testoCampiStampa(); // fields of s (Stampe) and u (Utenti)
RigaStampa leggiStampa(const QSqlQuery& query);

// The prints from `dal` to `al` (whole days, local time), newest first; with `postazione` only
// that workstation's.
QList<RigaStampa> elencoStampe(QSqlDatabase& db, const QDate& dal, const QDate& al,
                               const QString& postazione = {});

} // namespace zt
