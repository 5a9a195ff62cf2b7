// The operator station's window on a private Xvfb with the real client (zentorival-explorer on a
// demo SQLite archive) connected over loopback: the station writes the shared settings that
// point the client at it, the operator sees the customer's login, adds credit that keeps a
// prepaid session going past its old credit, and closes the session, which the client ends.
#include "Archivi.h"
#include "archive/Archivio.h"
#include "config/TConfig.h"
#include "finti/FakeMessaggi.h"
#include "gestore/impostazioni/ModificaImpostazioni.h"
#include "gestore/postazioni/ArchivioPostazioni.h"
#include "gestore/postazioni/AvvisiSessioni.h"
#include "gestore/postazioni/AzioniPostazioni.h"
#include "gestore/postazioni/ModelloPostazioni.h"
#include "gestore/postazioni/NomiComputer.h"
#include "gestore/postazioni/RegistroPostazioni.h"
#include "platform/clock/IClock.h"
#include "platform/codepage/CodePage.h"
#include "platform/network/RisveglioUdp.h"
#include "platform/network/SchedaReteQt.h"
#include "platform/regional/IRegionalSettings.h"
#include "platform/sysinfo/ISystemInfo.h"
#include "support/BusPrivato.h"
#include "support/PostazioneClient.h"
#include "support/ProcessoLegato.h"
#include "support/Supporto.h"
#include "tools/gestore/FinestraGestore.h"
#include "tools/gestore/SchedaPostazioni.h"
#include "x11/ServerX.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <csignal>

using namespace zt;

namespace {

constexpr int attesa = 90000; // a loaded machine starts the client slowly

QString binario(const char* nome) {
    return qEnvironmentVariable("ZT_BIN_DIR") + QLatin1Char('/') + QString::fromLatin1(nome);
}

// The shown window with exactly this title, or 0.
QString finestra(const QString& display, const QString& titolo) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
             QLatin1Char('^') + titolo + QLatin1Char('$')});
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromLatin1(p.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0);
}

} // namespace

class TestGestoreXvfb : public QObject {
    Q_OBJECT
    QString m_display;

public:
    explicit TestGestoreXvfb(QString display) : m_display(std::move(display)) {}

private slots:
    void avvioConLaPasswordAmministratore_data();
    void avvioConLaPasswordAmministratore();
    void loginCreditoEChiusuraConIlClientVero();
    void presentazioneEComandiNuoviConIlClientVero();
};

void TestGestoreXvfb::avvioConLaPasswordAmministratore_data() {
    QTest::addColumn<bool>("giusta");
    QTest::newRow("password giusta dopo una sbagliata") << true;
    QTest::newRow("password sbagliata, poi Esc") << false;
}

