#pragma once

#include "archive/Motore.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <functional>
#include <optional>

namespace zt {

// Prepaid tickets: walk-in customers without an account. Each ticket is an ordinary prepaid row
// of `Utenti` (login and password generated, rights copied from a model customer), so every
// workstation logs it in as any customer; the table `Biglietti` beside it records the batch, the
// validity and the life of the ticket. Nothing older reads that table.

// The table, created by new archives and by the upgrade. `Login` is unique: two desks making
// batches at once never hand out the same login (a clash is retried with another).
QString tabellaBiglietti(const Motore& motore);

// How long a ticket may be used.
enum class RegolaValidita {
    Nessuna,         // no expiry
    FinoAl,          // until a fixed moment, set at creation
    DopoPrimoAccesso // N hours after the first login, set then
};

// The stored states. "scaduto" and "esaurito" are also what statoEffettivo() reads off the
// expiry and the balance, whatever the stored state says.
namespace statoBiglietto {
inline const QString daVendere = QStringLiteral("da vendere");
inline const QString venduto = QStringLiteral("venduto");
inline const QString inUso = QStringLiteral("in uso");
inline const QString esaurito = QStringLiteral("esaurito");
inline const QString scaduto = QStringLiteral("scaduto");
inline const QString annullato = QStringLiteral("annullato");
} // namespace statoBiglietto

// A row of `Biglietti`, with the balance of its `Utenti` row where the reader joins it.
struct RigaBiglietto {
    qint32 IDBiglietto = 0;
    qint32 Lotto = 0;
    qint32 IDUtente = 0;
    QString Login;
    double Valore = 0.0; // euro at creation
    QDateTime Creato;
    QDateTime Stampato;     // invalid: never printed
    QDateTime PrimoAccesso; // invalid: never used
    RegolaValidita Regola = RegolaValidita::Nessuna;
    qint32 OreValidita = 0; // DopoPrimoAccesso only
    QDateTime Scadenza;     // invalid: none (yet)
    QString Stato;
    QString Postazione;
    double Saldo = 0.0; // what is left (Utenti.Saldo), when read with it
    QString Password;   // only for printing a batch; never listed
};

// Reading a row: the fields to select (table alias b, Utenti alias u) and the row read from them.
QString testoCampiBiglietto();
RigaBiglietto leggiBiglietto(const QSqlQuery& query);

// The state as the operator should see it at `adesso`: cancelled stays cancelled; past the
// expiry it is expired; a used ticket without a cent left is used up; otherwise the stored one.
QString statoEffettivo(const RigaBiglietto& b, const QDateTime& adesso);

// Why a workstation refuses the ticket at `adesso`: the customer's text (in the language chosen at
// the login window), or nothing when it may log
// in. An expiry is the first moment the ticket no longer works.
std::optional<QString> rifiutoBiglietto(const RigaBiglietto& b, const QDateTime& adesso);
// The expiry a first login at `adesso` sets (only for DopoPrimoAccesso; else the stored one).
QDateTime scadenzaDalPrimoAccesso(const RigaBiglietto& b, const QDateTime& adesso);

inline constexpr const char* testoBigliettoScaduto =
    QT_TRANSLATE_NOOP("Cliente", "Il biglietto è scaduto.");
inline constexpr const char* testoBigliettoAnnullato =
    QT_TRANSLATE_NOOP("Cliente", "Il biglietto è stato annullato.");

// Letters and digits that cannot be taken for one another on paper (no i l o s z 0 1 2 5), lower
// case because the workstation's credential fields lower what is typed.
inline constexpr const char alfabetoBiglietti[] = "abcdefghjkmnpqrtuvwxy346789";
inline constexpr int lunghezzaLogin = 8;
inline constexpr int lunghezzaPassword = 10; // 27^10: 47.5 bits

// Returns a number in [0, limite). The system's cryptographic generator unless a test gives
// another (to force clashes).
using GeneratoreCasuale = std::function<quint32(quint32 limite)>;
GeneratoreCasuale generatoreDiSistema();
QString testoCasuale(const GeneratoreCasuale& generatore, int lunghezza);

// What a batch is made of.
struct RichiestaLotto {
    int quanti = 0;      // 1..massimoLotto
    double valore = 0.0; // euro on each ticket
    RegolaValidita regola = RegolaValidita::Nessuna;
    QDateTime scadenza;     // FinoAl
    qint32 oreValidita = 0; // DopoPrimoAccesso
    qint32 idModello = 0;   // the customer whose rights and programs each ticket gets
    QString postazione;     // who made it
};
inline constexpr int massimoLotto = 500;

struct BigliettoCreato {
    qint32 IDUtente = 0;
    QString Login;
    QString Password;
};

struct LottoCreato {
    qint32 Lotto = 0; // the IDBiglietto of its first ticket: unique without a counter of its own
    QList<BigliettoCreato> biglietti;
};

// Makes a batch in one transaction on `db` (opened on the archive, no transaction running):
// all tickets or none. Throws ErroreArchivio (model missing, input out of range in Italian, or
// the archive's error).
LottoCreato creaLotto(QSqlDatabase& db, const RichiestaLotto& richiesta, const QDateTime& adesso,
                      const GeneratoreCasuale& generatore = generatoreDiSistema());

// Tickets with their balance, newest batch first, by ticket in each; 0 / empty: any batch / state
// (the state compared is statoEffettivo at `adesso`). With `conPassword` the passwords are read
// too (printing only).
QList<RigaBiglietto> elencoBiglietti(QSqlDatabase& db, const QDateTime& adesso, qint32 lotto = 0,
                                     const QString& stato = {}, bool conPassword = false);
// Cancels a ticket by login: it can no longer log in (a running session is not ended). False when
// there is no such ticket.
bool annullaBiglietto(QSqlDatabase& db, const QString& login);
// Marks every ticket of the batch as printed at `quando` (the first printing is kept).
void segnaStampato(QSqlDatabase& db, qint32 lotto, const QDateTime& quando);
// Marks a ticket handed over to a customer: "da vendere" becomes "venduto". False when there is
// no such ticket or it is no longer for sale.
bool segnaVenduto(QSqlDatabase& db, const QString& login);

} // namespace zt
