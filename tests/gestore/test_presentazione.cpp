// The station's handshake over real loopback sockets: the station announces itself, the
// workstation's own link (CollegamentoGestore) introduces itself and answers the keep-alive;
// a workstation that stops answering is shown as disconnected, and the same computer on a new
// connection takes its row back. Older peers on either end (a raw socket speaking only today's
// lines, an older manager that never announces itself) see exactly today's bytes.
#include "ComandiFinti.h"
#include "ComandiStazioneFinti.h"
#include "config/TConfig.h"
#include "finti/FakeClock.h"
#include "finti/FakeMessaggi.h"
#include "finti/FakeRegionalSettings.h"
#include "finti/FakeSchedaRete.h"
#include "finti/FakeSystemInfo.h"
#include "gestore/postazioni/AvvisiSessioni.h"
#include "gestore/postazioni/AzioniPostazioni.h"
#include "gestore/postazioni/ModelloPostazioni.h"
#include "gestore/postazioni/NomiComputer.h"
#include "gestore/postazioni/RegistroPostazioni.h"
#include "link/Protocollo.h"
#include "platform/codepage/CodePage.h"
#include "platform/network/IRisveglio.h"
#include "session/CollegamentoGestore.h"
#include "support/Supporto.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace zt;

namespace {

constexpr int attesa = 20000;
const QByteArray presentazione("TipoMessaggio=100\r\nVersione=1\r\n");

// Records the wake-ups it is asked for.
struct RisveglioFinto final : IRisveglio {
    QStringList svegliati;
    QString sveglia(const QString& mac) override {
        svegliati << mac;
        return {};
    }
};

// What the table says of one workstation.
struct ModelloStato {
    bool presentata = false;
    zt::Postazione::Stato stato = zt::Postazione::Stato::Disconnessa;
};

// Everything a socket receives until it is `atteso` (reads may come in pieces).
bool riceve(QTcpSocket& s, const QByteArray& atteso) {
    QByteArray ricevuti;
    return QTest::qWaitFor(
               [&] {
                   ricevuti += s.readAll();
                   return ricevuti.size() >= atteso.size();
               },
               attesa) &&
           ricevuti == atteso;
}

// A workstation's link as the program builds it, with its commands recorded.
struct Client {
    test::ComandiFinti comandi;
    test::ComandiStazioneFinti stazione;
    FakeSchedaRete scheda;
    std::unique_ptr<CollegamentoGestore> link;
};

} // namespace

class TestPresentazione : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void postazioneNuovaSiPresenta();
    void postazioneVecchiaRiceveSoloLaPresentazione();
    void avvertenzaDellaPostazioneSullaRiga();
    void postazioneMutaDiventaDisconnessa();
    void stessoComputerRiprendeLaRiga();
    void rimozioneSoloDelleDisconnesse();
    void comandiNuoviArrivanoAlClient();
    void avvisiDiAccessoEFineConRicevuta();
    void comandiDelBanco_data();
    void comandiDelBanco();
    void gestoreVecchioVedeIByteDiOggi_data();
    void gestoreVecchioVedeIByteDiOggi();

private:
    std::unique_ptr<Client> collega(const QString& computer);
    int riga() const { return m_registro->postazioni().size() == 1 ? 0 : -1; }
    const zt::Postazione& prima() const { return m_registro->postazioni().front(); }

    FakeClock m_clock;
    FakeMessaggi m_messaggi;
    FakeRegionalSettings m_regionali;
    CodePage m_codePage;
    NomiComputerDns m_nomi;
    std::unique_ptr<RegistroPostazioni> m_registro;
};

void TestPresentazione::init() {
    m_clock.imposta(QDateTime(QDate(2026, 12, 15), QTime(10, 0, 0)));
    m_registro = std::make_unique<RegistroPostazioni>(RegistroPostazioni::Servizi{
        m_clock, m_messaggi, m_nomi, nullptr, QLatin1Char(','), m_codePage});
    // Rounds of keep-alive only when the test calls verifica(), on the test's clock.
    m_registro->attivaPresentazione(24 * 3600 * 1000, RegistroPostazioni::limiteSilenzio);
    QVERIFY(m_registro->ascolta(QHostAddress(QStringLiteral("127.0.0.1")), 0));
}

void TestPresentazione::cleanup() {
    m_registro.reset();
}

