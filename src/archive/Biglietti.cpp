/*
 * Makes, lists and updates prepaid tickets on a database connection the caller passes in. A batch
 * is made in one transaction: for each ticket a random login is first claimed in Biglietti, then a
 * prepaid customer is inserted in Utenti with the model customer's rights and programs, and at the
 * end the ticket row is pointed at that customer. Readers join the two tables, since the balance
 * lives in Utenti, and work out the visible state from the stored one, the expiry and the balance.
 * Field order is shared between the select list and the row reader, so the two must change
 * together.
 */
#include "archive/Biglietti.h"

#include "archive/Archivio.h"
#include "archive/Connessione.h"
#include "archive/Schema.h"
#include "archive/Valori.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstring>

namespace zt {

QString tabellaBiglietti(const Motore& m) {
    using namespace tipo;
    // A marker used more than once gives several columns the same type, such as %5 for the four
    // dates. RegolaValidita and Stato share testo(20); the longest text written there now is "dopo
    // primo accesso", 18 characters, so keep new rules and states short.
    return QStringLiteral("CREATE TABLE Biglietti (IDBiglietto %1, Lotto %2, IDUtente %2, "
                          "Login %3 NOT NULL UNIQUE, Valore %4, Creato %5, Stampato %5, "
                          "PrimoAccesso %5, RegolaValidita %6, OreValidita %2, Scadenza %5, "
                          "Stato %6, Postazione %7)")
        .arg(m.contatore(), lungo, testo(50), m.valuta(), dataOra, testo(20), testo(100));
}

namespace {

// These texts are stored in the archive and read back by regolaDaTesto(). Changing one here would
// make rows already written read as having no expiry rule.
QString testoRegola(RegolaValidita r) {
    switch (r) {
    case RegolaValidita::FinoAl:
        return QStringLiteral("fino al");
    case RegolaValidita::DopoPrimoAccesso:
        return QStringLiteral("dopo primo accesso");
    case RegolaValidita::Nessuna:
        break;
    }
    return QStringLiteral("nessuna");
}

// Anything not recognised, an empty text included, becomes Nessuna; "nessuna" itself takes that
// path too. A rule added to the enum needs a branch here as well as in testoRegola().
RegolaValidita regolaDaTesto(const QString& t) {
    if (t == QLatin1String("fino al"))
        return RegolaValidita::FinoAl;
    if (t == QLatin1String("dopo primo accesso"))
        return RegolaValidita::DopoPrimoAccesso;
    return RegolaValidita::Nessuna;
}

// Below a cent the workstation refuses a prepaid login whatever the connection charge.
constexpr double centesimo = 0.01;

void errore(const char* testo) {
    throw ErroreArchivio(testo);
}

// A statement prepared, bound and run; throws ErroreArchivio.
QSqlQuery esegui(QSqlDatabase& db, const QString& sql,
                 const QList<std::pair<QString, QVariant>>& valori) {
    QSqlQuery q = preparaQuery(db, sql);
    for (const auto& [nome, valore] : valori)
        q.bindValue(nome, valore);
    // The qualified name reaches the function declared in zt itself. Unqualified, the name would
    // find this helper, which hides it inside the unnamed namespace.
    zt::esegui(q);
    return q;
}

// The login is already in `Biglietti`, whoever wrote it (the other desk's transaction has
// committed by the time the server reports it).
bool violazioneUnicita(const QSqlError& e) {
    // SQLite gives 2067 for a unique constraint when extended codes are on and 19, its general
    // constraint code, when they are off. The message text is the fallback when neither code
    // matches.
    const QString codice = e.nativeErrorCode();
    return codice == QLatin1String("23505")                                    // PostgreSQL
           || codice == QLatin1String("2067") || codice == QLatin1String("19") // SQLite
           || e.databaseText().contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive);
}

} // namespace

