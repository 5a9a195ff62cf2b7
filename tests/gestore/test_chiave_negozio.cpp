// The shop key over real loopback sockets: the station's end (RegistroPostazioni) and the
// workstation's own link (CollegamentoGestore), with a program in the middle that sees and may
// add bytes, as a machine on the shop's network could. With the key on both ends the commands
// work; whatever the one in the middle adds (a command without a tag, with a wrong tag, a tagged
// message again, a tag made with another key) changes nothing on the workstation and is logged.
// A workstation without the key is shown apart; a workstation with the key obeys neither a
// station without it nor an older manager, and still writes them today's lines.
#include "ComandiFinti.h"
#include "ComandiStazioneFinti.h"
#include "finti/FakeClock.h"
#include "finti/FakeMessaggi.h"
#include "finti/FakeRegionalSettings.h"
#include "finti/FakeSchedaRete.h"
#include "gestore/InMezzo.h"
#include "gestore/postazioni/AzioniPostazioni.h"
#include "gestore/postazioni/ModelloPostazioni.h"
#include "gestore/postazioni/NomiComputer.h"
#include "gestore/postazioni/RegistroPostazioni.h"
#include "link/Firma.h"
#include "link/Protocollo.h"
#include "platform/codepage/CodePage.h"
#include "session/CollegamentoGestore.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>

using namespace zt;
using namespace zt::collegamento;

namespace {

constexpr int attesa = 20000;
const QByteArray chiave(32, '\x42');
const QByteArray altraChiave(32, '\x43');

// A workstation's link as the program builds it, with its commands and its log recorded.
struct Client {
    test::ComandiFinti comandi;
    test::ComandiStazioneFinti stazione;
    FakeSchedaRete scheda;
    QStringList registro;
    std::unique_ptr<CollegamentoGestore> link;
};

} // namespace

class TestChiaveNegozio : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void conLaChiaveICommandiValgono();
    void comandoFalsificato_data();
    void comandoFalsificato();
    void postazioneSenzaChiaveNonVerificata_data();
    void postazioneSenzaChiaveNonVerificata();
    void stazioneSenzaChiaveNonComanda();
    void gestoreVecchioConLaChiave();

private:
    void nuovaStazione(const QByteArray& chiaveStazione);
    std::unique_ptr<Client> collega(quint16 porta, const QByteArray& chiaveClient);
    const zt::Postazione& prima() const { return m_registro->postazioni().front(); }
    bool unaRiga() const { return m_registro->postazioni().size() == 1; }

    FakeClock m_clock;
    FakeMessaggi m_messaggi;
    FakeRegionalSettings m_regionali;
    CodePage m_codePage;
    NomiComputerDns m_nomi;
    std::unique_ptr<RegistroPostazioni> m_registro;
};

void TestChiaveNegozio::init() {
    m_clock.imposta(QDateTime(QDate(2026, 12, 15), QTime(10, 0, 0)));
    nuovaStazione(chiave);
}

void TestChiaveNegozio::nuovaStazione(const QByteArray& chiaveStazione) {
    m_registro = std::make_unique<RegistroPostazioni>(RegistroPostazioni::Servizi{
        m_clock, m_messaggi, m_nomi, nullptr, QLatin1Char(','), m_codePage});
    m_registro->attivaPresentazione(24 * 3600 * 1000, RegistroPostazioni::limiteSilenzio);
    m_registro->impostaChiave(chiaveStazione);
    QVERIFY(m_registro->ascolta(QHostAddress(QStringLiteral("127.0.0.1")), 0));
}

void TestChiaveNegozio::cleanup() {
    m_registro.reset();
}