std::unique_ptr<Client> TestPresentazione::collega(const QString& computer) {
    auto p = std::make_unique<Client>();
    p->link = std::make_unique<CollegamentoGestore>(QStringLiteral("127.0.0.1"), m_messaggi,
                                                    m_regionali, m_codePage, m_registro->porta());
    p->link->impostaDestinatario(&p->comandi);
    p->link->impostaStazione(&p->stazione);
    p->link->impostaIdentita({computer, QStringLiteral("3.1.0"), &p->scheda});
    p->link->impostaIntervalloRiconnessione(200);
    p->link->apri();
    return p;
}

void TestPresentazione::postazioneNuovaSiPresenta() {
    auto p = collega(QStringLiteral("PC07"));
    p->stazione.fuori = true; // as a client restarted out of service says
    QTRY_VERIFY_WITH_TIMEOUT(!m_registro->postazioni().isEmpty() && prima().presentata, attesa);
    QVERIFY(p->link->stazionePresentata());
    QCOMPARE(prima().nomeComputer, QStringLiteral("PC07"));
    QCOMPARE(prima().versione, QStringLiteral("3.1.0"));
    QCOMPARE(prima().mac, QStringLiteral("52:54:00:12:34:56"));
    QVERIFY(prima().fuoriServizio);
    QCOMPARE(p->scheda.chiesto, QStringLiteral("127.0.0.1"));
    // The reverse lookup that answers later does not rename it.
    QTest::qWait(200);
    QCOMPARE(prima().nomeComputer, QStringLiteral("PC07"));
    QVERIFY(m_messaggi.voci.empty());
}

// A workstation of today: it gets the announcement, ignores it, and nothing else is ever sent to
// it; silence does not make it disconnected (only TCP tells when it goes).
void TestPresentazione::postazioneVecchiaRiceveSoloLaPresentazione() {
    QTcpSocket vecchia;
    vecchia.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), m_registro->porta());
    QVERIFY(vecchia.waitForConnected(attesa));
    QVERIFY(riceve(vecchia, presentazione));
    vecchia.write("TipoMessaggio=1\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(riga() == 0 && prima().stato == zt::Postazione::Stato::Occupata,
                             attesa);
    QVERIFY(!prima().presentata);
    m_clock.avanzaSecondi(3600);
    m_registro->verifica();
    QVERIFY(!m_registro->inviaNuovo(prima().numero, collegamento::Servizio{true}));
    QTest::qWait(300);
    QCOMPARE(vecchia.readAll(), QByteArray());
    QCOMPARE(prima().stato, zt::Postazione::Stato::Occupata);
    QCOMPARE(vecchia.state(), QAbstractSocket::ConnectedState);
}

