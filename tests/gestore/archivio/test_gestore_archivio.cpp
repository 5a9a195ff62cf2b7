/*
 * Uses the desk's classes for customers, top-ups, session history, prints, programs and
 * favourites, then checks the result mostly from the other side: by a workstation's login, by the
 * archive functions the client reads with, or by raw SQL. preparaCaso gives each case a new
 * archive with one Archivio and one Clienti; the other desk objects are built inside the tests on
 * that same Archivio. A workstation from postazione() has its own Archivio and clock, and shares
 * just the archive's address. Several tests count on a new archive numbering customers from 1.
 */
#include "Archivi.h"
#include "DueMotori.h"
#include "archive/Aggiornamento.h"
#include "archive/Archivio.h"
#include "archive/Schema.h"
#include "gestore/archivio/Clienti.h"
#include "gestore/archivio/Csv.h"
#include "gestore/archivio/Operazione.h"
#include "gestore/archivio/PreferitiGestore.h"
#include "gestore/archivio/Programmi.h"
#include "gestore/archivio/StampeGestore.h"
#include "gestore/archivio/StoricoSessioni.h"
#include "session/Banco.h"
#include "session/TestiSessione.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zt;
using namespace zt::gestore;
using zt::test::ConnessioneGrezza;

// Every test runs once per engine: the engine is the column of the global data. The
// workstation's side is the client's own session code (SessioneLogin on a Banco) pointed at the
// same archive as the desk.
class TestGestoreArchivio : public test::DueMotori {
    Q_OBJECT
public:
    TestGestoreArchivio() : DueMotori(QStringLiteral("zentorival")) {}

private slots:
    void cleanup();
    void clienteNuovoEntraConLeSueCredenziali();
    void modificheLetteAlProssimoAccesso();
    void datiNonValidiNonScrivonoNulla_data();
    void datiNonValidiNonScrivonoNulla();
    void ricaricaRegistrataUnaVolta();
    void ricaricaRifiutata_data();
    void ricaricaRifiutata();
    void archivioVecchioRiceveLeRicariche();
    void storicoConFiltriETotali();
    void esportazioneCsv();
    void stampeDelBanco();
    void chiusuraDiUnaRigaRimastaAperta();
    void programmiConcessiComeLiLeggeIlClient();
    void preferitiComeLiLeggeIlClient();
    void ricercaClienti();
    void riconnessioneDopoUnGuasto();

private:
    void preparaCaso() override; // the case's archive and what works on it
    // A workstation on the test's archive.
    std::unique_ptr<test::Banco> postazione();
    // A raw connection for each call, so the count covers committed rows and not what an operation
    // still has pending.
    qint64 conta(const QString& sql) {
        return ConnessioneGrezza(m_indirizzo).valore(sql).toLongLong();
    }

    IndirizzoArchivio m_indirizzo;
    // The desk's time, which dates top-ups and forced closures; avanza() on a workstation does not
    // move it.
    FakeClock m_clock{QDateTime(QDate(2026, 12, 15), QTime(18, 30, 0))};
    // Declared before m_clienti, which is built on it and so must be destroyed first.
    std::unique_ptr<Archivio> m_archivio;
    std::unique_ptr<Clienti> m_clienti;
};

void TestGestoreArchivio::preparaCaso() {
    // Put back for each case, because some tests move the clock and the test object is the same
    // throughout.
    m_clock.imposta(QDateTime(QDate(2026, 12, 15), QTime(18, 30, 0)));
    m_indirizzo = nuovoArchivio();
    m_archivio = std::make_unique<Archivio>(m_indirizzo);
    m_clienti = std::make_unique<Clienti>(*m_archivio, m_clock, QStringLiteral("BANCO"));
}

void TestGestoreArchivio::cleanup() {
    // Same order as in a destructor: first the user of the archive, then the archive.
    m_clienti.reset();
    m_archivio.reset();
}

// The address is set before any login, so the workstation's first access already goes to the
// test's archive.
std::unique_ptr<test::Banco> TestGestoreArchivio::postazione() {
    auto banco = std::make_unique<test::Banco>();
    banco->archivio->impostaIndirizzo(m_indirizzo);
    return banco;
}

namespace {
// Leaves IDUtente at its default, and that makes salva() create a customer; a row that comes from
// leggi() carries its id and is updated instead.
RigaUtente cliente(const QString& login, const QString& nome, const QString& cognome) {
    RigaUtente u;
    u.Login = login;
    u.Nome = nome;
    u.Cognome = cognome;
    return u;
}
} // namespace

