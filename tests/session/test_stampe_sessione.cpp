#include "Banco.h"

#include "archive/Stampe.h"
#include "finti/FakeCodaStampa.h"
#include "session/StampeSessione.h"
#include "session/TestiSessione.h"

#include <QSqlQuery>
#include <QTest>

using namespace zt;
using namespace zt::test;

namespace {

const QString kClienti = QStringLiteral("zentorival-clienti");
const QString kPostazione = QStringLiteral("POSTAZIONE1");

QString t(const char* testo) {
    return QString::fromUtf8(testo);
}

// What a test throws from an observed step: the client stops dead there, nothing after it runs.
struct Arresto {};

// A workstation with a customer logged in, its print queue and the print logic.
struct BancoStampe {
    Banco b;
    FakeCodaStampa coda;
    qint32 cliente = 0;

    BancoStampe(double saldo, bool prepagato) {
        b.config->PrezzoPagina = 0.10;
        b.config->PrezzoPaginaColore = 0.50;
        b.config->StampanteNegozio = QStringLiteral("Negozio");
        cliente = b.aggiungiUtente(QStringLiteral("mario"), QStringLiteral("pw"), saldo, prepagato);
        b.accedi(QStringLiteral("mario"), QStringLiteral("pw"));
        b.messaggi.svuota();
    }
    std::unique_ptr<StampeSessione> nuovaLogica() {
        return std::make_unique<StampeSessione>(
            StampeSessione::Contesto{coda, *b.archivio, b.statoSessione, *b.config, b.messaggi,
                                     b.clock, b.regionali, kClienti, kPostazione});
    }
    // The rows of `Stampe`: "pages×copies amount state" each.
    QStringList righe() {
        b.archivio->apri();
        QSqlDatabase db = QSqlDatabase::database(b.archivio->nomeConnessione(), false);
        QSqlQuery q(QStringLiteral("SELECT Pagine, Copie, Importo, Stato, IDUtente, IDSessione, "
                                   "Postazione FROM Stampe ORDER BY IDStampa"),
                    db);
        QStringList out;
        while (q.next()) {
            out << QStringLiteral("%1x%2 %3 %4")
                       .arg(q.value(0).toInt())
                       .arg(q.value(1).toInt())
                       .arg(q.value(2).toDouble())
                       .arg(q.value(3).toString());
            if (q.value(4).toInt() != cliente || q.value(6).toString() != kPostazione ||
                q.value(5).toInt() != b.stato.IDSessioneCorrente)
                out << QStringLiteral("riga di un altro");
        }
        q.finish();
        b.archivio->chiudi();
        return out;
    }
};

} // namespace

// The customers' prints at the workstation, on a real archive file and a print server in
// memory: the question, the charge once, the release once, and what is cancelled.
class TestStampeSessione : public QObject {
    Q_OBJECT
private slots:
    void unaStampa_data();
    void unaStampa();
    void arrestoTraAddebitoERilascio_data();
    void arrestoTraAddebitoERilascio();
    void secondaStampaSecondaDomanda();
    void logoutAnnullaLeAttese();
    void lavoriDiAltriAccountIntatti();
    void senzaSessioneSiAnnulla();
    void primaDelLoginSiAnnulla();
    void avvioSenzaRigheNonChiedeAlServer();
    void serverDiStampaGuasto();
};