// A workstation whose browser policies are not in force says so after its identity: the desk
// shows it beside the state, on every new connection, until the workstation takes it back. The
// identity's own bytes are those of before, and the warning is a message of its own.
void TestPresentazione::avvertenzaDellaPostazioneSullaRiga() {
    const QString avvertenza = QStringLiteral("Politiche di Chromium non in vigore");
    auto p = std::make_unique<Client>();
    p->link = std::make_unique<CollegamentoGestore>(QStringLiteral("127.0.0.1"), m_messaggi,
                                                    m_regionali, m_codePage, m_registro->porta());
    p->link->impostaStazione(&p->stazione);
    p->link->impostaIdentita({QStringLiteral("PC09"), QStringLiteral("3.1.0"), &p->scheda});
    p->link->impostaAvvertenza(avvertenza);
    p->link->impostaIntervalloRiconnessione(200);
    p->link->apri();
    QTRY_VERIFY_WITH_TIMEOUT(!m_registro->postazioni().isEmpty() && prima().presentata &&
                                 prima().avvertenza == avvertenza,
                             attesa);
    QCOMPARE(ModelloPostazioni::testoStato(prima()),
             QString::fromUtf8("Libera – Politiche di Chromium non in vigore"));
    p->link->impostaAvvertenza({});
    QTRY_COMPARE_WITH_TIMEOUT(prima().avvertenza, QString(), attesa);
    QCOMPARE(ModelloPostazioni::testoStato(prima()), QStringLiteral("Libera"));

    // What a station reads after its announcement: the identity exactly as before, then the
    // warning, a type an older station does not know (and so ignores).
    QTcpServer stazione;
    QVERIFY(stazione.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    FakeSchedaRete scheda;
    CollegamentoGestore link(QStringLiteral("127.0.0.1"), m_messaggi, m_regionali, m_codePage,
                             stazione.serverPort());
    link.impostaIdentita({QStringLiteral("PC09"), QStringLiteral("3.1.0"), &scheda});
    link.impostaAvvertenza(avvertenza);
    link.apri();
    QVERIFY(stazione.waitForNewConnection(attesa));
    QTcpSocket* s = stazione.nextPendingConnection();
    QTRY_VERIFY_WITH_TIMEOUT(link.connesso(), attesa);
    s->write(presentazione);
    QVERIFY(riceve(*s, "TipoMessaggio=101\r\nComputer=PC09\r\nVersione=3.1.0\r\n"
                       "MAC=52:54:00:12:34:56\r\nFuoriServizio=0\r\n"
                       "TipoMessaggio=111\r\nTesto=Politiche di Chromium non in vigore\r\n"));
    const auto letta = collegamento::leggiRichiesta(
        {QStringLiteral("TipoMessaggio=111"), QStringLiteral("Testo=") + avvertenza},
        QLatin1Char(','));
    QVERIFY(letta.messaggio &&
            *letta.messaggio == collegamento::Messaggio{collegamento::Avvertenza{avvertenza}});
    QVERIFY(m_messaggi.voci.empty());
}

// A workstation that answers stays; one that has introduced itself and then says nothing for
// longer than the limit (frozen, unplugged) is shown as disconnected and its socket closed.
void TestPresentazione::postazioneMutaDiventaDisconnessa() {
    auto viva = collega(QStringLiteral("PC01"));
    QTcpSocket muta;
    muta.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), m_registro->porta());
    QVERIFY(muta.waitForConnected(attesa));
    QVERIFY(riceve(muta, presentazione));
    muta.write(collegamento::codifica(
        collegamento::Identita{QStringLiteral("PC02"), QStringLiteral("3.1.0"), {}, false},
        QLatin1Char(','), m_codePage));
    const auto stato = [&](const QString& nome) {
        for (const auto& p : m_registro->postazioni()) {
            if (p.nomeComputer == nome)
                return ModelloStato{p.presentata, p.stato};
        }
        return ModelloStato{};
    };
    QTRY_VERIFY_WITH_TIMEOUT(stato(QStringLiteral("PC01")).presentata &&
                                 stato(QStringLiteral("PC02")).presentata,
                             attesa);
    // Rounds within the limit: both asked, the link answers.
    for (int i = 0; i < 3; ++i) {
        m_clock.avanzaSecondi(5);
        m_registro->verifica();
        QVERIFY(riceve(muta, "TipoMessaggio=102\r\n"));
        QTest::qWait(100); // the link's answer arrives and is its sign of life
    }
    QCOMPARE(stato(QStringLiteral("PC02")).stato, zt::Postazione::Stato::Libera);
    m_clock.avanzaSecondi(5);
    m_registro->verifica();
    QTRY_COMPARE_WITH_TIMEOUT(stato(QStringLiteral("PC02")).stato,
                              zt::Postazione::Stato::Disconnessa, attesa);
    QCOMPARE(stato(QStringLiteral("PC01")).stato, zt::Postazione::Stato::Libera);
    QTRY_COMPARE_WITH_TIMEOUT(muta.state(), QAbstractSocket::UnconnectedState, attesa);
}

void TestPresentazione::stessoComputerRiprendeLaRiga() {
    auto p = collega(QStringLiteral("PC03"));
    QTRY_VERIFY_WITH_TIMEOUT(riga() == 0 && prima().presentata, attesa);
    const int numero = prima().numero;
    p.reset();
    QTRY_COMPARE_WITH_TIMEOUT(prima().stato, zt::Postazione::Stato::Disconnessa, attesa);
    // Another computer first: it gets a row of its own.
    auto altro = collega(QStringLiteral("PC04"));
    QTRY_COMPARE_WITH_TIMEOUT(m_registro->postazioni().size(), 2, attesa);
    QTRY_VERIFY_WITH_TIMEOUT(m_registro->postazioni().at(1).presentata, attesa);
    QCOMPARE(m_registro->postazioni().at(1).nomeComputer, QStringLiteral("PC04"));
    auto diNuovo = collega(QStringLiteral("pc03"));
    QTRY_VERIFY_WITH_TIMEOUT(m_registro->postazioni().size() == 2 &&
                                 prima().stato == zt::Postazione::Stato::Libera,
                             attesa);
    // The row is taken by the address at once; the name comes with the introduction.
    QTRY_COMPARE_WITH_TIMEOUT(prima().nomeComputer, QStringLiteral("pc03"), attesa);
    QCOMPARE(prima().numero, numero);
    // Its commands reach the new connection.
    QVERIFY(m_registro->inviaNuovo(numero, collegamento::Avviso{QStringLiteral("Ciao"), 5}));
    QTRY_COMPARE_WITH_TIMEOUT(diNuovo->stazione.avvisi.size(), 1, attesa);
    QVERIFY(altro->stazione.avvisi.isEmpty());
}

