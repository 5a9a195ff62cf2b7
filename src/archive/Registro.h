#pragma once

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace zt {

class Motore;

// The operations' trail (`Registro`): one row per operator action or refused administrator
// password, written by whichever program saw it, never changed or removed afterwards: on both
// engines a trigger refuses UPDATE and DELETE (and TRUNCATE on PostgreSQL), whoever connects.
// Older programs do not know it; the upgrade adds it.

// The actions, as stored in `Azione`.
namespace azione {
inline const QString ricarica = QStringLiteral("Ricarica");
inline const QString sessioneChiusa = QStringLiteral("Sessione chiusa dal banco");
inline const QString clienteCreato = QStringLiteral("Cliente creato");
inline const QString clienteModificato = QStringLiteral("Cliente modificato");
inline const QString clienteCancellato = QStringLiteral("Cliente cancellato");
inline const QString impostazioniSalvate = QStringLiteral("Impostazioni salvate");
inline const QString accessoAmministratore = QStringLiteral("Accesso amministratore");
inline const QString passwordRifiutata = QStringLiteral("Password amministratore rifiutata");
inline const QString riavvioClient = QStringLiteral("Client riavviato");
inline const QString pulizia = QStringLiteral("Pulizia archivio");
} // namespace azione

struct VoceRegistro {
    qint32 IDVoce = 0;
    QDateTime Quando;   // local time of the writer
    QString Programma;  // "zentorival-gestore", "zentorival-explorer", ...
    QString Postazione; // the writer's computer name, upper case
    QString Operatore;  // who acted: the desk's account, a customer's code, empty if unknown
    QString Azione;     // one of azione::
    QString Dettaglio;  // what was done, never a password
};

// The statements that make the table and its guards on the engine.
QStringList tabellaRegistro(const Motore& motore);

// Appends a row inside the connection's current transaction (or alone). Does nothing on an
// archive without the table (one not yet upgraded). Throws ErroreArchivio.
void scriviRegistro(QSqlDatabase& db, const VoceRegistro& voce);

class Archivio;

// The administrator password dialog's outcome at a workstation or desk: a row for each wrong
// password typed, then one for the login when it was accepted; the archive is opened for it
// when closed (and closed again). Throws ErroreArchivio.
void registraPasswordAmministratore(Archivio& archivio, const QDateTime& quando,
                                    const QString& programma, const QString& postazione,
                                    bool accettata, int rifiutate);

// Rows written on the archive's own connection, opened for it when closed (and closed again).
// Throws ErroreArchivio.
void scriviRegistro(Archivio& archivio, const QList<VoceRegistro>& voci);

// The supervisor's restart of a workstation's client, written by the client it started: the
// supervisor passes why the previous one ended in the environment variable
// ZENTORIVAL_RIAVVIO ("terminato dal segnale 9", "uscito con codice 1", ...).
inline constexpr const char variabileRiavvio[] = "ZENTORIVAL_RIAVVIO";
void registraRiavvioClient(Archivio& archivio, const QDateTime& quando, const QString& postazione,
                           const QString& motivo);

// Which rows the tab shows; an empty part takes every value.
struct FiltroRegistro {
    QDate da, a; // days, both included
    QString postazione;
    QString azione;
    QString testo; // part of the operator or the detail, ignoring case
};
inline constexpr int righeRegistroMassime = 10000;

// Newest first, at most righeRegistroMassime rows.
QList<VoceRegistro> leggiRegistro(QSqlDatabase& db, const FiltroRegistro& filtro);

} // namespace zt