// The real program: nothing opens before the administrator password of the shared settings; a
// wrong one gets the client's warning, a right one the window and the link's port.
void TestGestoreXvfb::avvioConLaPasswordAmministratore() {
    QFETCH(bool, giusta);
    QTemporaryDir dir;
    const QString archivi = dir.filePath(QStringLiteral("archivi"));
    QProcess demo;
    demo.start(binario("zentorival-archivio"), {QStringLiteral("demo"), archivi});
    QVERIFY(demo.waitForFinished(60000) && demo.exitCode() == 0);
    QTcpServer libera; // a free port, given back at once
    QVERIFY(libera.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const quint16 porta = libera.serverPort();
    libera.close();

    QProcess gestore;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    gestore.setProcessEnvironment(env);
    gestore.setProcessChannelMode(QProcess::ForwardedChannels);
    test::legaAlTest(gestore, SIGTERM);
    gestore.start(binario("zentorival-gestore"),
                  {QStringLiteral("--archivi"), archivi, QStringLiteral("--indirizzo"),
                   QStringLiteral("127.0.0.1"), QStringLiteral("--porta"), QString::number(porta)});
    QVERIFY(gestore.waitForStarted(30000));
    const auto ferma = qScopeGuard([&] {
        gestore.terminate();
        if (!gestore.waitForFinished(30000))
            gestore.kill();
    });
    QString dialogo;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(dialogo = finestra(m_display, QStringLiteral("Login Amministratore"))).isEmpty(), attesa);
    QTRY_VERIFY_WITH_TIMEOUT(test::xdotool(m_display, {"windowfocus", "--sync", dialogo}), attesa);
    QVERIFY(test::xdotool(m_display, {"type", "--delay", "30", "sbagliata"}));
    QVERIFY(test::xdotool(m_display, {"key", "Return"}));
    QString avviso;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(avviso = finestra(m_display, QStringLiteral("Attenzione"))).isEmpty(), attesa);
    QVERIFY(test::xdotool(m_display, {"windowfocus", "--sync", avviso}));
    QVERIFY(test::xdotool(m_display, {"key", "Return"}));
    QTRY_VERIFY_WITH_TIMEOUT(finestra(m_display, QStringLiteral("Attenzione")).isEmpty(), attesa);
    QVERIFY(finestra(m_display, QString::fromUtf8(FinestraGestore::titolo)).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(test::xdotool(m_display, {"windowfocus", "--sync", dialogo}), attesa);
    if (!giusta) {
        QVERIFY(test::xdotool(m_display, {"key", "Escape"}));
        QVERIFY(gestore.waitForFinished(attesa));
        QCOMPARE(gestore.exitStatus(), QProcess::NormalExit);
        QCOMPARE(gestore.exitCode(), 0);
        return;
    }
    // The typed text is still in the field: replaced by the shipped default password.
    QVERIFY(test::xdotool(m_display, {"key", "ctrl+a"}));
    QVERIFY(test::xdotool(m_display, {"type", "--delay", "30", "pelorinx"}));
    QVERIFY(test::xdotool(m_display, {"key", "Return"}));
    QTRY_VERIFY_WITH_TIMEOUT(
        !finestra(m_display, QString::fromUtf8(FinestraGestore::titolo)).isEmpty(), attesa);
    QTcpSocket postazione;
    postazione.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), porta);
    QVERIFY(postazione.waitForConnected(attesa));
}