// One job, one question, then a second look at the queue changes nothing: a job is asked,
// charged and released once.
void TestStampeSessione::unaStampa_data() {
    QTest::addColumn<int>("pagine"); // 0: the document cannot be counted
    QTest::addColumn<int>("copie");
    QTest::addColumn<bool>("colore");
    QTest::addColumn<bool>("prepagato");
    QTest::addColumn<double>("saldo");
    QTest::addColumn<double>("prezzo"); // PrezzoPagina
    QTest::addColumn<int>("risposta");
    QTest::addColumn<QString>("domanda"); // empty: none asked
    QTest::addColumn<QString>("messaggio");
    QTest::addColumn<double>("saldoDopo");
    QTest::addColumn<QStringList>("righe");
    QTest::addColumn<bool>("rilasciata");

    // Three pages in two copies: six pages, counted once (not times the copies again).
    QTest::newRow("3 pagine 2 copie, Si") << 3 << 2 << false << true << 5.0 << 0.10 << int(mrYes)
                                          << "Stampa di 6 pagine: € 0,60. Confermare?" << QString()
                                          << 4.4 << QStringList{"3x2 0.6 rilasciata"} << true;
    QTest::newRow("a colori") << 2 << 1 << true << true << 5.0 << 0.10 << int(mrYes)
                              << "Stampa di 2 pagine: € 1,00. Confermare?" << QString() << 4.0
                              << QStringList{"2x1 1 rilasciata"} << true;
    QTest::newRow("No") << 3 << 2 << false << true << 5.0 << 0.10 << int(mrNo)
                        << "Stampa di 6 pagine: € 0,60. Confermare?" << t(testi::stampaRifiutata)
                        << 5.0 << QStringList() << false;
    QTest::newRow("prepagato senza credito")
        << 3 << 2 << false << true << 0.59 << 0.10 << int(mrYes)
        << "Stampa di 6 pagine: € 0,60. Confermare?" << t(testi::stampaSenzaCredito) << 0.59
        << QStringList() << false;
    QTest::newRow("prepagato con il credito esatto")
        << 3 << 2 << false << true << 0.60 << 0.10 << int(mrYes)
        << "Stampa di 6 pagine: € 0,60. Confermare?" << QString() << 0.0
        << QStringList{"3x2 0.6 rilasciata"} << true;
    // A customer who pays at the desk afterwards may go below zero, as for his time.
    QTest::newRow("non prepagato senza credito")
        << 1 << 1 << false << false << 0.0 << 0.10 << int(mrYes)
        << "Stampa di 1 pagine: € 0,10. Confermare?" << QString() << -0.1
        << QStringList{"1x1 0.1 rilasciata"} << true;
    QTest::newRow("gratis ma registrata") << 4 << 1 << false << true << 1.0 << 0.0 << int(mrYes)
                                          << "Stampa di 4 pagine: € 0,00. Confermare?" << QString()
                                          << 1.0 << QStringList{"4x1 0 rilasciata"} << true;
    QTest::newRow("pagine non contabili")
        << 0 << 1 << false << true << 5.0 << 0.10 << int(mrYes) << QString()
        << t(testi::stampaIlleggibile) << 5.0 << QStringList() << false;
}

void TestStampeSessione::unaStampa() {
    QFETCH(int, pagine);
    QFETCH(int, copie);
    QFETCH(bool, colore);
    QFETCH(bool, prepagato);
    QFETCH(double, saldo);
    QFETCH(double, prezzo);
    QFETCH(int, risposta);
    QFETCH(QString, domanda);
    QFETCH(QString, messaggio);
    QFETCH(double, saldoDopo);
    QFETCH(QStringList, righe);
    QFETCH(bool, rilasciata);

    BancoStampe s(saldo, prepagato);
    QVERIFY(s.b.stato.UtenteConnesso);
    s.b.config->PrezzoPagina = prezzo;
    auto logica = s.nuovaLogica();
    const int id = s.coda.stampa(kClienti, pagine > 0 ? std::optional<int>(pagine) : std::nullopt,
                                 copie, colore);
    s.b.messaggi.risposte.push_back(risposta);
    logica->controlla();
    logica->controlla(); // the next tick

    QStringList attesi;
    if (!domanda.isEmpty())
        attesi << domanda;
    if (!messaggio.isEmpty())
        attesi << messaggio;
    QCOMPARE(s.b.messaggi.testi(), attesi);
    if (!domanda.isEmpty()) {
        QCOMPARE(s.b.messaggi.voci.front().pulsanti, unsigned(mbYes | mbNo));
        QCOMPARE(s.b.messaggi.voci.front().tipo, int(mtConfirmation));
    }
    QCOMPARE(s.b.saldo(s.cliente), saldoDopo);
    QCOMPARE(s.righe(), righe);
    const FakeCodaStampa::Voce& v = s.coda.lavori.at(id);
    QCOMPARE(v.rilasci, rilasciata ? 1 : 0);
    QCOMPARE(v.annullamenti, rilasciata ? 0 : 1);
    if (rilasciata) {
        QCOMPARE(v.stampante, QStringLiteral("Negozio"));
        QCOMPARE(s.b.stato.SaldoCorrente, saldoDopo);
    }
}

