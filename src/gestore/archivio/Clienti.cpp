/*
 * Searches, saves, tops up and erases the desk's customers with SQL on the shared archive. An
 * Operazione opens the archive first and must outlive the queries. The writing methods then start
 * a transaction, check the stored rows, change them, add a row to the operations' trail through
 * the same connection and confirm last, so that leaving earlier by exception or return discards
 * everything. Amounts pass one common check and rounding before they reach the balance, and the
 * listener for top-ups is called only after the commit.
 */
#include "gestore/archivio/Clienti.h"

#include "archive/Archivio.h"
#include "archive/Registro.h"
#include "archive/Valori.h"
#include "gestore/archivio/Operazione.h"
#include "platform/clock/IClock.h"

#include <QRegularExpression>
#include <QSqlRecord>

namespace zt::gestore {

namespace {

constexpr int lunghezzaCampo = 50; // Login, Password, Nome, Cognome: Text(50)

// A LIKE pattern matching `testo` anywhere, its own wildcards taken literally (ESCAPE '!').
QString motivoContenente(const QString& testo) {
    // The "!" must be doubled first, or the ones put before "%" and "_" would be doubled too:
    // "50%_!" becomes "%50!%!_!!%". Lower case matches the LOWER() around the columns in cerca().
    // An empty text gives "%%", which matches every row.
    QString m = testo.toLower();
    m.replace(QLatin1Char('!'), QStringLiteral("!!"));
    m.replace(QLatin1Char('%'), QStringLiteral("!%"));
    m.replace(QLatin1Char('_'), QStringLiteral("!_"));
    return QLatin1Char('%') + m + QLatin1Char('%');
}

// Lengths are checked for every customer, then the required fields depend on how he logs in: a
// card needs name and surname and no credentials, otherwise a login and a password are needed.
// `passwordSalvata` says that the stored row already has a password, so an empty new one is
// accepted and means no change.
void controllaCliente(const RigaUtente& d, const QString& nuovaPassword, bool passwordSalvata) {
    controllaLunghezza(d.Login, lunghezzaCampo, QStringLiteral("Nome utente"));
    controllaLunghezza(nuovaPassword, lunghezzaCampo, QStringLiteral("Password"));
    controllaLunghezza(d.Nome, lunghezzaCampo, QStringLiteral("Nome"));
    controllaLunghezza(d.Cognome, lunghezzaCampo, QStringLiteral("Cognome"));
    if (d.UsaSmartCard) {
        // The card is recognised by IDUtente, name and surname together.
        if (d.Nome.trimmed().isEmpty() || d.Cognome.trimmed().isEmpty())
            throw ErroreDati(QStringLiteral("Per l'accesso con smart card indicare nome e "
                                            "cognome del cliente."));
        return;
    }
    if (d.Login.trimmed().isEmpty())
        throw ErroreDati(QStringLiteral("Indicare il nome utente del cliente."));
    if (nuovaPassword.isEmpty() && !passwordSalvata)
        throw ErroreDati(QStringLiteral("Indicare la password del cliente."));
}

// A top-up amount, rounded as the archive stores money; refused outside (0, ricaricaMassima].
double importoAmmesso(double importo) {
    // Written as a negation so that NaN, for which every comparison is false, is refused together
    // with zero and negative amounts.
    if (!(importo > 0) || importo > Clienti::ricaricaMassima)
        throw ErroreDati(QStringLiteral("L'importo della ricarica deve essere maggiore di zero e "
                                        "al massimo %1 euro.")
                             .arg(Clienti::ricaricaMassima, 0, 'f', 2));
    return arrotondaEuro(importo);
}

} // namespace

Clienti::Clienti(Archivio& archivio, const IClock& clock, QString postazione)
    : m_archivio(archivio), m_clock(clock), m_postazione(std::move(postazione)) {}

// Writes through the caller's open operation, so the trail row is confirmed or discarded together
// with the change it describes. The operator is empty until impostaOperatore() is called.
void Clienti::registra(Operazione& op, const QString& azione, const QString& dettaglio) {
    scriviRegistro(op.db(), {0, m_clock.adesso(), QStringLiteral("zentorival-gestore"),
                             m_postazione, m_operatore, azione, dettaglio});
}

QList<VoceCliente> Clienti::cerca(const QString& testo) {
    Operazione op(m_archivio);
    const QString t = testo.trimmed();
    bool numero = false;
    // toInt gives 0 for a text that is not a number, so `numero` decides whether the code is
    // compared; otherwise -1 is bound. "12" finds customer 12 and also any login or name
    // containing 12.
    const qint32 id = t.toInt(&numero);
    QSqlQuery q = op.prepara(
        QStringLiteral("SELECT IDUtente, Login, Nome, Cognome, Saldo, ModalitaPrepagata, "
                       "UsaSmartCard FROM Utenti WHERE IDUtente = :id OR LOWER(COALESCE(Login, "
                       "'')) LIKE :m ESCAPE '!' OR LOWER(COALESCE(Nome, '')) LIKE :m ESCAPE '!' "
                       "OR LOWER(COALESCE(Cognome, '')) LIKE :m ESCAPE '!' ORDER BY Cognome, "
                       "Nome, IDUtente"));
    q.bindValue(QStringLiteral(":id"), numero ? id : -1);
    q.bindValue(QStringLiteral(":m"), motivoContenente(t));
    op.esegui(q);
    QList<VoceCliente> voci;
    while (q.next())
        voci << VoceCliente{q.value(0).toInt(),    q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toString(), q.value(4).toDouble(), booleano(q.value(5)),
                            booleano(q.value(6))};
    return voci;
}

std::optional<RigaUtente> Clienti::leggi(qint32 idUtente) {
    Operazione op(m_archivio);
    auto riga = m_archivio.cercaPerId(idUtente);
    // Only the copy handed out is emptied. Passing it back to salva() does not erase the stored
    // password, because salva() ignores this field and looks at `nuovaPassword` alone.
    if (riga)
        riga->Password.clear();
    return riga;
}

qint32 Clienti::salva(const RigaUtente& dati, const QString& nuovaPassword) {
    RigaUtente d = dati;
    // As the workstation's credential fields deliver them.
    d.Login = d.Login.trimmed().toLower();
    // Unlike the login, the password is not trimmed: leading and trailing spaces count as part of
    // it.
    const QString password = nuovaPassword.toLower();
    // One bit for each letter, A to Z: the largest mask accepted is 2^26 - 1, which is 67108863.
    if (d.DriveAbilitati < 0 || d.DriveAbilitati >= (qint32(1) << 26))
        throw ErroreDati(QStringLiteral("Unità abilitate non valide."));

    Operazione op(m_archivio);
    // Started before the checks, so that reading the old row, looking for a duplicate login and
    // writing all belong to one transaction.
    m_archivio.iniziaTransazione();
    std::optional<RigaUtente> esistente;
    if (d.IDUtente != 0) {
        esistente = m_archivio.cercaPerId(d.IDUtente);
        if (!esistente)
            throw ErroreDati(
                QStringLiteral("Il cliente %1 non esiste più nell'archivio.").arg(d.IDUtente));
    }
    // For a new customer `esistente` is empty, so a password is required unless he uses a card.
    controllaCliente(d, password, esistente && !esistente->Password.isEmpty());
    // Card customers may have no login, and several of them can share the empty one. The condition
    // on IDUtente lets an existing customer keep his own login; for a new one it compares with 0.
    if (!d.Login.isEmpty()) {
        // Two customers with one login would leave the workstation to pick the first.
        QSqlQuery doppio = op.prepara(QStringLiteral("SELECT IDUtente FROM Utenti WHERE Login = "
                                                     ":login AND IDUtente <> :id"));
        doppio.bindValue(QStringLiteral(":login"), d.Login);
        doppio.bindValue(QStringLiteral(":id"), d.IDUtente);
        op.esegui(doppio);
        if (doppio.next())
            throw ErroreDati(QStringLiteral("Il nome utente \"%1\" è già usato dal cliente %2.")
                                 .arg(d.Login, doppio.value(0).toString()));
    }

    qint32 id = d.IDUtente;
    // A new row is inserted with only its basic fields and a zero balance; the UPDATE below then
    // fills in the rest, so new and existing customers share one statement for rights and card
    // use.
    if (id == 0) {
        QSqlQuery nuovo = op.prepara(
            QStringLiteral("INSERT INTO Utenti (Login, Password, Nome, Cognome, Saldo) VALUES "
                           "(:login, :password, :nome, :cognome, 0)") +
            m_archivio.motore().restituisci(QStringLiteral("IDUtente")));
        nuovo.bindValue(QStringLiteral(":login"), d.Login);
        nuovo.bindValue(QStringLiteral(":password"), password);
        nuovo.bindValue(QStringLiteral(":nome"), d.Nome);
        nuovo.bindValue(QStringLiteral(":cognome"), d.Cognome);
        op.esegui(nuovo);
        // The new code is read before finish() releases the statement's result.
        id = m_archivio.motore().idInserito(nuovo).toInt();
        nuovo.finish();
    }
    // The password column enters the statement only when there is a new password. The binding
    // further down must follow the same condition, or placeholder and value would not match. Saldo
    // is left out on purpose: a value read earlier could overwrite a debit made meanwhile.
    QSqlQuery scrivi = op.prepara(
        QStringLiteral("UPDATE Utenti SET Login = :login, Nome = :nome, Cognome = :cognome, "
                       "ModalitaPrepagata = :prepagata, UsaSmartCard = :carta, "
                       "VisualizzaBarraIndirizzi = :barra, VisualizzaMenuIE = :menu, "
                       "DisabilitaLinkEsterni = :dominio, AbilitaTastoDestro = :destro, "
                       "DriveAbilitati = :drive%1 WHERE IDUtente = :id")
            .arg(password.isEmpty() ? QString() : QStringLiteral(", Password = :password")));
    scrivi.bindValue(QStringLiteral(":login"), d.Login);
    scrivi.bindValue(QStringLiteral(":nome"), d.Nome);
    scrivi.bindValue(QStringLiteral(":cognome"), d.Cognome);
    scrivi.bindValue(QStringLiteral(":prepagata"), int(d.ModalitaPrepagata));
    scrivi.bindValue(QStringLiteral(":carta"), int(d.UsaSmartCard));
    scrivi.bindValue(QStringLiteral(":barra"), int(d.VisualizzaBarraIndirizzi));
    scrivi.bindValue(QStringLiteral(":menu"), int(d.VisualizzaMenuIE));
    scrivi.bindValue(QStringLiteral(":dominio"), int(d.DisabilitaLinkEsterni));
    scrivi.bindValue(QStringLiteral(":destro"), int(d.AbilitaTastoDestro));
    scrivi.bindValue(QStringLiteral(":drive"), d.DriveAbilitati);
    if (!password.isEmpty())
        scrivi.bindValue(QStringLiteral(":password"), password);
    scrivi.bindValue(QStringLiteral(":id"), id);
    op.esegui(scrivi);
    // What changed is in the row itself; the trail says who, when and which customer.
    registra(op, d.IDUtente == 0 ? azione::clienteCreato : azione::clienteModificato,
             // The code only: the trail is never rewritten, so it holds no name or login that an
             // erasure would have to remove.
             QStringLiteral("Cliente %1%2")
                 .arg(id)
                 .arg(password.isEmpty() || d.IDUtente == 0
                          ? QString()
                          : QStringLiteral(", password cambiata")));
    // Confirmed only after the trail row is written: if that fails, the customer's change is
    // discarded as well.
    m_archivio.conferma();
    return id;
}

std::optional<double> Clienti::accredita(qint32 idUtente, double importo) {
    // Rounded before anything is written, so that the balance, the Ricariche row and the trail
    // carry the same amount.
    importo = importoAmmesso(importo);
    Operazione op(m_archivio);
    m_archivio.iniziaTransazione();
    // The debit's own read and write under the row lock: a workstation debiting the same
    // customer at the same moment waits, and neither change is lost.
    const auto saldo = m_archivio.addebita(idUtente, -importo);
    if (!saldo)
        return std::nullopt; // closing the operation discards the transaction
    QSqlQuery registra = op.prepara(QStringLiteral("INSERT INTO Ricariche (IDUtente, Importo, "
                                                   "Quando, Postazione) VALUES (:id, "
                                                   ":importo, :quando, :postazione)"));
    registra.bindValue(QStringLiteral(":id"), idUtente);
    registra.bindValue(QStringLiteral(":importo"), importo);
    registra.bindValue(QStringLiteral(":quando"), testoDataOra(m_clock.adesso()));
    registra.bindValue(QStringLiteral(":postazione"), m_postazione);
    op.esegui(registra);
    // The `this->` is needed because the local query named `registra` hides the method. The amount
    // is written with a decimal comma, as in "Cliente 7: € 10,50".
    this->registra(
        op, azione::ricarica,
        QStringLiteral("Cliente %1: € %2")
            .arg(idUtente)
            .arg(QString::number(importo, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','))));
    m_archivio.conferma();
    return saldo;
}