void TestGestoreXvfb::loginCreditoEChiusuraConIlClientVero() {
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
             "xdotool non installato (pacchetto xdotool)");
    test::PostazioneClient client;
    QVERIFY(client.prepara(m_display, qEnvironmentVariable("ZT_BIN_DIR"),
                           binario("zentorival-explorer"), test::installazioneStandard()));

    // The station, as main() wires it, on the same archive.
    SystemClock clock;
    SystemRegionalSettings regionali;
    LinuxSystemInfo sistema;
    CodePage codePage;
    FakeMessaggi messaggi; // answers every confirmation with yes
    TConfig config = test::configDiProva(client.archivi, codePage, regionali, sistema);
    Archivio archivio(client.fileArchivio());
    ArchivioPostazioni archivioPostazioni(archivio);
    NomiComputerDns nomi;
    RegistroPostazioni registro(
        {clock, messaggi, nomi, &archivioPostazioni, regionali.separatoreDecimale(), codePage});
    // A loopback address of its own, so that the workstations' fixed port clashes with nothing.
    const QString host = test::loopbackLibero(
        [&](const QString& indirizzo) { return registro.ascolta(QHostAddress(indirizzo), 9393); });
    QVERIFY2(!host.isEmpty(), "nessun indirizzo di loopback libero sulla porta 9393");
    messaggi.svuota();
    ModelloPostazioni modello(registro, config, clock, regionali);
    AzioniPostazioni azioni(registro, &archivioPostazioni, messaggi, regionali, clock);
    FinestraGestore finestraGestore;
    AvvisiSessioni avvisi(registro, config, clock, regionali);
    auto* scheda = new SchedaPostazioni(modello, registro, azioni, avvisi);
    finestraGestore.aggiungiScheda(scheda, QStringLiteral("Postazioni"));
    finestraGestore.show();

    // The station points the workstations at itself through the shared settings.
    ModificaImpostazioni modifica(config, messaggi, regionali);
    TestiImpostazioni testi = modifica.testi();
    testi.nomeHostServer = host;
    QVERIFY(modifica.salva(testi));
    // Anna is prepaid: 0,04 euro at 3,00 an hour last 48 seconds.
    {
        test::ConnessioneGrezza db(client.fileArchivio());
        db.esegui(QStringLiteral("update Utenti set Saldo = 0.04 where Login = 'anna'"));
    }

    QProcess explorer;
    explorer.setProcessChannelMode(QProcess::ForwardedChannels);
    explorer.setProcessEnvironment(client.ambiente);
    test::legaAlTest(explorer, SIGTERM);
    explorer.start(client.programma);
    QVERIFY(explorer.waitForStarted(30000));
    const auto ferma = qScopeGuard([&] {
        explorer.terminate();
        if (!explorer.waitForFinished(60000))
            explorer.kill();
    });
    const auto cella = [&](int colonna) {
        return scheda->tabella()->model()->index(0, colonna).data().toString();
    };
    qInfo("client avviato, gestore su %s:9393", qPrintable(host));
    QTRY_COMPARE_WITH_TIMEOUT(modello.rowCount(), 1, attesa);
    QTRY_COMPARE_WITH_TIMEOUT(cella(ModelloPostazioni::Stato), QStringLiteral("Libera"), attesa);

    qInfo("postazione collegata");
    // The customer logs in at the workstation.
    QString autenticazione;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(autenticazione = finestra(m_display, QStringLiteral("Autenticazione"))).isEmpty(),
        attesa);
    QTRY_VERIFY_WITH_TIMEOUT(test::xdotool(m_display, {"windowfocus", "--sync", autenticazione}),
                             attesa);
    QVERIFY(test::xdotool(m_display, {"type", "--delay", "50", "anna"}));
    QVERIFY(test::xdotool(m_display, {"key", "Tab"}));
    QVERIFY(test::xdotool(m_display, {"type", "--delay", "50", "bianchi"}));
    QVERIFY(test::xdotool(m_display, {"key", "Return"}));
    QTRY_COMPARE_WITH_TIMEOUT(cella(ModelloPostazioni::Stato), QStringLiteral("Occupata"), attesa);
    QCOMPARE(cella(ModelloPostazioni::Cliente), QStringLiteral("Anna Bianchi (anna)"));
    QVERIFY(!cella(ModelloPostazioni::Tempo).isEmpty());
    // The desk's notice line; no receipt before a session has ended.
    QVERIFY2(scheda->avvisi()->text().endsWith(QStringLiteral(": accesso di Anna Bianchi (anna)")),
             qPrintable(scheda->avvisi()->text()));
    QVERIFY(!scheda->findChild<QPushButton*>(QStringLiteral("btRicevuta"))->isEnabled());

    qInfo("accesso visto dal gestore");
    // Credit from the form.
    scheda->tabella()->selectRow(0);
    scheda->importo()->setText(QStringLiteral("5"));
    QTest::mouseClick(scheda->findChild<QPushButton*>(QStringLiteral("btAggiungiCredito")),
                      Qt::LeftButton);
    QCOMPARE(messaggi.testi().size(), 1);
    QVERIFY(messaggi.testi().at(0).startsWith(QStringLiteral("Aggiungere € 5")));
    QVERIFY(scheda->importo()->text().isEmpty());
    test::ConnessioneGrezza db(client.fileArchivio());
    const auto saldo = [&] {
        return db.valore(QStringLiteral("select Saldo from Utenti where Login = 'anna'"))
            .toDouble();
    };
    const auto aperte = [&] {
        return db.valore(QStringLiteral("select count(*) from Sessioni where SessioneAperta <> 0"))
            .toInt();
    };
    // More than the old credit debited and the session still open: the client's balance grew.
    QTRY_VERIFY_WITH_TIMEOUT(saldo() < 5.0, 180000);
    QCOMPARE(aperte(), 1);
    QCOMPARE(cella(ModelloPostazioni::Stato), QStringLiteral("Occupata"));

    qInfo("credito arrivato al client");
    // The operator closes the session; the client logs out and says so.
    messaggi.svuota();
    scheda->tabella()->selectRow(0);
    QTest::mouseClick(scheda->findChild<QPushButton*>(QStringLiteral("btChiudiSessione")),
                      Qt::LeftButton);
    QCOMPARE(messaggi.testi(),
             QStringList{QStringLiteral("Chiudere la sessione di Anna Bianchi (anna) sulla "
                                        "postazione %1?")
                             .arg(cella(ModelloPostazioni::Computer))});
    QTRY_COMPARE_WITH_TIMEOUT(cella(ModelloPostazioni::Stato), QStringLiteral("Libera"), attesa);
    QTRY_COMPARE_WITH_TIMEOUT(aperte(), 0, attesa);
    QVERIFY(!finestra(m_display, QStringLiteral("Autenticazione")).isEmpty());
    // The end of the session on the notice line, with its time and amount, and its receipt.
    QVERIFY2(scheda->avvisi()->text().contains(
                 QStringLiteral(": fine della sessione di Anna Bianchi (anna), ")),
             qPrintable(scheda->avvisi()->text()));
    QVERIFY(scheda->avvisi()->text().contains(QStringLiteral(", € ")));
    QVERIFY(scheda->findChild<QPushButton*>(QStringLiteral("btRicevuta"))->isEnabled());
    QCOMPARE(avvisi.ricevuta(*avvisi.ultimaFinita()).at(1),
             QStringLiteral("Cliente: Anna Bianchi (anna)"));
}