// The client stops dead right after the debit's commit, or right after the release before its
// row says so: the client started again releases what was paid, once, asks nothing and charges
// nothing more.
void TestStampeSessione::arrestoTraAddebitoERilascio_data() {
    QTest::addColumn<QString>("passo");
    QTest::newRow("dopo l'addebito") << "addebitata";
    QTest::newRow("dopo il rilascio") << "rilasciata";
}

void TestStampeSessione::arrestoTraAddebitoERilascio() {
    QFETCH(QString, passo);
    BancoStampe s(5.0, true);
    const int id = s.coda.stampa(kClienti, 3, 2);
    {
        auto logica = s.nuovaLogica();
        logica->osserva([&](const char* p) {
            if (passo == QLatin1String(p))
                throw Arresto{};
        });
        QVERIFY_THROWS_EXCEPTION(Arresto, logica->controlla());
    }
    s.b.archivio->chiudi(); // the dead client's connection goes with it
    QCOMPARE(s.b.saldo(s.cliente), 4.4);
    QCOMPARE(s.righe(), QStringList{"3x2 0.6 addebitata"});
    QCOMPARE(s.coda.lavori.at(id).rilasci, passo == QLatin1String("rilasciata") ? 1 : 0);

    s.b.messaggi.svuota();
    auto riavviata = s.nuovaLogica();
    riavviata->avvio(); // the restarted client's first look, at its login window
    QCOMPARE(s.righe(), QStringList{"3x2 0.6 rilasciata"});
    riavviata->controlla();
    riavviata->controlla();
    QCOMPARE(s.b.messaggi.testi(), QStringList());
    QCOMPARE(s.b.saldo(s.cliente), 4.4);
    QCOMPARE(s.righe(), QStringList{"3x2 0.6 rilasciata"});
    QCOMPARE(s.coda.lavori.at(id).rilasci, 1);
    QCOMPARE(s.coda.lavori.at(id).annullamenti, 0);
}

// Printing again is a second job with its own question and its own charge.
void TestStampeSessione::secondaStampaSecondaDomanda() {
    BancoStampe s(5.0, true);
    auto logica = s.nuovaLogica();
    const int primo = s.coda.stampa(kClienti, 2);
    logica->controlla();
    const int secondo = s.coda.stampa(kClienti, 2);
    logica->controlla();
    logica->controlla();
    QCOMPARE(s.b.messaggi.testi(), (QStringList{"Stampa di 2 pagine: € 0,20. Confermare?",
                                                "Stampa di 2 pagine: € 0,20. Confermare?"}));
    QCOMPARE(s.b.saldo(s.cliente), 4.6);
    QCOMPARE(s.righe(), (QStringList{"2x1 0.2 rilasciata", "2x1 0.2 rilasciata"}));
    QCOMPARE(s.coda.lavori.at(primo).rilasci, 1);
    QCOMPARE(s.coda.lavori.at(secondo).rilasci, 1);
}

// Jobs still waiting at logout are cancelled, unpaid; a paid one still goes to the printer.
void TestStampeSessione::logoutAnnullaLeAttese() {
    BancoStampe s(5.0, true);
    auto logica = s.nuovaLogica();
    const int pagato = s.coda.stampa(kClienti, 1);
    logica->osserva([](const char* p) {
        if (QByteArray(p) == "addebitata")
            throw Arresto{};
    });
    QVERIFY_THROWS_EXCEPTION(Arresto, logica->controlla());
    logica->osserva({});
    const int inAttesa = s.coda.stampa(kClienti, 4);
    const int altro = s.coda.stampa(QStringLiteral("operatore"), 4);
    s.b.sessione->btLogoutClick();
    logica->logout();
    QCOMPARE(s.coda.lavori.at(inAttesa).annullamenti, 1);
    QCOMPARE(s.coda.lavori.at(inAttesa).rilasci, 0);
    QCOMPARE(s.coda.lavori.at(pagato).rilasci, 1);
    QCOMPARE(s.coda.lavori.at(pagato).annullamenti, 0);
    QCOMPARE(s.coda.lavori.at(altro).stato, FakeCodaStampa::Stato::Trattenuto);
    QCOMPARE(s.coda.lavori.at(altro).annullamenti, 0);
}