// The order of the tests decides: a cancelled ticket past its expiry stays cancelled, and an
// expired one without money shows as expired. An expiry of 12:00 already counts at 12:00 exactly.
QString statoEffettivo(const RigaBiglietto& b, const QDateTime& adesso) {
    if (b.Stato == statoBiglietto::annullato)
        return b.Stato;
    if (b.Scadenza.isValid() && adesso >= b.Scadenza)
        return statoBiglietto::scaduto;
    // Needs a row read with its balance: Saldo starts at 0.0, so a used ticket read without it
    // would show as used up. A ticket never used keeps its stored state whatever its balance.
    if (b.PrimoAccesso.isValid() && b.Saldo < centesimo)
        return statoBiglietto::esaurito;
    return b.Stato;
}

// Makes the same first two tests as statoEffettivo(), in the same order; keep them in step, or the
// operator would see a state the workstation does not apply. The balance plays no part here.
std::optional<QString> rifiutoBiglietto(const RigaBiglietto& b, const QDateTime& adesso) {
    if (b.Stato == statoBiglietto::annullato)
        return QCoreApplication::translate("Cliente", testoBigliettoAnnullato);
    if (b.Scadenza.isValid() && adesso >= b.Scadenza)
        return QCoreApplication::translate("Cliente", testoBigliettoScaduto);
    return std::nullopt;
}

QDateTime scadenzaDalPrimoAccesso(const RigaBiglietto& b, const QDateTime& adesso) {
    // With 48 hours and a first login on 1 March at 10:00 this adds 172800 seconds, giving 3 March
    // at 10:00. Once PrimoAccesso is set the stored expiry is returned, so later logins do not
    // move it. Nothing is written here.
    if (b.Regola == RegolaValidita::DopoPrimoAccesso && !b.PrimoAccesso.isValid())
        return adesso.addSecs(qint64(b.OreValidita) * 3600);
    return b.Scadenza;
}

GeneratoreCasuale generatoreDiSistema() {
    // The operating system's cryptographic source (getrandom), never a seeded generator: a
    // printed login must not tell anything about the next one.
    return [](quint32 limite) { return QRandomGenerator::system()->bounded(limite); };
}

QString testoCasuale(const GeneratoreCasuale& generatore, int lunghezza) {
    // The length leaves out the terminating zero, so the 27 characters have indexes 0 ("a") to 26
    // ("9"). The generator must stay below the limit it is given, or the read goes past the array.
    const auto n = quint32(std::strlen(alfabetoBiglietti));
    QString t;
    t.reserve(lunghezza);
    for (int i = 0; i < lunghezza; ++i)
        t += QLatin1Char(alfabetoBiglietti[generatore(n)]);
    return t;
}