void TestGestoreArchivio::clienteNuovoEntraConLeSueCredenziali() {
    RigaUtente u =
        cliente(QStringLiteral("Mario"), QStringLiteral("Mario"), QStringLiteral("Rossi"));
    u.VisualizzaBarraIndirizzi = true;
    u.AbilitaTastoDestro = true;
    // One bit per letter from A upwards: A is 1, C is 4, D is 8, together 13, the number the
    // workstation must apply below.
    u.DriveAbilitati = Clienti::mascheraDrive(QStringLiteral("a c d"));
    // Login and password are given with capitals here and typed in lower case at the workstation.
    const qint32 id = m_clienti->salva(u, QStringLiteral("Segreta"));
    QVERIFY(id > 0);
    // Stored as the workstation's fields deliver typed text: in lower case.
    const auto letto = m_clienti->leggi(id);
    QVERIFY(letto);
    QCOMPARE(letto->Login, QStringLiteral("mario"));
    QVERIFY(letto->Password.isEmpty()); // never handed out
    QCOMPARE(letto->Saldo, 0.0);
    // The mask turns back into letters in capitals and without the spaces that were typed.
    QCOMPARE(Clienti::lettereDrive(letto->DriveAbilitati), QStringLiteral("ACD"));

    auto b = postazione();
    b->accedi(QStringLiteral("mario"), QStringLiteral("segreta"));
    QVERIFY(b->messaggi.voci.empty());
    QVERIFY(b->stato.UtenteConnesso);
    QVERIFY(b->registro.voci.contains(QStringLiteral("ApplicaRestrizioniBrowser(1)")));
    QVERIFY(b->registro.voci.contains(QStringLiteral("ImpostaDriveAbilitati(13)")));
    // The permission is turned round on its way: AbilitaTastoDestro true means that the lock
    // noRButton is off.
    QVERIFY(!b->winLock.valore(ProprietaLock::noRButton));
    QCOMPARE(b->clientConfig->IDUtenteCorrente, id);
}

void TestGestoreArchivio::modificheLetteAlProssimoAccesso() {
    const qint32 id = m_clienti->salva(
        cliente(QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Bianchi")),
        QStringLiteral("vecchia"));
    // Starts from the stored row, so that its id makes salva() update it and the fields not
    // touched here keep their values.
    RigaUtente u = *m_clienti->leggi(id);
    u.ModalitaPrepagata = true;
    u.DisabilitaLinkEsterni = true;
    u.VisualizzaMenuIE = true;
    u.DriveAbilitati = 0;
    u.Cognome = QStringLiteral("Bianchi Neri");
    // The same id comes back: the customer was changed, not added a second time.
    QCOMPARE(m_clienti->salva(u, QStringLiteral("nuova")), id);
    m_clienti->ricarica(id, 5);

    auto b = postazione();
    b->accedi(QStringLiteral("anna"), QStringLiteral("vecchia"));
    QVERIFY(!b->stato.UtenteConnesso);
    QCOMPARE(b->messaggi.testi(), QStringList{QString::fromUtf8(testi::credenzialiNonValide)});
    // Both lists are emptied so that the checks below speak of the second login and not of the
    // refused one.
    b->messaggi.svuota();
    b->registro.voci.clear();
    b->accedi(QStringLiteral("anna"), QStringLiteral("nuova"));
    QVERIFY(b->messaggi.voci.empty());
    QVERIFY(b->stato.UtenteConnesso);
    QVERIFY(b->stato.ModalitaPrepagataUtente);
    QVERIFY(b->stato.VisualizzaMenuIEUtente);
    QVERIFY(b->stato.LinkEsterniDisabilitati);
    QCOMPARE(b->stato.SaldoCorrente, 5.0);
    QVERIFY(b->registro.voci.contains(QStringLiteral("ImpostaDriveAbilitati(0)")));
    QVERIFY(b->registro.voci.contains(QStringLiteral("ApplicaRestrizioniBrowser(0)")));
    // Saving without a new password keeps the stored one; the balance is never written.
    b->sessione->btLogoutClick();
    // Read after the logout, when the session no longer changes it, and compared after the next
    // save.
    const double saldo = b->saldo(id);
    u = *m_clienti->leggi(id);
    u.UsaSmartCard = true;
    // An empty password means "keep the present one" for a customer who already has one; for a new
    // customer without a card it is an error.
    m_clienti->salva(u, QString());
    QCOMPARE(b->saldo(id), saldo);
    b->accedi(QStringLiteral("anna"), QStringLiteral("nuova"));
    QVERIFY(!b->stato.UtenteConnesso); // a card customer never logs in by name and password
    QCOMPARE(conta(QStringLiteral("SELECT count(*) FROM Utenti WHERE Password = 'nuova'")), 1);
}

// Each row should be stopped by a check of its own, and the exact message shows that it was that
// check which stopped it.
void TestGestoreArchivio::datiNonValidiNonScrivonoNulla_data() {
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<bool>("carta");
    QTest::addColumn<QString>("testo");
    QTest::newRow("senza nome utente") << ""
                                       << "pw"
                                       << "Luca" << false << "Indicare il nome utente del cliente.";
    QTest::newRow("senza password") << "luca"
                                    << ""
                                    << "Luca" << false << "Indicare la password del cliente.";
    // "Mario" clashes with the stored "mario" because the login is put in lower case before it is
    // compared. The 1 in the message is the id of the customer saved at the start of the test.
    QTest::newRow("nome utente già usato")
        << "Mario"
        << "pw"
        << "Luca" << false << "Il nome utente \"mario\" è già usato dal cliente 1.";
    // With a card, login and password may stay empty, but then the name is required.
    QTest::newRow("carta senza nome") << ""
                                      << ""
                                      << "" << true
                                      << "Per l'accesso con smart card indicare nome e cognome "
                                         "del cliente.";
    // 51 characters, one more than the message allows.
    QTest::newRow("nome troppo lungo")
        << "luca"
        << "pw" << QString(51, QLatin1Char('x')) << false << "Il campo Nome supera i 50 caratteri.";
}

void TestGestoreArchivio::datiNonValidiNonScrivonoNulla() {
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, nome);
    QFETCH(bool, carta);
    QFETCH(QString, testo);
    // The id is checked because one of the expected messages names customer 1.
    QCOMPARE(m_clienti->salva(
                 cliente(QStringLiteral("mario"), QStringLiteral("Mario"), QStringLiteral("Rossi")),
                 QStringLiteral("pw")),
             1);
    RigaUtente u = cliente(login, nome, QStringLiteral("Verdi"));
    u.UsaSmartCard = carta;
    try {
        m_clienti->salva(u, password);
        QFAIL("accettato");
    } catch (const ErroreDati& e) {
        QCOMPARE(QString::fromUtf8(e.what()), testo);
    }
    // The refused customer added no row, and the one already there keeps his name.
    QCOMPARE(conta(QStringLiteral("SELECT count(*) FROM Utenti")), 1);
    QCOMPARE(m_clienti->leggi(1)->Nome, QStringLiteral("Mario"));
}