// Another account's jobs on the same queue: never asked about, released or cancelled.
void TestStampeSessione::lavoriDiAltriAccountIntatti() {
    BancoStampe s(5.0, true);
    auto logica = s.nuovaLogica();
    const int altro = s.coda.stampa(QStringLiteral("operatore"), 10);
    logica->controlla();
    s.b.sessione->btLogoutClick();
    logica->logout();
    logica->controlla();
    QCOMPARE(s.b.messaggi.testi(), QStringList());
    QCOMPARE(s.coda.lavori.at(altro).stato, FakeCodaStampa::Stato::Trattenuto);
    QCOMPARE(s.righe(), QStringList());
}

// A customer's job with nobody logged in (printed as the session ended) is cancelled, unasked.
void TestStampeSessione::senzaSessioneSiAnnulla() {
    BancoStampe s(5.0, true);
    auto logica = s.nuovaLogica();
    s.b.sessione->btLogoutClick();
    s.b.messaggi.svuota();
    const int id = s.coda.stampa(kClienti, 1);
    logica->controlla();
    QCOMPARE(s.b.messaggi.testi(), QStringList());
    QCOMPARE(s.coda.lavori.at(id).annullamenti, 1);
    QCOMPARE(s.b.saldo(s.cliente), 5.0);
}

// A customer's job made before the session began (the queue is looked at only during
// sessions): cancelled unasked at the login, never offered to the next customer. One made since
// the session began, before the login was told, is the customer's and is asked about.
void TestStampeSessione::primaDelLoginSiAnnulla() {
    BancoStampe s(5.0, true);
    auto logica = s.nuovaLogica();
    const int prima = s.coda.stampa(kClienti, 1);
    s.coda.lavori.at(prima).lavoro.creato = 1'700'000'000; // long before the session
    const int altro = s.coda.stampa(QStringLiteral("operatore"), 1);
    s.coda.lavori.at(altro).lavoro.creato = 1'700'000'000;
    const int appena = s.coda.stampa(kClienti, 1); // made after the session's start
    logica->login();
    QCOMPARE(s.b.messaggi.testi(), QStringList{"Stampa di 1 pagine: € 0,10. Confermare?"});
    QCOMPARE(s.coda.lavori.at(prima).annullamenti, 1);
    QCOMPARE(s.coda.lavori.at(prima).rilasci, 0);
    QCOMPARE(s.coda.lavori.at(appena).rilasci, 1);
    QCOMPARE(s.coda.lavori.at(altro).stato, FakeCodaStampa::Stato::Trattenuto);
    QCOMPARE(s.b.saldo(s.cliente), 4.9);
}

// The start with nothing left to release does not touch the print server (whose library the
// client would then load at its login window); an unreachable server at the start is no fault.
void TestStampeSessione::avvioSenzaRigheNonChiedeAlServer() {
    BancoStampe s(5.0, true);
    auto logica = s.nuovaLogica();
    logica->avvio();
    QCOMPARE(s.coda.chiamate, 0);
    s.coda.guasto = true;
    logica->avvio();
    QCOMPARE(s.coda.chiamate, 0);
}

// An unreachable print server: nothing asked, nothing charged; once it answers, the job is
// asked about as usual.
void TestStampeSessione::serverDiStampaGuasto() {
    BancoStampe s(5.0, true);
    auto logica = s.nuovaLogica();
    const int id = s.coda.stampa(kClienti, 1);
    s.coda.guasto = true;
    logica->controlla();
    QCOMPARE(s.b.messaggi.testi(), QStringList());
    s.coda.guasto = false;
    logica->controlla();
    QCOMPARE(s.b.messaggi.testi(), QStringList{"Stampa di 1 pagine: € 0,10. Confermare?"});
    QCOMPARE(s.coda.lavori.at(id).rilasci, 1);
    QCOMPARE(s.b.saldo(s.cliente), 4.9);
}

QTEST_GUILESS_MAIN(TestStampeSessione)
#include "test_stampe_sessione.moc"