double Clienti::ricarica(qint32 idUtente, double importo) {
    const auto saldo = accredita(idUtente, importo);
    if (!saldo)
        throw ErroreDati(
            QStringLiteral("Il cliente %1 non esiste più nell'archivio.").arg(idUtente));
    // By now accredita() has committed and closed the archive, so the listener can start an
    // operation of its own, and an exception from it does not undo the top-up. The amount is
    // rounded again because `importo` here is still the caller's value; the listener must hear
    // what was stored.
    if (m_ricaricato)
        m_ricaricato(idUtente, arrotondaEuro(importo));
    return *saldo;
}

// The order matters: lock the customer's row, refuse if a session is open, detach the rows kept
// for the accounts, then delete his rights and finally his own row. All steps share one
// transaction, so a failure half-way leaves the customer as he was.
void Clienti::cancella(qint32 idUtente) {
    Operazione op(m_archivio);
    m_archivio.iniziaTransazione();
    // The row is locked (PostgreSQL) so that no workstation logs him in meanwhile.
    QSqlQuery esiste = op.prepara(QStringLiteral("SELECT IDUtente FROM Utenti WHERE IDUtente = "
                                                 ":id") +
                                  m_archivio.motore().bloccoRiga());
    esiste.bindValue(QStringLiteral(":id"), idUtente);
    op.esegui(esiste);
    if (!esiste.next())
        throw ErroreDati(
            QStringLiteral("Il cliente %1 non esiste più nell'archivio.").arg(idUtente));
    esiste.finish();
    // Must come before the sessions are detached: once their IDUtente is 0, an open session could
    // no longer be found by his code.
    QSqlQuery aperta = op.prepara(QStringLiteral("SELECT IDSessione FROM Sessioni WHERE IDUtente "
                                                 "= :id AND SessioneAperta <> 0"));
    aperta.bindValue(QStringLiteral(":id"), idUtente);
    op.esegui(aperta);
    if (aperta.next())
        throw ErroreDati(QStringLiteral("Il cliente %1 è in sessione: lo si può cancellare solo "
                                        "dopo la fine della sessione.")
                             .arg(idUtente));
    aperta.finish();
    const auto istruzione = [&](const QString& sql) {
        QSqlQuery q = op.prepara(sql);
        q.bindValue(QStringLiteral(":id"), idUtente);
        op.esegui(q);
    };
    // The log is emptied in the same statement that removes the code, because afterwards nothing
    // ties these rows to the customer.
    istruzione(QStringLiteral("UPDATE Sessioni SET Log = '', IDUtente = 0 WHERE IDUtente = :id"));
    // The table may be absent from an archive. A statement on a missing table would fail, drop the
    // connection and lose the whole erasure, so its presence is asked first.
    if (op.tabellaPresente(QStringLiteral("Ricariche")))
        istruzione(QStringLiteral("UPDATE Ricariche SET IDUtente = 0 WHERE IDUtente = :id"));
    if (op.tabellaPresente(QStringLiteral("Biglietti")))
        // The login is unique: the ticket's own counter keeps it so.
        istruzione(QStringLiteral("UPDATE Biglietti SET IDUtente = 0, Login = 'cancellato-' || "
                                  "CAST(IDBiglietto AS VARCHAR(20)) WHERE IDUtente = :id"));
    istruzione(QStringLiteral("DELETE FROM ApplicazioniUtente WHERE IDUtente = :id"));
    istruzione(QStringLiteral("DELETE FROM Utenti WHERE IDUtente = :id"));
    registra(op, azione::clienteCancellato, QStringLiteral("Cliente %1").arg(idUtente));
    m_archivio.conferma();
}