void TestGestoreArchivio::ricaricaRegistrataUnaVolta() {
    const qint32 id = m_clienti->salva(
        cliente(QStringLiteral("mario"), QStringLiteral("Mario"), QStringLiteral("Rossi")),
        QStringLiteral("pw"));
    QList<std::pair<qint32, double>> avvisi;
    // Collects what the callback is told, to check how often it is called and with which amounts.
    m_clienti->quandoRicaricato([&](qint32 u, double e) { avvisi.append({u, e}); });

    // A workstation debits the customer in session meanwhile: both changes stay.
    auto b = postazione();
    b->accedi(QStringLiteral("mario"), QStringLiteral("pw"));
    QVERIFY(b->stato.UtenteConnesso);
    // importoRicarica reads the amount with a decimal comma; ricarica returns the new balance.
    QCOMPARE(m_clienti->ricarica(id, Clienti::importoRicarica(QStringLiteral("10,50"))), 10.5);
    b->avanza(60000); // two periodic debits of 3 euro per hour: 0,05
    // 10,50 less 0,05. Top-up and debit each act on the balance in the archive; if either side
    // wrote back a balance it had read earlier, the other's change would be lost.
    QCOMPARE(b->saldo(id), 10.45);

    QCOMPARE(conta(QStringLiteral("SELECT count(*) FROM Ricariche")), 1);
    const QList<RigaRicarica> righe = m_clienti->ricariche(id);
    QCOMPARE(righe.size(), 1);
    QCOMPARE(righe[0].IDUtente, id);
    QCOMPARE(righe[0].Importo, 10.5);
    // Dated by the desk's clock, not by the workstation's.
    QCOMPARE(righe[0].Quando, m_clock.adesso());
    QCOMPARE(righe[0].Postazione, QStringLiteral("BANCO"));
    // Told once, with the amount paid in and not the balance; the workstation's debits are not
    // announced.
    QCOMPARE(avvisi, (QList<std::pair<qint32, double>>{{id, 10.5}}));
    // Money keeps 4 decimals in the archive.
    m_clock.avanzaMs(1000);
    // The amount itself is rounded to 0,1235 before it is added: 10,45 + 0,1235 = 10,5735. The
    // balance and the recorded top-up therefore agree to the last decimal.
    QCOMPARE(m_clienti->ricarica(id, 0.12345), 10.5735);
    QCOMPARE(m_clienti->ricariche(id).first().Importo, 0.1235);
    // Credit from the workstations' tab: recorded as well; the link announces it, not this.
    QCOMPARE(*m_clienti->accredita(id, 1), 11.5735);
    // For a customer who does not exist accredita() returns an empty value, where ricarica()
    // throws ErroreDati.
    QVERIFY(!m_clienti->accredita(99, 1));
    // Two calls of ricarica, two notices: accredita() added none.
    QCOMPARE(avvisi.size(), 2);
    // Two top-ups and one credit; the credit for customer 99 left no row.
    QCOMPARE(conta(QStringLiteral("SELECT count(*) FROM Ricariche")), 3);
}

// A comma is the decimal sign, so "1,234" has three decimals and is not read as a thousand. In the
// last row the amount is good and the customer is what fails.
void TestGestoreArchivio::ricaricaRifiutata_data() {
    QTest::addColumn<QString>("importo");
    QTest::addColumn<qint32>("idUtente");
    QTest::newRow("testo") << "dieci" << 1;
    QTest::newRow("zero") << "0" << 1;
    QTest::newRow("negativo") << "-5" << 1;
    QTest::newRow("tre decimali") << "1,234" << 1;
    QTest::newRow("oltre il massimo") << "1000,01" << 1;
    QTest::newRow("cliente inesistente") << "5" << 99;
}