namespace {

// Runs before the transaction starts, so a refused request has touched nothing.
void controllaRichiesta(const RichiestaLotto& r, const QDateTime& adesso) {
    if (r.quanti < 1 || r.quanti > massimoLotto)
        errore("Un lotto ha da 1 a 500 biglietti.");
    // Written as a negated comparison so that a NaN, for which every comparison is false, is
    // refused too.
    if (!(r.valore >= centesimo) || r.valore > 1000.0)
        errore("Il valore di un biglietto va da 0,01 a 1.000,00 euro.");
    // An expiry equal to now is refused because statoEffettivo() would already call it expired.
    if (r.regola == RegolaValidita::FinoAl && (!r.scadenza.isValid() || r.scadenza <= adesso))
        errore("La data di scadenza deve essere futura.");
    // The upper limit is 24 * 366 = 8784 hours.
    if (r.regola == RegolaValidita::DopoPrimoAccesso &&
        (r.oreValidita < 1 || r.oreValidita > 24 * 366))
        errore("La validità dopo il primo accesso va da 1 ora a 366 giorni.");
}

// Login and password of a ticket; the login is written into `Biglietti` inside a savepoint, so
// a login another desk has just taken (the unique constraint) is drawn again. Returns the
// login.
QString riservaLogin(QSqlDatabase& db, const RichiestaLotto& r, qint32 lotto,
                     const QDateTime& adesso, const GeneratoreCasuale& generatore) {
    for (int tentativo = 0; tentativo < 100; ++tentativo) {
        const QString login = testoCasuale(generatore, lunghezzaLogin);
        // The unique constraint covers Biglietti only, so a login held by an ordinary customer has
        // to be looked for in Utenti.
        QSqlQuery esiste = esegui(db, QStringLiteral("SELECT 1 FROM Utenti WHERE Login = :l"),
                                  {{QStringLiteral(":l"), login}});
        const bool presoDaCliente = esiste.next();
        esiste.finish();
        if (presoDaCliente)
            continue;
        // In PostgreSQL a failed statement blocks the rest of its transaction. Going back to this
        // savepoint undoes only the failed insert and keeps the tickets already made in the batch.
        zt::esegui(db, QStringLiteral("SAVEPOINT biglietto"));
        // Run with exec() rather than through esegui(), because a clash must be examined here
        // instead of thrown. IDUtente is 0 until creaLotto() has inserted the customer and fills
        // it in.
        QSqlQuery q = preparaQuery(
            db, QStringLiteral("INSERT INTO Biglietti (Lotto, IDUtente, Login, Valore, Creato, "
                               "RegolaValidita, OreValidita, Scadenza, Stato, Postazione) VALUES "
                               "(:lotto, 0, :login, :valore, :creato, :regola, :ore, :scadenza, "
                               ":stato, :postazione)"));
        q.bindValue(QStringLiteral(":lotto"), lotto);
        q.bindValue(QStringLiteral(":login"), login);
        q.bindValue(QStringLiteral(":valore"), arrotondaEuro(r.valore));
        q.bindValue(QStringLiteral(":creato"), testoDataOra(adesso));
        q.bindValue(QStringLiteral(":regola"), testoRegola(r.regola));
        q.bindValue(QStringLiteral(":ore"),
                    r.regola == RegolaValidita::DopoPrimoAccesso ? r.oreValidita : 0);
        // Only FinoAl has an expiry at creation; for DopoPrimoAccesso it depends on the first
        // login.
        q.bindValue(QStringLiteral(":scadenza"),
                    testoDataOra(r.regola == RegolaValidita::FinoAl ? r.scadenza : QDateTime()));
        q.bindValue(QStringLiteral(":stato"), statoBiglietto::daVendere);
        q.bindValue(QStringLiteral(":postazione"), r.postazione);
        if (q.exec()) {
            q.finish();
            zt::esegui(db, QStringLiteral("RELEASE SAVEPOINT biglietto"));
            return login;
        }
        // Copied before the query is finished and the rollback statements run, since it decides
        // what happens after them.
        const QSqlError e = q.lastError();
        q.finish();
        zt::esegui(db, QStringLiteral("ROLLBACK TO SAVEPOINT biglietto"));
        // ROLLBACK TO leaves the savepoint in place; without this release each new attempt would
        // stack another one of the same name.
        zt::esegui(db, QStringLiteral("RELEASE SAVEPOINT biglietto"));
        // Only a login clash is worth another draw. Any other error leaves through creaLotto(),
        // which rolls back the whole batch.
        if (!violazioneUnicita(e))
            throw ErroreArchivio(testoErroreSql(e).toStdString());
    }
    errore("Impossibile trovare un login libero per il biglietto.");
    // Not reached, as errore() always throws; it only gives the function a return on every path.
    return {};
}

} // namespace

