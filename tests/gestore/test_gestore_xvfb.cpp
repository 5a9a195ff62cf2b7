// The operator station's window on a private Xvfb with the real client (zentorival-explorer on a
// demo SQLite archive) connected over loopback: the station writes the shared settings that
// point the client at it, the operator sees the customer's login, adds credit that keeps a
// prepaid session going past its old credit, and closes the session, which the client ends.
#include "Archivi.h"
#include "archive/Archivio.h"
#include "config/TConfig.h"
#include "finti/FakeMessaggi.h"
#include "gestore/InMezzo.h"
#include "gestore/impostazioni/ModificaImpostazioni.h"
#include "gestore/postazioni/ArchivioPostazioni.h"
#include "gestore/postazioni/AvvisiSessioni.h"
#include "gestore/postazioni/AzioniPostazioni.h"
#include "gestore/postazioni/ModelloPostazioni.h"
#include "gestore/postazioni/NomiComputer.h"
#include "gestore/postazioni/RegistroPostazioni.h"
#include "link/Firma.h"
#include "platform/clock/IClock.h"
#include "platform/codepage/CodePage.h"
#include "platform/network/RisveglioUdp.h"
#include "platform/network/SchedaReteQt.h"
#include "platform/regional/IRegionalSettings.h"
#include "platform/sysinfo/ISystemInfo.h"
#include "support/BusPrivato.h"
#include "support/PostazioneClient.h"
#include "support/Processi.h"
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

// The shown windows with exactly this title.
QStringList finestre(const QString& display, const QString& titolo) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
             QLatin1Char('^') + titolo + QLatin1Char('$')});
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromLatin1(p.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The first shown window with exactly this title, or empty.
QString finestra(const QString& display, const QString& titolo) {
    return finestre(display, titolo).value(0);
}

// The station as main() wires it, on the archive of a workstation of the test's own.
struct Stazione {
    SystemClock clock;
    SystemRegionalSettings regionali;
    LinuxSystemInfo sistema;
    CodePage codePage;
    FakeMessaggi messaggi; // answers every confirmation with yes
    TConfig config;
    Archivio archivio;
    ArchivioPostazioni archivioPostazioni{archivio};
    NomiComputerDns nomi;
    RegistroPostazioni registro{
        {clock, messaggi, nomi, &archivioPostazioni, regionali.separatoreDecimale(), codePage}};
    ModelloPostazioni modello{registro, config, clock, regionali};
    AzioniPostazioni azioni{registro, &archivioPostazioni, messaggi, regionali, clock};

    explicit Stazione(const test::PostazioneClient& client)
        : config(test::configDiProva(client.archivi, codePage, regionali, sistema)),
          archivio(client.fileArchivio()) {}

    // Listens at a loopback address of its own on the workstations' fixed port, so that it
    // clashes with nothing; the address, or empty.
    QString ascolta() {
        return test::loopbackLibero([this](const QString& indirizzo) {
            return registro.ascolta(QHostAddress(indirizzo), 9393);
        });
    }
    // Points the workstations at `host` through the shared settings, as the operator does.
    bool indica(const QString& host) {
        ModificaImpostazioni modifica(config, messaggi, regionali);
        TestiImpostazioni testi = modifica.testi();
        testi.nomeHostServer = host;
        const bool fatto = modifica.salva(testi);
        messaggi.svuota();
        return fatto;
    }
};

// The client of a workstation, stopped with the test (woken first if it was frozen).
struct Explorer {
    QProcess processo;
    explicit Explorer(const test::PostazioneClient& client,
                      QProcess::ProcessChannelMode canali = QProcess::ForwardedChannels) {
        processo.setProcessChannelMode(canali);
        processo.setProcessEnvironment(client.ambiente);
        test::legaAlTest(processo, SIGTERM);
        processo.setProgram(client.programma);
    }
    ~Explorer() {
        if (processo.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(processo.processId()), SIGCONT);
        if (!termina())
            processo.kill();
    }
    bool avvia() {
        processo.start();
        return processo.waitForStarted(30000);
    }
    bool termina() {
        processo.terminate();
        return processo.waitForFinished(60000);
    }
};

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
    void chiaveNegozioConIlClientVero();
    void linguaDelClienteConIlClientVero();

private:
    // A workstation of the test's own on this display: the demo archive, a copy of the client and
    // the shipped installation settings with these values changed.
    bool prepara(test::PostazioneClient& client,
                 const QList<QPair<QByteArray, QByteArray>>& sostituzioni = {}) {
        return client.prepara(m_display, qEnvironmentVariable("ZT_BIN_DIR"),
                              binario("zentorival-explorer"), test::installazioneStandard(),
                              sostituzioni);
    }
    // Types a customer's login and password into the workstation's login window.
    void accedi(const char* login, const char* password,
                const QString& titolo = QStringLiteral("Autenticazione"));
};