void TestPresentazione::rimozioneSoloDelleDisconnesse() {
    auto p = collega(QStringLiteral("PC05"));
    QTRY_VERIFY_WITH_TIMEOUT(riga() == 0 && prima().presentata, attesa);
    const int numero = prima().numero;
    QVERIFY(!m_registro->rimuovi(numero));
    p.reset();
    QTRY_COMPARE_WITH_TIMEOUT(prima().stato, zt::Postazione::Stato::Disconnessa, attesa);
    QVERIFY(m_registro->rimuovi(numero));
    QVERIFY(m_registro->postazioni().isEmpty());
    QVERIFY(!m_registro->rimuovi(numero));
}

void TestPresentazione::comandiNuoviArrivanoAlClient() {
    auto p = collega(QStringLiteral("PC06"));
    QTRY_VERIFY_WITH_TIMEOUT(riga() == 0 && prima().presentata, attesa);
    const int n = prima().numero;
    QVERIFY(
        m_registro->inviaNuovo(n, collegamento::Avviso{QStringLiteral("Si chiude alle 20"), 30}));
    QVERIFY(m_registro->inviaNuovo(n, collegamento::Servizio{true}));
    QVERIFY(m_registro->inviaNuovo(n, collegamento::Spegnimento{true}));
    QVERIFY(m_registro->inviaNuovo(n, collegamento::Spegnimento{false}));
    QTRY_COMPARE_WITH_TIMEOUT(p->stazione.spegnimenti, (QList<bool>{true, false}), attesa);
    QCOMPARE(p->stazione.avvisi,
             (QList<QPair<QString, int>>{qMakePair(QStringLiteral("Si chiude alle 20"), 30)}));
    QVERIFY(p->stazione.fuori);
    QCOMPARE(p->comandi.chiusure, 0);
    QVERIFY(m_messaggi.voci.empty());
}

// The desk's notice line on a login and at the end of the session, with the customer's time and
// amount from the shared tariff, and the receipt of that session.
void TestPresentazione::avvisiDiAccessoEFineConRicevuta() {
    QTemporaryDir dir;
    test::scriviFile(dir.filePath(QStringLiteral("ZentorivalExplorer.ini")),
                     "[Varie]\r\nCostoOrario=3\r\nAddebitoAllaConnessione=0,5\r\n");
    FakeSystemInfo sistema;
    const TConfig config = test::configDiProva(dir.path(), m_codePage, m_regionali, sistema);
    AvvisiSessioni avvisi(*m_registro, config, m_clock, m_regionali);
    QStringList detti;
    connect(&avvisi, &AvvisiSessioni::avviso, this, [&](const QString& t) { detti << t; });
    auto p = collega(QStringLiteral("PC09"));
    QTRY_VERIFY_WITH_TIMEOUT(riga() == 0 && prima().presentata, attesa);
    p->link->NotificaConnessione(true);
    QTRY_COMPARE_WITH_TIMEOUT(detti.size(), 1, attesa);
    QVERIFY(!avvisi.ultimaFinita());
    m_clock.avanzaSecondi(20 * 60 + 5);
    p->link->NotificaConnessione(false);
    QTRY_COMPARE_WITH_TIMEOUT(detti.size(), 2, attesa);
    QCOMPARE(detti, (QStringList{QStringLiteral("10:00:00 PC09: accesso"),
                                 QStringLiteral("10:20:05 PC09: fine della sessione, 00:20:05, "
                                                "€ 1,50")}));
    QCOMPARE(avvisi.ultimo(), detti.back());
    QVERIFY(avvisi.ultimaFinita());
    QCOMPARE(avvisi.ricevuta(*avvisi.ultimaFinita()),
             (QStringList{QStringLiteral("Ricevuta"), QStringLiteral("Cliente: -"),
                          QStringLiteral("Postazione: PC09"),
                          QStringLiteral("Inizio: 15/12/2026 10:00:00"),
                          QStringLiteral("Fine: 15/12/2026 10:20:05"),
                          QStringLiteral("Durata: 00:20:05"), QStringLiteral("Importo: € 1,50")}));
}