LottoCreato creaLotto(QSqlDatabase& db, const RichiestaLotto& r, const QDateTime& adesso,
                      const GeneratoreCasuale& generatore) {
    controllaRichiesta(r, adesso);
    const Motore m = Motore::di(db);
    LottoCreato lotto;
    zt::esegui(db, m.inizioTransazione());
    try {
        QSqlQuery mq = esegui(db,
                              QStringLiteral("SELECT VisualizzaBarraIndirizzi, VisualizzaMenuIE, "
                                             "DisabilitaLinkEsterni, AbilitaTastoDestro, "
                                             "DriveAbilitati FROM Utenti WHERE IDUtente = :id"),
                              {{QStringLiteral(":id"), r.idModello}});
        if (!mq.next())
            errore("Il cliente modello non esiste.");
        // Only the rights read above are copied; the model's name, login, password and balance do
        // not reach the tickets.
        RigaUtente modello;
        modello.VisualizzaBarraIndirizzi = booleano(mq.value(0));
        modello.VisualizzaMenuIE = booleano(mq.value(1));
        modello.DisabilitaLinkEsterni = booleano(mq.value(2));
        modello.AbilitaTastoDestro = booleano(mq.value(3));
        modello.DriveAbilitati = mq.value(4).toInt();
        mq.finish();
        // The model's programs are read once into memory and the query finished before the writing
        // starts, then the list is replayed for each ticket.
        QList<std::pair<QVariant, QVariant>> programmi; // IDApplicazione, Autorun
        QSqlQuery pq = esegui(db,
                              QStringLiteral("SELECT IDApplicazione, Autorun FROM "
                                             "ApplicazioniUtente WHERE IDUtente = :id ORDER BY ") +
                                  m.ordineRighe(QStringLiteral("IDApplicazioneUtente")),
                              {{QStringLiteral(":id"), r.idModello}});
        while (pq.next())
            programmi.append({pq.value(0), int(booleano(pq.value(1)))});
        pq.finish();

        for (int i = 0; i < r.quanti; ++i) {
            // The login is claimed before the customer exists, so a clash costs only the savepoint
            // and leaves no customer row to remove. Lotto is still 0 for the first ticket.
            const QString login = riservaLogin(db, r, lotto.Lotto, adesso, generatore);
            RigaUtente u = modello;
            u.Login = login;
            u.Password = testoCasuale(generatore, lunghezzaPassword);
            u.Nome = QStringLiteral("Biglietto");
            u.Cognome = login;
            u.Saldo = r.valore;
            u.ModalitaPrepagata = true;
            u.UsaSmartCard = false;
            const qint32 idUtente = inserisciUtente(db, u);
            for (const auto& [app, autorun] : programmi)
                esegui(db,
                       QStringLiteral("INSERT INTO ApplicazioniUtente (IDUtente, IDApplicazione, "
                                      "Autorun) VALUES (:u, :a, :r)"),
                       {{QStringLiteral(":u"), idUtente},
                        {QStringLiteral(":a"), app},
                        {QStringLiteral(":r"), autorun}})
                    .finish();
            // The batch is named after its first ticket: unique on both engines without a
            // counter of its own.
            QSqlQuery id = esegui(db,
                                  QStringLiteral("SELECT IDBiglietto FROM Biglietti WHERE "
                                                 "Login = :l"),
                                  {{QStringLiteral(":l"), login}});
            id.next();
            const qint32 idBiglietto = id.value(0).toInt();
            id.finish();
            // If the first ticket gets IDBiglietto 41, its row was inserted with Lotto 0 and the
            // update below sets 41; the following tickets are inserted with 41 already.
            if (i == 0)
                lotto.Lotto = idBiglietto;
            esegui(db,
                   QStringLiteral("UPDATE Biglietti SET IDUtente = :u, Lotto = :lotto WHERE "
                                  "IDBiglietto = :id"),
                   {{QStringLiteral(":u"), idUtente},
                    {QStringLiteral(":lotto"), lotto.Lotto},
                    {QStringLiteral(":id"), idBiglietto}})
                .finish();
            lotto.biglietti.append({idUtente, login, u.Password});
        }
        zt::esegui(db, QStringLiteral("COMMIT"));
    } catch (...) {
        // The queries declared in the try block are destroyed before this runs, so none is still
        // open on the connection. The result of the rollback is not checked, and the caller gets
        // the original exception.
        QSqlQuery(QStringLiteral("ROLLBACK"), db);
        throw;
    }
    return lotto;
}

namespace {

const QString campiBiglietto = QStringLiteral(
    "b.IDBiglietto, b.Lotto, b.IDUtente, b.Login, b.Valore, b.Creato, b.Stampato, "
    "b.PrimoAccesso, b.RegolaValidita, b.OreValidita, b.Scadenza, b.Stato, b.Postazione, "
    "u.Saldo");

} // namespace