void TestGestoreXvfb::accedi(const char* login, const char* password, const QString& titolo) {
    QString autenticazione;
    QTRY_VERIFY_WITH_TIMEOUT(!(autenticazione = finestra(m_display, titolo)).isEmpty(), attesa);
    QTRY_VERIFY_WITH_TIMEOUT(test::xdotool(m_display, {"windowfocus", "--sync", autenticazione}),
                             attesa);
    // The user name's field, whatever has the focus; what the fields hold is replaced.
    QVERIFY(test::xdotool(m_display,
                          {"mousemove", "--window", autenticazione, "150", "37", "click", "1"}));
    QVERIFY(test::xdotool(m_display, {"key", "ctrl+a"}));
    QVERIFY(test::xdotool(m_display, {"type", "--delay", "50", login}));
    QVERIFY(test::xdotool(m_display, {"key", "Tab", "ctrl+a"}));
    QVERIFY(test::xdotool(m_display, {"type", "--delay", "50", password}));
    QVERIFY(test::xdotool(m_display, {"key", "Return"}));
}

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
    QVERIFY(prepara(client));

    Stazione stazione(client);
    const QString host = stazione.ascolta();
    QVERIFY2(!host.isEmpty(), "nessun indirizzo di loopback libero sulla porta 9393");
    FinestraGestore finestraGestore;
    AvvisiSessioni avvisi(stazione.registro, stazione.config, stazione.clock, stazione.regionali);
    auto* scheda =
        new SchedaPostazioni(stazione.modello, stazione.registro, stazione.azioni, avvisi);
    finestraGestore.aggiungiScheda(scheda, QStringLiteral("Postazioni"));
    finestraGestore.show();
    ModelloPostazioni& modello = stazione.modello;
    FakeMessaggi& messaggi = stazione.messaggi;
    QVERIFY(stazione.indica(host));
    // Anna is prepaid: 0,04 euro at 3,00 an hour last 48 seconds.
    {
        test::ConnessioneGrezza db(client.fileArchivio());
        db.esegui(QStringLiteral("update Utenti set Saldo = 0.04 where Login = 'anna'"));
    }

    Explorer explorer(client);
    QVERIFY(explorer.avvia());
    const auto cella = [&](int colonna) {
        return scheda->tabella()->model()->index(0, colonna).data().toString();
    };
    qInfo("client avviato, gestore su %s:9393", qPrintable(host));
    QTRY_COMPARE_WITH_TIMEOUT(modello.rowCount(), 1, attesa);
    QTRY_COMPARE_WITH_TIMEOUT(cella(ModelloPostazioni::Stato), QStringLiteral("Libera"), attesa);

    qInfo("postazione collegata");
    // The customer logs in at the workstation.
    accedi("anna", "bianchi");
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
    QVERIFY(prepara(client));
    client.ambiente.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.indirizzo());

    // The station as main() wires it, waking workstations towards a loopback socket.
    Stazione stazione(client);
    RegistroPostazioni& registro = stazione.registro;
    ModelloPostazioni& modello = stazione.modello;
    AzioniPostazioni& azioni = stazione.azioni;
    FakeMessaggi& messaggi = stazione.messaggi;
    registro.attivaPresentazione();
    const QString host = stazione.ascolta();
    QVERIFY2(!host.isEmpty(), "nessun indirizzo di loopback libero sulla porta 9393");
    QUdpSocket ricevente;
    QVERIFY(ricevente.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    RisveglioUdp risveglio(QHostAddress(QStringLiteral("127.0.0.1")), ricevente.localPort());
    azioni.impostaRisveglio(&risveglio);
    QVERIFY(stazione.indica(host));

    Explorer esecuzione(client);
    QProcess& explorer = esecuzione.processo;
    const auto termina = [&] { return esecuzione.termina(); };
    const auto cella = [&](int colonna) { return modello.testo(0, colonna); };
    const auto riga = [&]() -> const Postazione& { return registro.postazioni().front(); };
    QVERIFY(esecuzione.avvia());

    // The handshake: who it is, and the card to wake it by.
    QTRY_VERIFY_WITH_TIMEOUT(registro.postazioni().size() == 1 && riga().presentata, attesa);
    const int numero = riga().numero;
    QCOMPARE(riga().nomeComputer, stazione.sistema.nomeComputer());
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
    accedi("anna", "bianchi");
    qInfo("accesso tentato fuori servizio");
    QString avviso;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(avviso = finestra(m_display, QStringLiteral("Attenzione"))).isEmpty(), attesa);
    QVERIFY(riga().stato != Postazione::Stato::Occupata);
    QVERIFY(test::xdotool(m_display, {"windowfocus", "--sync", avviso}));
    QVERIFY(test::xdotool(m_display, {"key", "Return"}));
    QVERIFY(termina());
    QTRY_COMPARE_WITH_TIMEOUT(riga().stato, Postazione::Stato::Disconnessa, attesa);
    QVERIFY(esecuzione.avvia());
    QTRY_VERIFY_WITH_TIMEOUT(riga().stato != Postazione::Stato::Disconnessa && riga().presentata,
                             attesa);
    QCOMPARE(registro.postazioni().size(), 1);
    QCOMPARE(riga().numero, numero);
    QVERIFY(riga().fuoriServizio);
    QVERIFY(azioni.impostaServizio(numero, false));
    QTRY_COMPARE_WITH_TIMEOUT(servizioScritto(), QByteArray("0"), attesa);
    accedi("anna", "bianchi");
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