// The station's handshake and newer commands end to end: the real client introduces itself,
// shows the desk's message, refuses logins while out of service (also after a restart), is shown
// as disconnected within 30 s while frozen with SIGSTOP and comes back on SIGCONT, closes and
// charges its session before logind (a stand-in on a private bus) restarts it, and is woken by a
// Wake-on-LAN packet seen on a loopback socket.
void TestGestoreXvfb::presentazioneEComandiNuoviConIlClientVero() {
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
             "xdotool non installato (pacchetto xdotool)");
    test::BusPrivato bus;
    QVERIFY2(!bus.avvia().isEmpty(), "dbus-daemon non avviato (pacchetto dbus-daemon)");
    QProcess logind;
    test::legaAlTest(logind, SIGTERM);
    logind.start(binario("logind_finto"), {bus.indirizzo()});
    QByteArray chiamate;
    const auto chiamato = [&](const QByteArray& testo) {
        return QTest::qWaitFor(
            [&] {
                chiamate += logind.readAllStandardOutput();
                return chiamate.contains(testo);
            },
            attesa);
    };
    QVERIFY(chiamato("pronto\n"));

    test::PostazioneClient client;
    QVERIFY(client.prepara(m_display, qEnvironmentVariable("ZT_BIN_DIR"),
                           binario("zentorival-explorer"), test::installazioneStandard()));
    client.ambiente.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.indirizzo());

    // The station as main() wires it, waking workstations towards a loopback socket.
    SystemClock clock;
    SystemRegionalSettings regionali;
    LinuxSystemInfo sistema;
    CodePage codePage;
    FakeMessaggi messaggi; // answers every confirmation with yes
    TConfig config = test::configDiProva(client.archivi, codePage, regionali, sistema);
    Archivio archivio(client.fileArchivio());
    ArchivioPostazioni archivioPostazioni(archivio);
    NomiComputerDns nomi;
    RegistroPostazioni registro(
        {clock, messaggi, nomi, &archivioPostazioni, regionali.separatoreDecimale(), codePage});
    registro.attivaPresentazione();
    const QString host = test::loopbackLibero(
        [&](const QString& indirizzo) { return registro.ascolta(QHostAddress(indirizzo), 9393); });
    QVERIFY2(!host.isEmpty(), "nessun indirizzo di loopback libero sulla porta 9393");
    messaggi.svuota();
    ModelloPostazioni modello(registro, config, clock, regionali);
    AzioniPostazioni azioni(registro, &archivioPostazioni, messaggi, regionali, clock);
    QUdpSocket ricevente;
    QVERIFY(ricevente.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    RisveglioUdp risveglio(QHostAddress(QStringLiteral("127.0.0.1")), ricevente.localPort());
    azioni.impostaRisveglio(&risveglio);
    ModificaImpostazioni modifica(config, messaggi, regionali);
    TestiImpostazioni testi = modifica.testi();
    testi.nomeHostServer = host;
    QVERIFY(modifica.salva(testi));
    messaggi.svuota();

    QProcess explorer;
    explorer.setProcessChannelMode(QProcess::ForwardedChannels);
    explorer.setProcessEnvironment(client.ambiente);
    test::legaAlTest(explorer, SIGTERM);
    const auto ferma = qScopeGuard([&] {
        if (explorer.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(explorer.processId()), SIGCONT);
        explorer.terminate();
        if (!explorer.waitForFinished(60000))
            explorer.kill();
    });
    const auto termina = [&] {
        explorer.terminate();
        return explorer.waitForFinished(60000);
    };
    const auto cella = [&](int colonna) { return modello.testo(0, colonna); };
    const auto riga = [&]() -> const Postazione& { return registro.postazioni().front(); };
    const auto accedi = [&] {
        QString autenticazione;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(autenticazione = finestra(m_display, QStringLiteral("Autenticazione"))).isEmpty(),
            attesa);
        QTRY_VERIFY_WITH_TIMEOUT(
            test::xdotool(m_display, {"windowfocus", "--sync", autenticazione}), attesa);
        QVERIFY(test::xdotool(m_display, {"type", "--delay", "50", "anna"}));
        QVERIFY(test::xdotool(m_display, {"key", "Tab"}));
        QVERIFY(test::xdotool(m_display, {"type", "--delay", "50", "bianchi"}));
        QVERIFY(test::xdotool(m_display, {"key", "Return"}));
    };
    explorer.start(client.programma);
    QVERIFY(explorer.waitForStarted(30000));

    // The handshake: who it is, and the card to wake it by.
    QTRY_VERIFY_WITH_TIMEOUT(registro.postazioni().size() == 1 && riga().presentata, attesa);
    const int numero = riga().numero;
    QCOMPARE(riga().nomeComputer, sistema.nomeComputer());
    QVERIFY(!riga().versione.isEmpty());
    const QString mac = SchedaReteQt().indirizzoFisico(host);
    QCOMPARE(riga().mac, mac);
    qInfo("postazione presentata: %s %s %s", qPrintable(riga().nomeComputer),
          qPrintable(riga().versione), qPrintable(riga().mac));

    // The desk's message: on screen, gone by itself after its seconds.
    QCOMPARE(azioni.inviaMessaggio({}, QStringLiteral("Si chiude tra 10 minuti"), 3), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!finestra(m_display, QStringLiteral("Messaggio")).isEmpty(), attesa);
    QTRY_VERIFY_WITH_TIMEOUT(finestra(m_display, QStringLiteral("Messaggio")).isEmpty(), attesa);

    qInfo("messaggio mostrato e chiuso");
    // Out of service: the login is refused with a warning, and the state outlives a restart.
    const QString fileServizio =
        client.dir.filePath(QStringLiteral("dati/zentorival/fuori-servizio"));
    const auto servizioScritto = [&] {
        QFile f(fileServizio);
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
    };
    QVERIFY(azioni.impostaServizio(numero, true));
    QCOMPARE(cella(ModelloPostazioni::Stato), QStringLiteral("Fuori servizio"));
    // The command has reached the client (the station's socket writes from the event loop).
    QTRY_COMPARE_WITH_TIMEOUT(servizioScritto(), QByteArray("1"), attesa);
    accedi();
    qInfo("accesso tentato fuori servizio");
    QString avviso;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(avviso = finestra(m_display, QStringLiteral("Attenzione"))).isEmpty(), attesa);
    QVERIFY(riga().stato != Postazione::Stato::Occupata);
    QVERIFY(test::xdotool(m_display, {"windowfocus", "--sync", avviso}));
    QVERIFY(test::xdotool(m_display, {"key", "Return"}));
    QVERIFY(termina());
    QTRY_COMPARE_WITH_TIMEOUT(riga().stato, Postazione::Stato::Disconnessa, attesa);
    explorer.start(client.programma);
    QVERIFY(explorer.waitForStarted(30000));
    QTRY_VERIFY_WITH_TIMEOUT(riga().stato != Postazione::Stato::Disconnessa && riga().presentata,
                             attesa);
    QCOMPARE(registro.postazioni().size(), 1);
    QCOMPARE(riga().numero, numero);
    QVERIFY(riga().fuoriServizio);
    QVERIFY(azioni.impostaServizio(numero, false));
    QTRY_COMPARE_WITH_TIMEOUT(servizioScritto(), QByteArray("0"), attesa);
    accedi();
    QTRY_COMPARE_WITH_TIMEOUT(cella(ModelloPostazioni::Stato), QStringLiteral("Occupata"), attesa);

    // Frozen: shown as disconnected within 30 s; back, with its customer, once it runs again.
    QElapsedTimer cronometro;
    cronometro.start();
    QCOMPARE(::kill(static_cast<pid_t>(explorer.processId()), SIGSTOP), 0);
    QTRY_COMPARE_WITH_TIMEOUT(riga().stato, Postazione::Stato::Disconnessa, 30000);
    qInfo("postazione ferma vista disconnessa dopo %lld ms", cronometro.elapsed());
    cronometro.restart();
    QCOMPARE(::kill(static_cast<pid_t>(explorer.processId()), SIGCONT), 0);
    QTRY_COMPARE_WITH_TIMEOUT(riga().stato, Postazione::Stato::Occupata, attesa);
    qInfo("postazione ripresa dopo %lld ms", cronometro.elapsed());
    // The row is taken back by address at once; the commands wait for the introduction.
    QTRY_VERIFY_WITH_TIMEOUT(riga().presentata, attesa);
    QCOMPARE(registro.postazioni().size(), 1);
    QCOMPARE(riga().numero, numero);

    // Restart with a session open: logged out and charged first, then logind's Reboot.
    test::ConnessioneGrezza db(client.fileArchivio());
    const auto aperte = [&] {
        return db.valore(QStringLiteral("select count(*) from Sessioni where SessioneAperta <> 0"))
            .toInt();
    };
    QCOMPARE(aperte(), 1);
    messaggi.svuota();
    QVERIFY(azioni.spegni(numero, true));
    QCOMPARE(messaggi.testi().size(), 1);
    QVERIFY(messaggi.testi().front().startsWith(QStringLiteral("Riavviare la postazione")));
    QVERIFY(chiamato("Reboot false\n"));
    QTRY_COMPARE_WITH_TIMEOUT(aperte(), 0, attesa);
    QTRY_COMPARE_WITH_TIMEOUT(cella(ModelloPostazioni::Stato), QStringLiteral("Libera"), attesa);
    QVERIFY(azioni.spegni(numero, false));
    QVERIFY(chiamato("PowerOff false\n"));
    QCOMPARE(chiamate, QByteArray("pronto\nReboot false\nPowerOff false\n"));

    // Switched off (the stand-in does not): woken by the address it gave, then removed.
    QVERIFY(termina());
    QTRY_COMPARE_WITH_TIMEOUT(riga().stato, Postazione::Stato::Disconnessa, attesa);
    messaggi.svuota();
    if (mac.isEmpty()) {
        QVERIFY(!azioni.accendi(numero)); // no card to wake on this machine: the operator is told
        QVERIFY(messaggi.testi().front().contains(QStringLiteral("non ha comunicato")));
    } else {
        QVERIFY(azioni.accendi(numero));
        QTRY_VERIFY_WITH_TIMEOUT(ricevente.hasPendingDatagrams(), attesa);
        QByteArray atteso(6, '\xff');
        for (int i = 0; i < 16; ++i)
            atteso += byteMac(mac);
        QCOMPARE(ricevente.receiveDatagram().data(), atteso);
    }
    QVERIFY(azioni.rimuovi(numero));
    QCOMPARE(modello.rowCount(), 0);
}

int main(int argc, char** argv) {
    return zt::test::eseguiSuServerX<TestGestoreXvfb, QApplication>(argc, argv);
}
#include "test_gestore_xvfb.moc"