// The order relies on IDRicarica growing with each top-up, not on the date text. An unknown
// customer gives an empty list, not an error.
QList<RigaRicarica> Clienti::ricariche(qint32 idUtente) {
    Operazione op(m_archivio);
    QSqlQuery q = op.prepara(QStringLiteral("SELECT IDRicarica, IDUtente, Importo, Quando, "
                                            "Postazione FROM Ricariche WHERE IDUtente = :id "
                                            "ORDER BY IDRicarica DESC"));
    q.bindValue(QStringLiteral(":id"), idUtente);
    op.esegui(q);
    QList<RigaRicarica> righe;
    while (q.next())
        righe << RigaRicarica{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toDouble(),
                              dataOraDaTesto(q.value(3)), q.value(4).toString()};
    return righe;
}

double Clienti::importoRicarica(const QString& testo) {
    // At most two decimals, so "1.000" is refused instead of being read as 1 euro, and "1.000,50"
    // does not match either. A plain "0" has the right form and is refused later by
    // importoAmmesso().
    static const QRegularExpression forma(QStringLiteral("^\\d{1,7}([.,]\\d{1,2})?$"));
    const QString t = testo.trimmed();
    if (!forma.match(t).hasMatch())
        throw ErroreDati(QStringLiteral("Importo non valido: \"%1\". Scrivere per esempio 10 "
                                        "oppure 10,50.")
                             .arg(testo));
    return importoAmmesso(QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble());
}