void TestPresentazione::comandiDelBanco_data() {
    QTest::addColumn<QString>("postazione"); // "nuova", "vecchia" or "spenta" (disconnected)
    QTest::addColumn<QString>("comando");
    QTest::addColumn<int>("risposta");      // the operator's answer to the question
    QTest::addColumn<QStringList>("testi"); // what the operator reads
    QTest::addColumn<QByteArray>("byte");   // what the workstation receives after the greeting
    QTest::addColumn<bool>("esito");

    const auto t = [](std::initializer_list<const char*> l) {
        QStringList out;
        for (const char* s : l)
            out << QString::fromUtf8(s);
        return out;
    };
    QTest::newRow("messaggio confermato")
        << "nuova"
        << "messaggio" << int(mrYes) << t({"Inviare il messaggio alla postazione PC10?"})
        << QByteArray("TipoMessaggio=104\r\nTesto=Si chiude alle 20\r\nSecondi=60\r\n") << true;
    QTest::newRow("messaggio non confermato")
        << "nuova"
        << "messaggio" << int(mrNo) << t({"Inviare il messaggio alla postazione PC10?"})
        << QByteArray() << false;
    QTest::newRow("messaggio a chi non lo conosce")
        << "vecchia"
        << "messaggio" << int(mrYes)
        << t({"Nessuna delle postazioni scelte è connessa e può ricevere messaggi."})
        << QByteArray() << false;
    QTest::newRow("fuori servizio")
        << "nuova"
        << "fuori" << int(mrYes)
        << t({"Mettere fuori servizio la postazione PC10? Nessun cliente potrà accedervi fino "
              "al ritorno in servizio."})
        << QByteArray("TipoMessaggio=105\r\nStato=1\r\n") << true;
    QTest::newRow("in servizio") << "nuova"
                                 << "in" << int(mrYes)
                                 << t({"Rimettere in servizio la postazione PC10?"})
                                 << QByteArray("TipoMessaggio=105\r\nStato=0\r\n") << true;
    QTest::newRow("fuori servizio a chi non lo conosce")
        << "vecchia"
        << "fuori" << int(mrYes)
        << t({"La postazione %1 ha un programma che non conosce questo comando: "
              "aggiornarla."})
        << QByteArray() << false;
    QTest::newRow("spegni") << "nuova"
                            << "spegni" << int(mrYes) << t({"Spegnere la postazione PC10?"})
                            << QByteArray("TipoMessaggio=106\r\n") << true;
    QTest::newRow("riavvia") << "nuova"
                             << "riavvia" << int(mrYes) << t({"Riavviare la postazione PC10?"})
                             << QByteArray("TipoMessaggio=107\r\n") << true;
    QTest::newRow("spegni una spenta")
        << "spenta"
        << "spegni" << int(mrYes) << t({"La postazione PC10 non è connessa."}) << QByteArray()
        << false;
    QTest::newRow("accendi una spenta")
        << "spenta"
        << "accendi" << int(mrYes) << t({"Accendere la postazione PC10?"}) << QByteArray() << true;
    QTest::newRow("accendi una accesa")
        << "nuova"
        << "accendi" << int(mrYes) << t({"La postazione PC10 è già accesa."}) << QByteArray()
        << false;
    QTest::newRow("togli una spenta")
        << "spenta"
        << "togli" << int(mrYes) << t({"Togliere dalla tabella la postazione PC10?"})
        << QByteArray() << true;
    QTest::newRow("togli una connessa")
        << "nuova"
        << "togli" << int(mrYes)
        << t({"La postazione PC10 è connessa: si può togliere solo una postazione disconnessa."})
        << QByteArray() << false;
}