std::unique_ptr<Client> TestChiaveNegozio::collega(quint16 porta, const QByteArray& chiaveClient) {
    auto p = std::make_unique<Client>();
    p->link = std::make_unique<CollegamentoGestore>(QStringLiteral("127.0.0.1"), m_messaggi,
                                                    m_regionali, m_codePage, porta);
    p->link->impostaDestinatario(&p->comandi);
    p->link->impostaStazione(&p->stazione);
    p->link->impostaIdentita({QStringLiteral("PC05"), QStringLiteral("3.1.0"), &p->scheda});
    p->link->impostaChiave(chiaveClient);
    Client* c = p.get();
    p->link->impostaRegistro([c](const QString& riga) { c->registro << riga; });
    p->link->impostaIntervalloRiconnessione(200);
    p->link->apri();
    return p;
}

void TestChiaveNegozio::conLaChiaveICommandiValgono() {
    auto p = collega(m_registro->porta(), chiave);
    QTRY_VERIFY_WITH_TIMEOUT(unaRiga() && prima().presentata, attesa);
    QVERIFY(p->link->stazioneVerificata());
    QVERIFY(!prima().nonVerificata);
    QCOMPARE(prima().nomeComputer, QStringLiteral("PC05"));
    QCOMPARE(ModelloPostazioni::testoStato(prima()), QStringLiteral("Libera"));
    // The workstation's notices, tagged, still move the row.
    p->link->NotificaConnessione(true);
    QTRY_COMPARE_WITH_TIMEOUT(prima().stato, zt::Postazione::Stato::Occupata, attesa);
    const int n = prima().numero;
    QVERIFY(m_registro->inviaCredito(n, 2.5));
    QVERIFY(m_registro->inviaNuovo(n, Avviso{QStringLiteral("Si chiude alle 20"), 30}));
    QVERIFY(m_registro->inviaChiusura(n));
    QTRY_COMPARE_WITH_TIMEOUT(p->comandi.chiusure, 1, attesa);
    QCOMPARE(p->comandi.crediti, QList<double>{2.5});
    QCOMPARE(p->stazione.avvisi.size(), 1);
    // The keep-alive is tagged too, and answered.
    m_clock.avanzaMs(5000);
    m_registro->verifica();
    p->link->NotificaConnessione(false);
    QTRY_COMPARE_WITH_TIMEOUT(prima().stato, zt::Postazione::Stato::Libera, attesa);
    QCOMPARE(p->registro, QStringList());
    QVERIFY(m_messaggi.voci.empty());
}

void TestChiaveNegozio::comandoFalsificato_data() {
    QTest::addColumn<QString>("come");
    QTest::newRow("credito senza firma") << QStringLiteral("senza firma");
    QTest::newRow("chiusura senza firma") << QStringLiteral("chiusura senza firma");
    QTest::newRow("firma errata") << QStringLiteral("firma errata");
    QTest::newRow("messaggio firmato ripetuto") << QStringLiteral("ripetuto");
    QTest::newRow("firma di un'altra chiave") << QStringLiteral("altra chiave");
    QTest::newRow("contenuto alterato") << QStringLiteral("alterato");
}