void TestGestoreArchivio::ricaricaRifiutata() {
    QFETCH(QString, importo);
    QFETCH(qint32, idUtente);
    m_clienti->salva(
        cliente(QStringLiteral("mario"), QStringLiteral("Mario"), QStringLiteral("Rossi")),
        QStringLiteral("pw"));
    try {
        // Reading the amount and paying it in stand in the same try, because either step may be
        // the one that refuses.
        m_clienti->ricarica(idUtente, Clienti::importoRicarica(importo));
        QFAIL("accettata");
    } catch (const ErroreDati& e) {
        QVERIFY(!QString::fromUtf8(e.what()).isEmpty());
    }
    // Neither half of a top-up may remain: no recorded row and no change to the balance.
    QCOMPARE(conta(QStringLiteral("SELECT count(*) FROM Ricariche")), 0);
    QCOMPARE(ConnessioneGrezza(m_indirizzo)
                 .valore(QStringLiteral("SELECT Saldo FROM Utenti"))
                 .toDouble(),
             0.0);
}

void TestGestoreArchivio::archivioVecchioRiceveLeRicariche() {
    // Makes the archive look like one created before top-ups were recorded.
    ConnessioneGrezza(m_indirizzo).esegui(QStringLiteral("DROP TABLE Ricariche"));
    const qint32 id = m_clienti->salva(
        cliente(QStringLiteral("mario"), QStringLiteral("Mario"), QStringLiteral("Rossi")),
        QStringLiteral("pw"));
    // The missing table is a fault of the archive, so the exception is ErroreArchivio and not the
    // ErroreDati of a wrong request.
    QVERIFY_THROWS_EXCEPTION(ErroreArchivio, m_clienti->ricarica(id, 5));
    QCOMPARE(m_clienti->leggi(id)->Saldo, 0.0); // the balance went back with the failed record

    // Brings the missing table back, with its five columns.
    AggiornamentoArchivio(m_indirizzo).VerificaPresenzaCampi();
    QCOMPARE(ConnessioneGrezza(m_indirizzo).campi(QStringLiteral("Ricariche")).size(), 5);
    // The same Clienti goes on working after the update. The balance is 5 and not 10, so nothing
    // of the failed attempt was left.
    QCOMPARE(m_clienti->ricarica(id, 5), 5.0);
    // The workstation works on the archive that has the new table.
    auto b = postazione();
    b->accedi(QStringLiteral("mario"), QStringLiteral("pw"));
    QVERIFY(b->stato.UtenteConnesso);
    b->sessione->btLogoutClick();
    QVERIFY(!b->stato.UtenteConnesso);
}

namespace {
// A session row as a workstation writes it; `fine` invalid: still open.
qint32 sessione(Archivio& a, qint32 idUtente, const QDateTime& inizio, const QDateTime& fine,
                const QString& host, const QString& log = {}) {
    // One operation covers the opening and the closing of the row, and ends when the function
    // returns.
    Operazione op(a);
    const qint32 id = a.aggiungiSessione(idUtente, inizio, host);
    if (fine.isValid())
        a.chiudiSessione(id, idUtente, fine, log);
    return id;
}
// The day m_clock is set to in preparaCaso; the two must stay the same, since top-ups made in the
// tests fall on it.
const QDate oggi(2026, 12, 15);
// Takes a day of December 2026.
QDateTime alle(int giorno, int ora, int minuto) {
    return QDateTime(QDate(2026, 12, giorno), QTime(ora, minuto));
}
} // namespace