// Each command of the desk: its question or its refusal in Italian, and the exact bytes that
// reach a workstation that introduced itself (a raw socket here); nothing without the yes.
void TestPresentazione::comandiDelBanco() {
    QFETCH(QString, postazione);
    QFETCH(QString, comando);
    QFETCH(int, risposta);
    QFETCH(QStringList, testi);
    QFETCH(QByteArray, byte);
    QFETCH(bool, esito);

    RisveglioFinto risveglio;
    AzioniPostazioni azioni(*m_registro, nullptr, m_messaggi, m_regionali, m_clock);
    azioni.impostaRisveglio(&risveglio);
    QTcpSocket s;
    s.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), m_registro->porta());
    QVERIFY(s.waitForConnected(attesa));
    QVERIFY(riceve(s, presentazione));
    if (postazione != QLatin1String("vecchia")) {
        s.write(collegamento::codifica(
            collegamento::Identita{QStringLiteral("PC10"), QStringLiteral("3.1.0"),
                                   QStringLiteral("52:54:00:12:34:56"), false},
            QLatin1Char(','), m_codePage));
        QTRY_VERIFY_WITH_TIMEOUT(riga() == 0 && prima().presentata, attesa);
    } else {
        // An older workstation is named by the reverse lookup of its address.
        QTRY_VERIFY_WITH_TIMEOUT(riga() == 0 && !prima().nomeComputer.isEmpty(), attesa);
        for (QString& testo : testi) {
            if (testo.contains(QLatin1String("%1")))
                testo = testo.arg(prima().nomeComputer);
        }
    }
    if (postazione == QLatin1String("spenta")) {
        s.disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(prima().stato, zt::Postazione::Stato::Disconnessa, attesa);
    }
    const int numero = prima().numero;
    m_messaggi.svuota();
    m_messaggi.risposte = {risposta};

    bool fatto = false;
    if (comando == QLatin1String("messaggio"))
        fatto = azioni.inviaMessaggio({numero}, QStringLiteral("Si chiude alle 20")) > 0;
    else if (comando == QLatin1String("fuori") || comando == QLatin1String("in"))
        fatto = azioni.impostaServizio(numero, comando == QLatin1String("fuori"));
    else if (comando == QLatin1String("spegni") || comando == QLatin1String("riavvia"))
        fatto = azioni.spegni(numero, comando == QLatin1String("riavvia"));
    else if (comando == QLatin1String("accendi"))
        fatto = azioni.accendi(numero);
    else if (comando == QLatin1String("togli"))
        fatto = azioni.rimuovi(numero);

    QCOMPARE(fatto, esito);
    QCOMPARE(m_messaggi.testi(), testi);
    if (!byte.isEmpty())
        QVERIFY(riceve(s, byte));
    QTest::qWait(100);
    QCOMPARE(s.readAll(), QByteArray());
    QCOMPARE(risveglio.svegliati, comando == QLatin1String("accendi") && esito
                                      ? QStringList{QStringLiteral("52:54:00:12:34:56")}
                                      : QStringList{});
    if (comando == QLatin1String("togli"))
        QCOMPARE(m_registro->postazioni().isEmpty(), esito);
}

void TestPresentazione::gestoreVecchioVedeIByteDiOggi_data() {
    QTest::addColumn<QByteArray>("dalGestore");
    QTest::newRow("nulla") << QByteArray();
    QTest::newRow("verifica senza presentazione") << QByteArray("TipoMessaggio=102\r\n");
    QTest::newRow("tipi sconosciuti e righe rotte")
        << QByteArray("TipoMessaggio=99\r\n\x01\xff=\r\nTipoMessaggio=101\r\nComputer=X\r\n");
}

// A manager that never announces itself: whatever it sends, the workstation's link writes only
// today's login and logout lines.
void TestPresentazione::gestoreVecchioVedeIByteDiOggi() {
    QFETCH(QByteArray, dalGestore);
    QTcpServer vecchio;
    QVERIFY(vecchio.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    test::ComandiFinti comandi;
    test::ComandiStazioneFinti stazione;
    FakeSchedaRete scheda;
    CollegamentoGestore link(QStringLiteral("127.0.0.1"), m_messaggi, m_regionali, m_codePage,
                             vecchio.serverPort());
    link.impostaDestinatario(&comandi);
    link.impostaStazione(&stazione);
    link.impostaIdentita({QStringLiteral("PC08"), QStringLiteral("3.1.0"), &scheda});
    link.impostaAvvertenza(QStringLiteral("Politiche di Chromium non in vigore"));
    link.apri();
    QVERIFY(vecchio.waitForNewConnection(attesa));
    QTcpSocket* s = vecchio.nextPendingConnection();
    QTRY_VERIFY_WITH_TIMEOUT(link.connesso(), attesa);
    s->write(dalGestore);
    QTest::qWait(200);
    link.NotificaConnessione(true);
    link.NotificaConnessione(false);
    QVERIFY(riceve(*s, "TipoMessaggio=1\r\nTipoMessaggio=2\r\n"));
    QTest::qWait(200);
    QCOMPARE(s->readAll(), QByteArray());
    QVERIFY(!link.stazionePresentata());
    QVERIFY(stazione.avvisi.isEmpty());
}

QTEST_GUILESS_MAIN(TestPresentazione)
#include "test_presentazione.moc"