// One real credit, then what the one in the middle adds, then a second real credit: only the two
// real ones count, the added bytes are logged and do not disturb the order that follows.
void TestChiaveNegozio::comandoFalsificato() {
    QFETCH(QString, come);
    test::InMezzo inMezzo(m_registro->porta());
    QVERIFY(inMezzo.ascolta());
    auto p = collega(inMezzo.porta(), chiave);
    QTRY_VERIFY_WITH_TIMEOUT(unaRiga() && prima().presentata, attesa);
    const int n = prima().numero;
    QVERIFY(m_registro->inviaCredito(n, 2.5));
    QTRY_COMPARE_WITH_TIMEOUT(p->comandi.crediti, QList<double>{2.5}, attesa);
    const auto vero = test::InMezzo::ultimo<Firmato>(inMezzo.dallaStazione);
    QVERIFY(vero);
    const auto sfidaStazione = test::InMezzo::ultimo<Presentazione>(inMezzo.dallaStazione)->sfida;
    const auto sfidaPostazione = test::InMezzo::ultimo<Prova>(inMezzo.dallaPostazione)->sfida;
    const QByteArray credito = codifica(Credito{50}, QLatin1Char(','), m_codePage);
    const auto firmato = [this](const Firmato& f) {
        return codifica(f, QLatin1Char(','), m_codePage);
    };

    QByteArray aggiunti;
    if (come == QLatin1String("senza firma")) {
        aggiunti = credito;
    } else if (come == QLatin1String("chiusura senza firma")) {
        aggiunti = codifica(ChiusuraSessione{}, QLatin1Char(','), m_codePage);
    } else if (come == QLatin1String("firma errata")) {
        aggiunti = firmato(Firmato{vero->contatore + 1, credito, QByteArray(32, '\x01')});
    } else if (come == QLatin1String("ripetuto")) {
        aggiunti = firmato(*vero);
    } else if (come == QLatin1String("altra chiave")) {
        CanaleFirmato falso(altraChiave, sfidaStazione, sfidaPostazione, Verso::DallaStazione);
        falso.sigilla(credito); // its counter where the station's is
        aggiunti = firmato(falso.sigilla(credito));
    } else {
        Firmato alterato = *vero;
        alterato.contatore += 1;
        alterato.contenuto = credito;
        aggiunti = firmato(alterato);
    }
    inMezzo.aggiungi(aggiunti);
    QTRY_VERIFY_WITH_TIMEOUT(!p->registro.isEmpty(), attesa);
    QVERIFY(m_registro->inviaCredito(n, 1.0));
    QTRY_COMPARE_WITH_TIMEOUT(p->comandi.crediti, (QList<double>{2.5, 1.0}), attesa);
    QCOMPARE(p->comandi.chiusure, 0);
    QCOMPARE(p->registro.size(), 1);
    // The log says what was refused, never the key or a tag.
    const QString riga = p->registro.front();
    QVERIFY2(riga.contains(QStringLiteral("ignorat")), qPrintable(riga));
    QVERIFY(!riga.contains(QString::fromLatin1(chiave.toHex()), Qt::CaseInsensitive));
    QVERIFY(!riga.contains(QString::fromLatin1(vero->firma.toHex()), Qt::CaseInsensitive));
}

void TestChiaveNegozio::postazioneSenzaChiaveNonVerificata_data() {
    QTest::addColumn<QByteArray>("chiaveClient");
    QTest::newRow("senza chiave") << QByteArray();
    QTest::newRow("con un'altra chiave") << altraChiave;
}

