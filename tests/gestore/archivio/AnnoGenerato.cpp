/*
 * Fills an archive with a year of pseudo-random sessions, top-ups and tickets, and returns the
 * same data as plain lists, so results computed from the database can be checked against them.
 * Users are inserted first because the later rows refer to their ids. The rest is written day by
 * day through three prepared statements in one transaction, and a row joins its list only after
 * its insert succeeded.
 */
#include "AnnoGenerato.h"

#include "Archivi.h"
#include "archive/Schema.h"
#include "archive/Valori.h"

#include <QSqlError>
#include <QSqlQuery>
#include <random>
#include <stdexcept>

namespace zt::test {

namespace {

// Only the engine's raw numbers, never a distribution: the same year on every library.
class Estrazione {
public:
    explicit Estrazione(unsigned seme) : m_generatore(seme) {}
    int tra(int minimo, int massimo) {
        // Both ends are included: tra(8, 23) has 16 outcomes, so a raw 35 gives 8 + 35 % 16 = 11.
        // massimo must not be below minimo.
        return minimo +
               static_cast<int>(m_generatore() % static_cast<unsigned>(massimo - minimo + 1));
    }

private:
    std::mt19937 m_generatore;
};

void esegui(QSqlQuery& q) {
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
}

QVariant testo(const QDateTime& t) {
    // An invalid time becomes a null of string type, which is how an open session's end and an
    // unused ticket's first access are stored.
    return t.isValid() ? QVariant(t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                       : QVariant(QMetaType(QMetaType::QString));
}

} // namespace

AnnoGenerato generaAnno(const IndirizzoArchivio& indirizzo, int anno) {
    AnnoGenerato a;
    // The seed is fixed, so adding, removing or reordering a draw changes all the data generated
    // after it.
    Estrazione e(20251218u);
    ConnessioneGrezza c(indirizzo);
    QSqlDatabase& db = c.db();
    for (int i = 1; i <= 30; ++i)
        a.utenti << inserisciUtente(db, utente(0, QStringLiteral("cliente%1").arg(i),
                                               QStringLiteral("x"), QStringLiteral("Nome%1").arg(i),
                                               QStringLiteral("Cognome%1").arg(i)));
    db.transaction();
    QSqlQuery s(db);
    s.prepare(QStringLiteral("INSERT INTO Sessioni (IDUtente, Inizio, Fine, Log, Host, "
                             "SessioneAperta) VALUES (?, ?, ?, ?, ?, ?)"));
    QSqlQuery r(db);
    r.prepare(QStringLiteral(
        "INSERT INTO Ricariche (IDUtente, Importo, Quando, Postazione) VALUES (?, ?, ?, ?)"));
    QSqlQuery b(db);
    b.prepare(QStringLiteral("INSERT INTO Biglietti (Lotto, IDUtente, Login, Valore, Creato, "
                             "PrimoAccesso, RegolaValidita, Stato, Postazione) VALUES (1, ?, ?, "
                             "?, ?, ?, 'nessuna', ?, 'BANCO')"));
    const QDate primo(anno, 1, 1);
    for (QDate giorno = primo; giorno.year() == anno; giorno = giorno.addDays(1)) {
        const int quante = e.tra(0, 9);
        for (int n = 0; n < quante; ++n) {
            AnnoGenerato::Sessione x;
            x.idUtente = a.utenti[e.tra(0, static_cast<int>(a.utenti.size()) - 1)];
            x.inizio = QDateTime(giorno, QTime(e.tra(8, 23), e.tra(0, 59)), Qt::UTC);
            // A late session can run past midnight: 23:30 plus 90 minutes ends at 01:00 the next
            // day, and on 31 December that is in the following year.
            const int minuti = e.tra(1, 200);
            // About one name in four is in lower case, so the same number turns up as both "pc03"
            // and "PC03".
            x.host = QStringLiteral("%1%2")
                         .arg(e.tra(0, 3) == 0 ? QStringLiteral("pc") : QStringLiteral("PC"))
                         .arg(e.tra(1, 8), 2, 10, QLatin1Char('0'));
            // Out of 100 outcomes, one leaves the session open, one puts its end before its start,
            // and 98 are ordinary.
            const int caso = e.tra(0, 99);
            if (caso == 0)
                x.aperta = true; // a workstation gone while in session
            else if (caso == 1)
                x.fine = x.inizio.addSecs(-60 * minuti); // its clock put back
            else
                x.fine = x.inizio.addSecs(60 * minuti);
            // Values are bound by position, so this order must match the column list of the
            // INSERT.
            s.addBindValue(x.idUtente);
            s.addBindValue(testo(x.inizio));
            s.addBindValue(testo(x.fine));
            s.addBindValue(QStringLiteral("log"));
            s.addBindValue(x.host);
            s.addBindValue(x.aperta ? 1 : 0);
            esegui(s);
            a.sessioni << x;
        }
        for (int n = e.tra(0, 3); n > 0; --n) {
            AnnoGenerato::Ricarica x{a.utenti[e.tra(0, static_cast<int>(a.utenti.size()) - 1)],
                                     e.tra(1, 4000) / 100.0,
                                     QDateTime(giorno, QTime(e.tra(8, 23), e.tra(0, 59)), Qt::UTC)};
            r.addBindValue(x.idUtente);
            r.addBindValue(x.importo);
            r.addBindValue(testo(x.quando));
            r.addBindValue(QStringLiteral("BANCO"));
            esegui(r);
            a.ricariche << x;
        }
        // About one day in five gets a ticket, worth 0.50 to 10.00 in steps of 0.50.
        if (e.tra(0, 4) == 0) {
            AnnoGenerato::Biglietto x{QStringLiteral("b%1").arg(a.biglietti.size() + 1),
                                      e.tra(1, 20) * 0.5, QDateTime()};
            if (e.tra(0, 2) != 0)
                x.primoAccesso = QDateTime(giorno, QTime(e.tra(8, 23), 0), Qt::UTC);
            b.addBindValue(a.utenti.first());
            b.addBindValue(x.login);
            b.addBindValue(x.valore);
            // Created at 07:00, ahead of the earliest possible first access at 08:00.
            b.addBindValue(testo(QDateTime(giorno, QTime(7, 0), Qt::UTC)));
            b.addBindValue(testo(x.primoAccesso));
            b.addBindValue(x.primoAccesso.isValid() ? QStringLiteral("in uso")
                                                    : QStringLiteral("da vendere"));
            esegui(b);
            a.biglietti << x;
        }
    }
    if (!db.commit())
        throw std::runtime_error("commit");
    return a;
}

} // namespace zt::test