void TestGestoreArchivio::storicoConFiltriETotali() {
    const qint32 mario = m_clienti->salva(
        cliente(QStringLiteral("mario"), QStringLiteral("Mario"), QStringLiteral("Rossi")),
        QStringLiteral("pw"));
    const qint32 anna = m_clienti->salva(
        cliente(QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Bianchi")),
        QStringLiteral("pw"));
    // Four sessions over three days: one finished on the 14th, two begun on the 15th, of which one
    // ends after midnight, and one still open on the 16th.
    sessione(*m_archivio, mario, alle(14, 9, 0), alle(14, 10, 0), QStringLiteral("PC01"));
    sessione(*m_archivio, mario, alle(15, 9, 0), alle(15, 9, 30), QStringLiteral("PC01"));
    sessione(*m_archivio, anna, alle(15, 23, 59), alle(16, 0, 1), QStringLiteral("PC02"));
    sessione(*m_archivio, anna, alle(16, 8, 0), QDateTime(), QStringLiteral("PC01"));

    StoricoSessioni storico(*m_archivio, m_clock);
    QCOMPARE(storico.cerca({}).size(), 4);
    // The filter's fields are day, customer and workstation, and an empty one does not restrict.
    // The day is that of the start, so the session that ends on the 16th at 0:01 is found under
    // the 15th.
    const auto delGiorno = storico.cerca({oggi, {}, {}});
    QCOMPARE(delGiorno.size(), 2);
    // The list runs from the newest start to the oldest.
    QCOMPARE(delGiorno[0].Login, QStringLiteral("anna"));
    QCOMPARE(delGiorno[0].Fine, alle(16, 0, 1));
    QCOMPARE(storico.cerca({{}, mario, {}}).size(), 2);
    // The workstation's name is matched without regard to letter case.
    QCOMPARE(storico.cerca({{}, {}, QStringLiteral("pc01")}).size(), 3);
    // The conditions apply together: on the 15th Anna was at PC02, so nothing is left.
    QCOMPARE(storico.cerca({oggi, anna, QStringLiteral("PC01")}).size(), 0);

    const auto totali = StoricoSessioni::totali(storico.cerca({}));
    // One total per day of start, newest first: the 16th, the 15th, the 14th.
    QCOMPARE(totali.size(), 3);
    QCOMPARE(totali[0].giorno, QDate(2026, 12, 16));
    QCOMPARE(totali[0].aperte, 1);
    QCOMPARE(totali[1].giorno, oggi);
    QCOMPARE(totali[1].sessioni, 2);
    // The session across midnight counts whole on the day it began: 1800 + 120 = 1920 seconds,
    // shown as 0:32:00.
    QCOMPARE(totali[1].secondi, 30 * 60 + 2 * 60);
    QCOMPARE(StoricoSessioni::durata(totali[1].secondi), QStringLiteral("0:32:00"));
    QCOMPARE(totali[2].secondi, 3600);

    // With the top-ups of the day (of the customer, when filtered by customer).
    m_clienti->ricarica(mario, 5);
    m_clienti->ricarica(anna, 2.5);
    // Moves the desk to the 16th, so that the next top-up falls on another day than the first two.
    m_clock.avanzaMs(86400 * 1000);
    m_clienti->ricarica(anna, 1);
    // Unlike the static totali() above, which sees nothing but the rows it is given, this one
    // reads the top-ups from the archive. The filter must be the one used for cerca(), or the two
    // halves of a day would cover different things.
    const auto conRicariche = storico.totali({}, storico.cerca({}));
    QCOMPARE(conRicariche.size(), 3);
    QCOMPARE(conRicariche[0].ricariche, 1.0);
    // 5 + 2,50 on the 15th, from both customers.
    QCOMPARE(conRicariche[1].ricariche, 7.5);
    QCOMPARE(conRicariche[1].secondi, totali[1].secondi);
    QCOMPARE(conRicariche[2].ricariche, 0.0);
    const FiltroSessioni diMario{oggi, mario, {}};
    const auto soloMario = storico.totali(diMario, storico.cerca(diMario));
    QCOMPARE(soloMario.size(), 1);
    QCOMPARE(soloMario[0].sessioni, 1);
    // Anna's 2,50 of the same day stays out, because the filter names Mario.
    QCOMPARE(soloMario[0].ricariche, 5.0);
}

// The prints as the workstations write them, read at the desk: by period and workstation, per
// day, in CSV, and in the day totals of the sessions.
void TestGestoreArchivio::stampeDelBanco() {
    const qint32 mario = m_clienti->salva(
        cliente(QStringLiteral("mario"), QStringLiteral("Mario"), QStringLiteral("Rossi")),
        QStringLiteral("pw"));
    sessione(*m_archivio, mario, alle(15, 9, 0), alle(15, 10, 0), QStringLiteral("PC01"));
    const auto stampa = [&](const char* lavoro, const QString& postazione, const QDateTime& quando,
                            int pagine, int copie, double importo) {
        RigaStampa s;
        s.IDUtente = mario;
        s.Postazione = postazione;
        s.Lavoro = QString::fromLatin1(lavoro);
        s.Pagine = pagine;
        s.Copie = copie;
        s.Importo = importo;
        s.Quando = quando;
        // A name that starts like a formula and holds quotes and a semicolon, for the check of the
        // CSV further down.
        s.Documento = QStringLiteral("=HYPERLINK(\"x\"); modulo");
        // The archive is opened and closed by hand around the charge, since no Operazione is used
        // here.
        m_archivio->apri();
        QCOMPARE(m_archivio->addebitaStampa(s, false).esito, Archivio::EsitoStampa::Addebitata);
        m_archivio->chiudi();
    };
    // Each print has its own job name. Two fall on the 15th, at different workstations, and one on
    // the 16th.
    stampa("zt/1/1", QStringLiteral("PC01"), alle(15, 9, 10), 3, 2, 0.6);
    stampa("zt/2/1", QStringLiteral("PC02"), alle(15, 9, 20), 1, 1, 0.5);
    stampa("zt/3/1", QStringLiteral("PC01"), alle(16, 8, 0), 2, 1, 0.2);

    StampeGestore stampe(*m_archivio);
    QCOMPARE(stampe.cerca(oggi, oggi).size(), 2);
    // Both ends of the period are included, so this takes in the 15th and the 16th, newest first.
    const auto periodo = stampe.cerca(oggi, oggi.addDays(1));
    QCOMPARE(periodo.size(), 3);
    QCOMPARE(periodo[0].Quando, alle(16, 8, 0));
    QCOMPARE(periodo[0].Cliente, QStringLiteral("Mario Rossi"));
    QCOMPARE(stampe.cerca(oggi, oggi.addDays(1), QStringLiteral("pc01")).size(), 2);
    // A period that ends before it starts is an error, not an empty result.
    QVERIFY_THROWS_EXCEPTION(ErroreDati, stampe.cerca(oggi, oggi.addDays(-1)));

    const auto totali = StampeGestore::totali(periodo);
    QCOMPARE(totali.size(), 2);
    // Index 0 is the 16th, since the days too run from the newest.
    QCOMPARE(totali[1].giorno, oggi);
    QCOMPARE(totali[1].stampe, 2);
    QCOMPARE(totali[1].pagine, 7); // 3 × 2 + 1
    QCOMPARE(totali[1].importo, 1.1);

    const QStringList csv = StampeGestore::csv(periodo).split(QStringLiteral("\r\n"));
    QCOMPARE(csv.size(), 5); // header, three rows, the empty end
    QVERIFY2(csv[3].contains(QStringLiteral(";3;2;no;0,60;addebitata")), qPrintable(csv[3]));
    // A document's name is never a formula for the spreadsheet.
    QVERIFY2(csv[3].contains(QStringLiteral("\"'=HYPERLINK(\"\"x\"\"); modulo\"")),
             qPrintable(csv[3]));

    StoricoSessioni storico(*m_archivio, m_clock);
    const auto delGiorno = storico.totali({oggi, {}, {}}, storico.cerca({oggi, {}, {}}));
    QCOMPARE(delGiorno.size(), 1);
    QCOMPARE(delGiorno[0].stampe, 1.1);
    const FiltroSessioni pc02{oggi, {}, QStringLiteral("PC02")};
    // PC02 had no session that day, yet its print alone gives a total for it. value(0) returns an
    // empty total if there were none, so the test would fail there and not crash.
    QCOMPARE(storico.totali(pc02, storico.cerca(pc02)).value(0).stampe, 0.5);
}

void TestGestoreArchivio::esportazioneCsv() {
    // Names a customer could have typed anywhere: formulas, separators, quotes, line breaks.
    RigaUtente u = cliente(QStringLiteral("=cmd|' /c calc'!a0"), QStringLiteral("Anna; \"Nina\""),
                           QStringLiteral("+39 Rossi"));
    const qint32 id = m_clienti->salva(u, QStringLiteral("pw"));
    sessione(*m_archivio, id, alle(15, 9, 0), alle(15, 10, 5), QStringLiteral("@PC01"));
    // This name needs both treatments: an apostrophe for the leading minus and quotes for the line
    // break. The session is left open to show what the export writes then.
    sessione(*m_archivio, id, alle(15, 11, 0), QDateTime(), QStringLiteral("-PC\n02"));

    StoricoSessioni storico(*m_archivio, m_clock);
    const QString csv = StoricoSessioni::csv(storico.cerca({oggi, {}, {}}));
    // A field that starts with =, +, - or @ gets an apostrophe in front, and one with a semicolon,
    // a quote or a line break is put in quotes. An open session has neither end nor duration; the
    // closed one lasted 65 minutes, written 1:05:00.
    QCOMPARE(csv,
             QStringLiteral(
                 "IDSessione;IDUtente;Login;Nome;Cognome;Postazione;Inizio;Fine;Durata;Aperta\r\n"
                 "2;1;'=cmd|' /c calc'!a0;\"Anna; \"\"Nina\"\"\";'+39 Rossi;\"'-PC\n02\";"
                 "15/12/2026 11:00:00;;;sì\r\n"
                 "1;1;'=cmd|' /c calc'!a0;\"Anna; \"\"Nina\"\"\";'+39 Rossi;'@PC01;"
                 "15/12/2026 09:00:00;15/12/2026 10:05:00;1:05:00;no\r\n"));

    const QString file = cartellaCaso().filePath(QStringLiteral("sessioni.csv"));
    salvaCsv(file, csv);
    QFile letto(file);
    QVERIFY(letto.open(QIODevice::ReadOnly));
    // The file begins with the UTF-8 byte order mark, by which spreadsheets recognise the
    // encoding. It is read without text mode, so the line ends are compared byte by byte.
    QCOMPARE(letto.readAll(), QByteArray("\xEF\xBB\xBF") + csv.toUtf8());
    // A folder that cannot be written: a clear message, no file.
    try {
        // The folder "manca" does not exist, and salvaCsv does not create it.
        salvaCsv(cartellaCaso().filePath(QStringLiteral("manca/sessioni.csv")), csv);
        QFAIL("scritto");
    } catch (const ErroreDati& e) {
        QVERIFY(
            QString::fromUtf8(e.what()).startsWith(QStringLiteral("Impossibile scrivere il file")));
    }
}

void TestGestoreArchivio::chiusuraDiUnaRigaRimastaAperta() {
    const qint32 id = m_clienti->salva(
        cliente(QStringLiteral("mario"), QStringLiteral("Mario"), QStringLiteral("Rossi")),
        QStringLiteral("pw"));
    // A workstation stopped dead during the session: the row stays open, the login is refused.
    const qint32 riga =
        sessione(*m_archivio, id, alle(15, 9, 0), QDateTime(), QStringLiteral("PC01"));
    // Written directly into the row, to see below that closing from the desk does not wipe the
    // log.
    ConnessioneGrezza(m_indirizzo)
        .esegui(QStringLiteral("UPDATE Sessioni SET Log = '15/12/2026*09:00:00*x\r\n'"));
    auto b = postazione();
    b->accedi(QStringLiteral("mario"), QStringLiteral("pw"));
    QVERIFY(!b->stato.UtenteConnesso);
    QCOMPARE(b->messaggi.testi(), QStringList{QString::fromUtf8(testi::utenteGiaConnesso)});

    StoricoSessioni storico(*m_archivio, m_clock);
    // Returns the id of the customer whose session it was, not that of the row.
    QCOMPARE(storico.chiudi(riga), id);
    // Reading the row needs an operation on the archive; this one stays in scope to the end of the
    // test.
    Operazione op(*m_archivio);
    const auto chiusa = m_archivio->sessione(riga);
    QVERIFY(chiusa && !chiusa->SessioneAperta);
    // The real end is unknown, so the row gets the desk's present time.
    QCOMPARE(chiusa->Fine, m_clock.adesso());
    QCOMPARE(chiusa->Log, QStringLiteral("15/12/2026*09:00:00*x\r\n")); // kept
    // Closed by hand, as op is still in scope. The refusals that follow then start from a closed
    // archive, and the last check shows that they leave it closed too.
    m_archivio->chiudi();
    try {
        storico.chiudi(riga);
        QFAIL("chiusa due volte");
    } catch (const ErroreArchivio& e) {
        // A row closed twice is refused by name, so the first end time cannot be overwritten.
        QCOMPARE(QString::fromUtf8(e.what()),
                 QStringLiteral("La sessione %1 è già chiusa").arg(riga));
    }
    QVERIFY_THROWS_EXCEPTION(ErroreArchivio, storico.chiudi(99));
    QVERIFY(!m_archivio->aperto());

    b->messaggi.svuota();
    // With the row closed, the login refused at the start goes through at the same workstation.
    b->accedi(QStringLiteral("mario"), QStringLiteral("pw"));
    QVERIFY(b->stato.UtenteConnesso);
}

void TestGestoreArchivio::programmiConcessiComeLiLeggeIlClient() {
    const qint32 id = m_clienti->salva(
        cliente(QStringLiteral("mario"), QStringLiteral("Mario"), QStringLiteral("Rossi")),
        QStringLiteral("pw"));
    Programmi programmi(*m_archivio);
    // An id of 0 makes salva() add a program and return its new id.
    const qint32 editor =
        programmi.salva({0, QStringLiteral("Editor"), QStringLiteral("/usr/bin/xedit")});
    const qint32 calc =
        programmi.salva({0, QStringLiteral("Calcolatrice"), QStringLiteral("/usr/bin/xcalc")});
    // The two just added and the browser, which a new archive already has.
    QCOMPARE(programmi.elenco().size(), 3);
    // Each entry is program, granted, started by itself. The calculator is marked to start by
    // itself but is not granted, so the client must not see it.
    programmi.impostaConcessioni(
        id, {{Programmi::idBrowser, true, true}, {editor, true, false}, {calc, false, true}});
    // Reads through programmiUtente, the archive's own function, and sorts, since the order is not
    // what is being checked.
    auto daiClient = [&] {
        Operazione op(*m_archivio);
        QStringList voci;
        for (const RigaProgramma& p : m_archivio->programmiUtente(id))
            voci << QStringLiteral("%1 %2 %3").arg(p.Descrizione, p.ExeName).arg(p.Autorun);
        voci.sort();
        return voci;
    };
    QCOMPARE(daiClient(), (QStringList{"Chromium IExplore.exe 1", "Editor /usr/bin/xedit 0"}));
    const auto concessioni = programmi.concessioni(id);
    // The desk's list also shows programs that are not granted, so that they can be ticked.
    QCOMPARE(concessioni.size(), 3);
    QVERIFY(concessioni[0].concessa && concessioni[0].autorun);
    QVERIFY(concessioni[1].concessa && !concessioni[1].autorun);
    QVERIFY(!concessioni[2].concessa);

    // Saving under an existing id changes the program in place, and the customer's grant goes with
    // it.
    programmi.salva({editor, QStringLiteral("Testi"), QStringLiteral("/usr/bin/mousepad")});
    programmi.rimuovi(calc);
    QCOMPARE(daiClient(), (QStringList{"Chromium IExplore.exe 1", "Testi /usr/bin/mousepad 0"}));
    programmi.rimuovi(editor);
    QCOMPARE(daiClient(), QStringList{"Chromium IExplore.exe 1"});
    // Removing a program takes its grants along, so the browser's is the one left.
    QCOMPARE(conta(QStringLiteral("SELECT count(*) FROM ApplicazioniUtente")), 1);

    // Refusals leave everything as it was.
    QVERIFY_THROWS_EXCEPTION(ErroreDati, programmi.rimuovi(Programmi::idBrowser));
    QVERIFY_THROWS_EXCEPTION(ErroreDati, programmi.salva({0, QString(), QStringLiteral("x")}));
    QVERIFY_THROWS_EXCEPTION(
        ErroreDati, programmi.salva({0, QString(51, QLatin1Char('d')), QStringLiteral("x")}));
    QVERIFY_THROWS_EXCEPTION(ErroreDati, programmi.impostaConcessioni(99, {{1, true, true}}));
    QVERIFY_THROWS_EXCEPTION(ErroreDati, programmi.concessioni(99));
    QCOMPARE(programmi.descrizioneCliente(id), QStringLiteral("Mario Rossi (mario)"));
    // This customer exists, so the refusal that follows is about the id itself and not about a
    // missing customer.
    ConnessioneGrezza(m_indirizzo)
        .esegui(QStringLiteral("INSERT INTO Utenti (IDUtente, Login) VALUES (40000, 'alto')"));
    QVERIFY_THROWS_EXCEPTION(ErroreDati, programmi.impostaConcessioni(40000, {{1, true, true}}));
    QCOMPARE(programmi.elenco().size(), 1);
    QCOMPARE(daiClient(), QStringList{"Chromium IExplore.exe 1"});
}

void TestGestoreArchivio::preferitiComeLiLeggeIlClient() {
    PreferitiGestore preferiti(*m_archivio);
    QVERIFY(preferiti.elenco().isEmpty());
    // Two entries share a title on purpose: the title is not a key, and the order of the list has
    // to be kept.
    const QList<RigaPreferito> lista{{QStringLiteral("Notizie"), QStringLiteral("http://a.it/n")},
                                     {QStringLiteral("Orari"), QStringLiteral("http://a.it/o")},
                                     {QStringLiteral("Notizie"), QStringLiteral("http://b.it/")}};
    // The first list is what the caller last read, the second what is to be stored. An empty first
    // list fits, because nothing is stored yet.
    preferiti.salva({}, lista);
    // Not sorted, unlike the programs: here the order is part of the result.
    auto daiClient = [&] {
        Operazione op(*m_archivio);
        QStringList voci;
        for (const RigaPreferito& p : m_archivio->preferiti())
            voci << p.Sito + QLatin1Char('=') + p.Url;
        return voci;
    };
    QCOMPARE(daiClient(),
             (QStringList{"Notizie=http://a.it/n", "Orari=http://a.it/o", "Notizie=http://b.it/"}));
    QList<RigaPreferito> cambiata = preferiti.elenco();
    cambiata.removeAt(1);
    cambiata[0].Url = QStringLiteral("https://a.it/notizie");
    // lista still matches what is stored, so the change is accepted, and from then on lista is out
    // of date.
    preferiti.salva(lista, cambiata);
    QCOMPARE(daiClient(), (QStringList{"Notizie=https://a.it/notizie", "Notizie=http://b.it/"}));

    // Read before the change above: another station's edit is never overwritten.
    QVERIFY_THROWS_EXCEPTION(ErroreDati, preferiti.salva(lista, {}));
    // The first argument is the present content, so these refusals come from the title alone: a
    // slash, a colon, a question mark, or nothing but a blank.
    for (const QString& sito :
         {QStringLiteral("a/b"), QStringLiteral("c:d"), QStringLiteral("?"), QStringLiteral(" ")})
        QVERIFY_THROWS_EXCEPTION(ErroreDati,
                                 preferiti.salva(cambiata, {{sito, QStringLiteral("http://x/")}}));
    // An address with a line break in it is refused as well.
    QVERIFY_THROWS_EXCEPTION(
        ErroreDati, preferiti.salva(cambiata, {{QStringLiteral("X"),
                                                QStringLiteral("http://x/\r\nIconFile=y")}}));
    QCOMPARE(daiClient(), (QStringList{"Notizie=https://a.it/notizie", "Notizie=http://b.it/"}));
}

void TestGestoreArchivio::ricercaClienti() {
    m_clienti->salva(
        cliente(QStringLiteral("mario"), QStringLiteral("Mario"), QStringLiteral("Rossi")),
        QStringLiteral("pw"));
    m_clienti->salva(
        cliente(QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Rossini")),
        QStringLiteral("pw"));
    // The % and the _ in these names are there to show that the search takes them literally.
    m_clienti->salva(
        cliente(QStringLiteral("100%"), QStringLiteral("Cento"), QStringLiteral("Per_cento")),
        QStringLiteral("pw"));
    auto logins = [&](const QString& testo) {
        QStringList l;
        for (const VoceCliente& v : m_clienti->cerca(testo))
            l << v.Login;
        return l;
    };
    // An empty text finds everybody, in order of surname: Per_cento, Rossi, Rossini. By login,
    // anna would come before mario.
    QCOMPARE(logins(QString()), (QStringList{"100%", "mario", "anna"}));
    // Part of a surname is enough, in either letter case.
    QCOMPARE(logins(QStringLiteral("ROSS")), (QStringList{"mario", "anna"}));
    QCOMPARE(logins(QStringLiteral("2")), QStringList{"anna"}); // its IDUtente
    QCOMPARE(logins(QStringLiteral("%")), QStringList{"100%"});
    // If the _ stood for any character, this would match the "ssi" of Rossi.
    QCOMPARE(logins(QStringLiteral("s_i")), QStringList{});
    QCOMPARE(logins(QStringLiteral("' OR 1=1 --")), QStringList{});
}

void TestGestoreArchivio::riconnessioneDopoUnGuasto() {
    m_clienti->salva(
        cliente(QStringLiteral("mario"), QStringLiteral("Mario"), QStringLiteral("Rossi")),
        QStringLiteral("pw"));
    // Makes sure the desk has used its connection once before it is cut.
    QCOMPARE(m_clienti->cerca(QString()).size(), 1);
    // The file engine has no server that could drop the connection, so there the test just repeats
    // the search.
    if (server()) {
        // The server ends the desk's kept connection (restart, network): the operation then
        // fails with a message, and the next one works on a new connection.
        cluster().interrompiConnessioni();
        QVERIFY_THROWS_EXCEPTION(ErroreArchivio, m_clienti->cerca(QString()));
    }
    QCOMPARE(m_clienti->cerca(QString()).size(), 1);
    // Writing works again too, not just reading; customer 1 is the one saved above.
    QCOMPARE(m_clienti->ricarica(1, 2), 2.0);
}

QTEST_GUILESS_MAIN(TestGestoreArchivio)
#include "test_gestore_archivio.moc"