// Shown apart, whatever it says of itself, and sent nothing: not the keep-alive, not a command.
void TestChiaveNegozio::postazioneSenzaChiaveNonVerificata() {
    QFETCH(QByteArray, chiaveClient);
    test::InMezzo inMezzo(m_registro->porta());
    QVERIFY(inMezzo.ascolta());
    auto p = collega(inMezzo.porta(), chiaveClient);
    QTRY_VERIFY_WITH_TIMEOUT(unaRiga(), attesa);
    // It answered (an identity without a key, a wrong proof with another one), which counts
    // for nothing.
    QTRY_VERIFY_WITH_TIMEOUT(!inMezzo.dallaPostazione.isEmpty(), attesa);
    p->link->NotificaConnessione(true);
    QTest::qWait(300);
    QVERIFY(prima().nonVerificata);
    QVERIFY(!prima().presentata);
    QCOMPARE(prima().stato, zt::Postazione::Stato::Libera);
    QCOMPARE(ModelloPostazioni::testoStato(prima()), QStringLiteral("Non verificata"));
    const int n = prima().numero;
    QVERIFY(!m_registro->inviaCredito(n, 2.5));
    QVERIFY(!m_registro->inviaChiusura(n));
    QVERIFY(!m_registro->inviaNuovo(n, Servizio{true}));
    // At the desk each command says why, before any question or any change to the archive.
    AzioniPostazioni azioni(*m_registro, nullptr, m_messaggi, m_regionali, m_clock);
    const QString perche =
        QStringLiteral("La postazione %1 non è verificata: non ha provato la "
                       "chiave del negozio, e non le si manda nulla.")
            .arg(prima().nomeComputer.isEmpty() ? prima().indirizzo : prima().nomeComputer);
    QVERIFY(!azioni.chiudiSessione(n));
    QVERIFY(!azioni.aggiungiCredito(n, QStringLiteral("2,50")));
    QVERIFY(!azioni.impostaServizio(n, true));
    QVERIFY(!azioni.spegni(n, false));
    QCOMPARE(m_messaggi.voci.size(), size_t(4));
    for (const auto& voce : m_messaggi.voci)
        QCOMPARE(voce.testo, perche);
    m_messaggi.voci.clear();
    m_clock.avanzaMs(5000);
    m_registro->verifica();
    QTest::qWait(300);
    // Only the announcement went to it.
    const auto inviati = test::InMezzo::messaggi(inMezzo.dallaStazione);
    QCOMPARE(inviati.size(), 1);
    QVERIFY(std::holds_alternative<Presentazione>(inviati.front()));
    QVERIFY(p->comandi.crediti.isEmpty());
    QVERIFY(!p->link->stazioneVerificata());
}

// A station without the key cannot command a workstation with it: no identity, no obedience,
// and the refusal in the log.
void TestChiaveNegozio::stazioneSenzaChiaveNonComanda() {
    nuovaStazione({});
    auto p = collega(m_registro->porta(), chiave);
    QTRY_VERIFY_WITH_TIMEOUT(unaRiga() && !p->registro.isEmpty(), attesa);
    QVERIFY(p->registro.front().contains(QStringLiteral("non ha la chiave del negozio")));
    QVERIFY(!prima().presentata);
    QVERIFY(!prima().nonVerificata); // a station without a key knows of no proofs
    QVERIFY(m_registro->inviaCredito(prima().numero, 2.5));
    QTRY_COMPARE_WITH_TIMEOUT(p->registro.size(), 2, attesa);
    QVERIFY(p->comandi.crediti.isEmpty());
    QVERIFY(!p->link->stazionePresentata());
}

// An older manager (as the console manager is) sends no announcement: a workstation with the key
// ignores its commands, logs them, and writes it exactly today's login and logout lines.
void TestChiaveNegozio::gestoreVecchioConLaChiave() {
    QTcpServer vecchio;
    QVERIFY(vecchio.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    auto p = collega(vecchio.serverPort(), chiave);
    QVERIFY(vecchio.waitForNewConnection(attesa));
    QTcpSocket* s = vecchio.nextPendingConnection();
    QTRY_VERIFY_WITH_TIMEOUT(p->link->connesso(), attesa);
    s->write("TipoMessaggio=6\r\nValore=5,00\r\nTipoMessaggio=3\r\nTipoMessaggio=102\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(p->registro.size(), 3, attesa);
    p->link->NotificaConnessione(true);
    p->link->NotificaConnessione(false);
    QByteArray ricevuti;
    const QByteArray atteso("TipoMessaggio=1\r\nTipoMessaggio=2\r\n");
    QTRY_VERIFY_WITH_TIMEOUT((ricevuti += s->readAll()).size() >= atteso.size(), attesa);
    QTest::qWait(200);
    ricevuti += s->readAll();
    QCOMPARE(ricevuti, atteso);
    QVERIFY(p->comandi.crediti.isEmpty());
    QCOMPARE(p->comandi.chiusure, 0);
    QVERIFY(p->registro.at(0).contains(QStringLiteral("TipoMessaggio=6")));
}

QTEST_GUILESS_MAIN(TestChiaveNegozio)
#include "test_chiave_negozio.moc"