// The shop key end to end: the real client and the station hold the same key and a machine in the
// middle relays their bytes. The desk's close and credit work. What the one in the middle adds (a
// credit without a tag, with a wrong tag, a tagged message again, a tag made with another key) the
// client refuses and logs, and gives no credit: a prepaid session lasts what its own credit and
// the desk's pay for, and ends. The same client without the key is shown apart and sent nothing.
void TestGestoreXvfb::chiaveNegozioConIlClientVero() {
    const QByteArray chiave(32, '\x5a');
    test::PostazioneClient client;
    QVERIFY(prepara(client, {{"ChiaveNegozio=", chiave.toHex()}}));
    Stazione stazione(client);
    RegistroPostazioni& registro = stazione.registro;
    registro.attivaPresentazione();
    registro.impostaChiave(chiave);
    QVERIFY(registro.ascolta(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    test::InMezzo inMezzo(registro.porta());
    const QString host = test::loopbackLibero(
        [&](const QString& indirizzo) { return inMezzo.ascolta(QHostAddress(indirizzo), 9393); });
    QVERIFY2(!host.isEmpty(), "nessun indirizzo di loopback libero sulla porta 9393");
    QVERIFY(stazione.indica(host));
    test::ConnessioneGrezza db(client.fileArchivio());
    const auto aperte = [&] {
        return db.valore(QStringLiteral("select count(*) from Sessioni where SessioneAperta <> 0"))
            .toInt();
    };
    const auto riga = [&]() -> const Postazione& { return registro.postazioni().front(); };
    const auto stato = [&] { return stazione.modello.testo(0, ModelloPostazioni::Stato); };

    // The client's log is its standard error.
    Explorer esecuzione(client, QProcess::ForwardedOutputChannel);
    QByteArray registroClient;
    const auto rifiuti = [&] {
        registroClient += esecuzione.processo.readAllStandardError();
        return registroClient.count("collegamento con la stazione: ");
    };
    const auto mostra = qScopeGuard([&] {
        if (QTest::currentTestFailed()) {
            rifiuti();
            qInfo("registro del client:\n%s", registroClient.constData());
        }
    });
    QVERIFY(esecuzione.avvia());
    QTRY_VERIFY_WITH_TIMEOUT(registro.postazioni().size() == 1 && riga().presentata, attesa);
    QVERIFY(!riga().nonVerificata);
    const int numero = riga().numero;

    // The desk closes a session.
    accedi("anna", "bianchi");
    QTRY_COMPARE_WITH_TIMEOUT(stato(), QStringLiteral("Occupata"), attesa);
    const QStringList prima = finestre(m_display, QStringLiteral("Zentorival Explorer"));
    QVERIFY(stazione.azioni.chiudiSessione(numero));
    QTRY_COMPARE_WITH_TIMEOUT(aperte(), 0, attesa);
    QTRY_COMPARE_WITH_TIMEOUT(stato(), QStringLiteral("Libera"), attesa);
    qInfo("sessione chiusa dal banco con la chiave");
    // The customer reads why, and the login window takes the keyboard again.
    const auto nuova = [&] {
        for (const QString& id : finestre(m_display, QStringLiteral("Zentorival Explorer")))
            if (!prima.contains(id))
                return id;
        return QString();
    };
    QString avviso;
    QTRY_VERIFY_WITH_TIMEOUT(!(avviso = nuova()).isEmpty(), attesa);
    QVERIFY(test::xdotool(m_display, {"windowfocus", "--sync", avviso}));
    QVERIFY(test::xdotool(m_display, {"key", "Return"}));
    QTRY_VERIFY_WITH_TIMEOUT(nuova().isEmpty(), attesa);

    // 0,04 euro at 3,00 an hour, and 0,05 from the desk: 108 seconds, not the 48 of its own.
    db.esegui(QStringLiteral("update Utenti set Saldo = 0.04 where Login = 'anna'"));
    accedi("anna", "bianchi");
    QTRY_COMPARE_WITH_TIMEOUT(stato(), QStringLiteral("Occupata"), attesa);
    QVERIFY(stazione.azioni.aggiungiCredito(numero, QStringLiteral("0,05")));
    const auto vero = test::InMezzo::ultimo<collegamento::Firmato>(inMezzo.dallaStazione);
    QVERIFY(vero);
    const auto sfidaStazione =
        test::InMezzo::ultimo<collegamento::Presentazione>(inMezzo.dallaStazione)->sfida;
    const auto sfidaPostazione =
        test::InMezzo::ultimo<collegamento::Prova>(inMezzo.dallaPostazione)->sfida;
    const auto codifica = [&](const collegamento::Messaggio& m) {
        return collegamento::codifica(m, stazione.regionali.separatoreDecimale(),
                                      stazione.codePage);
    };
    const QByteArray credito = codifica(collegamento::Credito{50});
    collegamento::CanaleFirmato altraChiave(QByteArray(32, '\x5b'), sfidaStazione, sfidaPostazione,
                                            collegamento::Verso::DallaStazione);
    for (quint64 i = 0; i < vero->contatore; ++i)
        altraChiave.sigilla(credito); // its next counter the one the client waits for
    inMezzo.aggiungi(credito);
    inMezzo.aggiungi(
        codifica(collegamento::Firmato{vero->contatore + 1, credito, QByteArray(32, '\x01')}));
    inMezzo.aggiungi(codifica(*vero));
    inMezzo.aggiungi(codifica(altraChiave.sigilla(credito)));
    QTRY_COMPARE_WITH_TIMEOUT(rifiuti(), 4, attesa);
    QCOMPARE(registroClient.count("ignorat"), 4);
    QVERIFY(!registroClient.contains(chiave.toHex()));
    qInfo("crediti falsi rifiutati: %s", registroClient.constData());

    // Ended by its exhausted credit, after what the real credit paid for.
    QTRY_COMPARE_WITH_TIMEOUT(aperte(), 0, 300000);
    const auto id = db.valore(QStringLiteral("select max(IDSessione) from Sessioni")).toInt();
    stazione.archivio.apri();
    const auto sessione = stazione.archivio.sessione(id);
    stazione.archivio.chiudi();
    QVERIFY(sessione);
    const qint64 durata = sessione->Inizio.secsTo(sessione->Fine);
    QVERIFY2(durata >= 96, qPrintable(QString::number(durata)));
    QCOMPARE(rifiuti(), 4);

    // Without the key: shown apart, commands refused at the desk.
    QVERIFY(esecuzione.termina());
    QVERIFY(client.impostaInstallazione("ChiaveNegozio=", {}));
    QVERIFY(esecuzione.avvia());
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(registro.postazioni().begin(), registro.postazioni().end(),
                                         [](const Postazione& p) {
                                             return p.nonVerificata &&
                                                    p.stato != Postazione::Stato::Disconnessa;
                                         }),
                             attesa);
    for (const Postazione& p : registro.postazioni())
        QVERIFY(p.nonVerificata || p.stato == Postazione::Stato::Disconnessa);
}

// The customer's language on the real client: English chosen on the login window retitles it, a
// refused login is told in English, Chromium starts in English, and once the desk has closed the
// session the login window is Italian again.
void TestGestoreXvfb::linguaDelClienteConIlClientVero() {
    test::PostazioneClient client;
    QVERIFY(prepara(client));
    Stazione stazione(client);
    const QString host = stazione.ascolta();
    QVERIFY2(!host.isEmpty(), "nessun indirizzo di loopback libero sulla porta 9393");
    QVERIFY(stazione.indica(host));
    Explorer esecuzione(client);
    QVERIFY(esecuzione.avvia());
    QTRY_COMPARE_WITH_TIMEOUT(stazione.registro.postazioni().size(), size_t(1), attesa);

    // The language box, by the keyboard once it has the focus: one step down is English.
    QString accesso;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(accesso = finestra(m_display, QStringLiteral("Autenticazione"))).isEmpty(), attesa);
    QTRY_VERIFY_WITH_TIMEOUT(test::xdotool(m_display, {"windowfocus", "--sync", accesso}), attesa);
    QVERIFY(
        test::xdotool(m_display, {"mousemove", "--window", accesso, "146", "142", "click", "1"}));
    QVERIFY(test::xdotool(m_display, {"key", "Down", "Return"}));
    QTRY_VERIFY_WITH_TIMEOUT(!finestra(m_display, QStringLiteral("Log in")).isEmpty(), attesa);
    QVERIFY(finestra(m_display, QStringLiteral("Autenticazione")).isEmpty());

    accedi("anna", "sbagliata", "Log in");
    QString avviso;
    QTRY_VERIFY_WITH_TIMEOUT(!(avviso = finestra(m_display, QStringLiteral("Warning"))).isEmpty(),
                             attesa);
    QVERIFY(test::xdotool(m_display, {"windowfocus", "--sync", avviso}));
    QVERIFY(test::xdotool(m_display, {"key", "Return"}));
    QTRY_VERIFY_WITH_TIMEOUT(finestra(m_display, QStringLiteral("Warning")).isEmpty(), attesa);

    // Still English for the login that follows, and for the browser it opens.
    accedi("anna", "bianchi", "Log in");
    QTRY_COMPARE_WITH_TIMEOUT(stazione.modello.testo(0, ModelloPostazioni::Stato),
                              QStringLiteral("Occupata"), attesa);
    const qint64 pid = esecuzione.processo.processId();
    QTRY_VERIFY_WITH_TIMEOUT(!test::processiCon(test::albero(pid), "--lang=en").isEmpty(), attesa);

    QVERIFY(stazione.azioni.chiudiSessione(stazione.registro.postazioni().front().numero));
    QTRY_VERIFY_WITH_TIMEOUT(!finestra(m_display, QStringLiteral("Autenticazione")).isEmpty(),
                             attesa);
    QVERIFY(finestra(m_display, QStringLiteral("Log in")).isEmpty());
}

int main(int argc, char** argv) {
    return zt::test::eseguiSuServerX<TestGestoreXvfb, QApplication>(argc, argv);
}
#include "test_gestore_xvfb.moc"