// Reads by position: 0 to 12 from Biglietti, 13 the balance. A field added to campiBiglietto must
// go in at the same place here, and the test on the count below moves with it.
RigaBiglietto leggiBiglietto(const QSqlQuery& q) {
    RigaBiglietto b;
    b.IDBiglietto = q.value(0).toInt();
    b.Lotto = q.value(1).toInt();
    b.IDUtente = q.value(2).toInt();
    b.Login = q.value(3).toString();
    b.Valore = q.value(4).toDouble();
    b.Creato = dataOraDaTesto(q.value(5));
    b.Stampato = dataOraDaTesto(q.value(6));
    b.PrimoAccesso = dataOraDaTesto(q.value(7));
    b.Regola = regolaDaTesto(q.value(8).toString());
    b.OreValidita = q.value(9).toInt();
    b.Scadenza = dataOraDaTesto(q.value(10));
    b.Stato = q.value(11).toString();
    b.Postazione = q.value(12).toString();
    b.Saldo = q.value(13).toDouble();
    // A fifteenth column is taken to be the password, which elencoBiglietti() appends on request;
    // a query using these fields must not add anything else after them.
    if (q.record().count() > 14)
        b.Password = q.value(14).toString();
    return b;
}

QString testoCampiBiglietto() {
    return campiBiglietto;
}

QList<RigaBiglietto> elencoBiglietti(QSqlDatabase& db, const QDateTime& adesso, qint32 lotto,
                                     const QString& stato, bool conPassword) {
    // The left join keeps a ticket whose customer row is gone; its balance is then null and reads
    // as 0.
    QString sql = QStringLiteral("SELECT ") + campiBiglietto +
                  (conPassword ? QStringLiteral(", u.Password") : QString()) +
                  QStringLiteral(" FROM Biglietti b LEFT JOIN Utenti u ON u.IDUtente = "
                                 "b.IDUtente");
    QList<std::pair<QString, QVariant>> valori;
    if (lotto > 0) {
        sql += QStringLiteral(" WHERE b.Lotto = :lotto");
        valori.append({QStringLiteral(":lotto"), lotto});
    }
    // A batch carries the number of its first ticket, so descending batch numbers put the latest
    // first.
    sql += QStringLiteral(" ORDER BY b.Lotto DESC, b.IDBiglietto");
    QSqlQuery q = esegui(db, sql, valori);
    QList<RigaBiglietto> righe;
    while (q.next()) {
        RigaBiglietto b = leggiBiglietto(q);
        // Filtered here and not in SQL because the state depends on the time and the balance: a
        // used ticket stored as "in uso" with 0.00 left is found under "esaurito".
        if (stato.isEmpty() || statoEffettivo(b, adesso) == stato)
            righe.append(b);
    }
    q.finish();
    return righe;
}

// The stored state is not looked at, so a ticket in use can be cancelled, and cancelling twice
// returns true again. The customer row in Utenti is left as it is.
bool annullaBiglietto(QSqlDatabase& db, const QString& login) {
    QSqlQuery q =
        esegui(db, QStringLiteral("UPDATE Biglietti SET Stato = :s WHERE Login = :l"),
               {{QStringLiteral(":s"), statoBiglietto::annullato}, {QStringLiteral(":l"), login}});
    // Must be read before finish(): on an inactive query Qt returns -1, and the result would
    // always be false.
    const bool fatto = q.numRowsAffected() > 0;
    q.finish();
    return fatto;
}

void segnaStampato(QSqlDatabase& db, qint32 lotto, const QDateTime& quando) {
    // Tickets that already have a printing date do not match, so printing a batch again leaves
    // their first date in place.
    esegui(db,
           QStringLiteral("UPDATE Biglietti SET Stampato = :q WHERE Lotto = :lotto AND Stampato "
                          "IS NULL"),
           {{QStringLiteral(":q"), testoDataOra(quando)}, {QStringLiteral(":lotto"), lotto}})
        .finish();
}

// The old state is part of the update's condition, so test and change are one statement: when two
// desks sell the same ticket at once, at most one gets true.
bool segnaVenduto(QSqlDatabase& db, const QString& login) {
    QSqlQuery q = esegui(db,
                         QStringLiteral("UPDATE Biglietti SET Stato = :nuovo WHERE Login = :l "
                                        "AND Stato = :vecchio"),
                         {{QStringLiteral(":nuovo"), statoBiglietto::venduto},
                          {QStringLiteral(":l"), login},
                          {QStringLiteral(":vecchio"), statoBiglietto::daVendere}});
    const bool fatto = q.numRowsAffected() > 0;
    q.finish();
    return fatto;
}

} // namespace zt