qint32 Clienti::mascheraDrive(const QString& lettere) {
    qint32 maschera = 0;
    for (const QChar c : lettere) {
        if (c.isSpace() || c == QLatin1Char(','))
            continue;
        // toLatin1 gives 0 for a character outside Latin-1, and accented letters fall outside A to
        // Z, so both are refused below.
        const char u = c.toUpper().toLatin1();
        if (u < 'A' || u > 'Z')
            throw ErroreDati(QStringLiteral("Unità non valida: \"%1\". Indicare le lettere delle "
                                            "unità, per esempio A C D.")
                                 .arg(c));
        // "A C D" gives 1 + 4 + 8 = 13. A repeated letter changes nothing, an empty text gives 0,
        // and Z is bit 25, within the limit salva() checks.
        maschera |= qint32(1) << (u - 'A');
    }
    return maschera;
}

// The inverse of mascheraDrive(), in alphabetical order and without separators: 13 gives "ACD" and
// 0 an empty text. Bits above 25 are ignored.
QString Clienti::lettereDrive(qint32 maschera) {
    QString lettere;
    for (int i = 0; i < 26; ++i)
        if (maschera & (qint32(1) << i))
            lettere += QLatin1Char(char('A' + i));
    return lettere;
}

} // namespace zt::gestore
