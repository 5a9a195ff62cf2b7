// The whole client on a demo archive under a private Xvfb: "Autenticazione" shows, the close
// box asks for the administrator password, the shipped default ends the program.
#include "x11/ServerX.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <X11/Xlib.h>
#include <functional>

using namespace zt;

namespace {

QString binario(const char* nome) {
    return qEnvironmentVariable("ZT_BIN_DIR") + QLatin1Char('/') + QString::fromLatin1(nome);
}

// The first window with exactly this title, or 0.
unsigned long cercaFinestra(const QString& display, const QString& titolo) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"),
                                        QLatin1Char('^') + titolo + QLatin1Char('$')});
    if (!p.waitForFinished(30000))
        return 0;
    return QString::fromLatin1(p.readAllStandardOutput())
        .section(QLatin1Char('\n'), 0, 0)
        .toULong();
}

// What a window manager's close box sends.
void chiediChiusura(const QString& display, unsigned long finestra) {
    Display* d = XOpenDisplay(display.toLocal8Bit().constData());
    QVERIFY(d);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = finestra;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, finestra, False, NoEventMask, &e);
    XFlush(d);
    XCloseDisplay(d);
}

// The demo archive, a program folder and the client started on the private display.
struct ClientDiProva {
    QTemporaryDir dir;
    QString archivi = dir.filePath(QStringLiteral("Archivi Zentorival Explorer"));
    QProcess explorer;

    ~ClientDiProva() {
        // Whatever happened, the client does not outlive the test.
        if (explorer.state() != QProcess::NotRunning) {
            explorer.kill();
            explorer.waitForFinished(10000);
        }
    }

    // `prima`: run on the demo archive before the client starts.
    bool avvia(const QString& display, const std::function<bool()>& prima = {}) {
        QProcess archivio;
        archivio.start(binario("zentorival-archivio"), {QStringLiteral("demo"), archivi});
        if (!archivio.waitForFinished(60000) || archivio.exitCode() != 0)
            return false;
        if (prima && !prima())
            return false;
        const QString programma = dir.filePath(QStringLiteral("programma"));
        QDir().mkpath(programma);
        if (!QFile::copy(binario("zentorival-explorer"),
                         programma + QStringLiteral("/zentorival-explorer")))
            return false;
        QFile client(programma + QStringLiteral("/ClientZentorivalExplorer.ini"));
        if (!client.open(QIODevice::WriteOnly))
            return false;
        client.write("[Varie]\r\nPercorsoArchivi=" + archivi.toUtf8() + "\r\n");
        client.close();
        QFile standard(qEnvironmentVariable("ZENTORIVAL_INSTALLAZIONE"));
        if (!standard.open(QIODevice::ReadOnly))
            return false;
        QByteArray installazione = standard.readAll();
        installazione.replace("RegistroUtente=",
                              "RegistroUtente=" + dir.filePath("HKCU.reg").toUtf8() + "\n;");
        installazione.replace("RegistroMacchina=",
                              "RegistroMacchina=" + dir.filePath("HKLM.reg").toUtf8() + "\n;");
        QFile inst(dir.filePath(QStringLiteral("installazione.ini")));
        if (!inst.open(QIODevice::WriteOnly))
            return false;
        inst.write(installazione);
        inst.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("ZENTORIVAL_INSTALLAZIONE"), inst.fileName());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        explorer.setProcessEnvironment(env);
        explorer.setProcessChannelMode(QProcess::ForwardedChannels);
        explorer.start(programma + QStringLiteral("/zentorival-explorer"));
        return explorer.waitForStarted(30000);
    }

    // Points the shared settings at this manager host.
    bool impostaGestore(const QString& host) {
        QFile ini(archivi + QStringLiteral("/ZentorivalExplorer.ini"));
        if (!ini.open(QIODevice::ReadOnly))
            return false;
        QByteArray testo = ini.readAll();
        ini.close();
        testo.replace("NomeHostServer=localhost", "NomeHostServer=" + host.toLatin1());
        return ini.open(QIODevice::WriteOnly | QIODevice::Truncate) && ini.write(testo) > 0;
    }

    // Logs in by typing the credentials into the login window.
    bool accedi(const QString& display, const QString& utente, const QString& password) {
        unsigned long finestra = 0;
        // The window exists before it is mapped; focus it once it can take the focus.
        if (!attendi([&] { return (finestra = cercaFinestra(display, "Autenticazione")) != 0; }) ||
            !attendi([&] {
                return test::xdotool(display, {"windowfocus", "--sync", QString::number(finestra)});
            }))
            return false;
        return test::xdotool(display, {"type", "--delay", "50", utente}) &&
               test::xdotool(display, {"key", "Tab"}) &&
               test::xdotool(display, {"type", "--delay", "50", password}) &&
               test::xdotool(display, {"key", "Return"});
    }

    // Waits, letting events run, until `fatto` holds; false when it never did.
    static bool attendi(const std::function<bool()>& fatto) {
        const QDeadlineTimer scadenza(90000);
        while (!fatto()) {
            if (scadenza.hasExpired())
                return false;
            QTest::qWait(200);
        }
        return true;
    }

    // One SQL query on the archive through the sqlite3 program.
    QString sql(const QString& query) {
        QProcess p;
        p.start(QStringLiteral("sqlite3"),
                {archivi + QStringLiteral("/ZentorivalExplorer.mdb"), query});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
};

} // namespace

class TestAvvioXvfb : public QObject {
    Q_OBJECT
    QString m_display;

public:
    explicit TestAvvioXvfb(QString display) : m_display(std::move(display)) {}

private slots:
    void init() {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
                 "xdotool non installato (pacchetto xdotool)");
    }

    void chiusuraConPasswordPredefinita() {
        ClientDiProva c;
        QVERIFY(c.avvia(m_display));
        unsigned long finestra = 0;
        QTRY_VERIFY_WITH_TIMEOUT((finestra = cercaFinestra(m_display, "Autenticazione")) != 0,
                                 90000);
        chiediChiusura(m_display, finestra);
        unsigned long dialogo = 0;
        QTRY_VERIFY_WITH_TIMEOUT((dialogo = cercaFinestra(m_display, "Login Amministratore")) != 0,
                                 60000);
        QVERIFY(test::xdotool(m_display, {"windowfocus", "--sync", QString::number(dialogo)}));
        QVERIFY(test::xdotool(m_display, {"type", "pelorinx"}));
        QVERIFY(test::xdotool(m_display, {"key", "Return"}));
        QVERIFY(c.explorer.waitForFinished(60000));
        QCOMPARE(c.explorer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(c.explorer.exitCode(), 0);
    }

    // A service stop or shutdown (SIGTERM) during a session: the program ends through its
    // normal sequence and the customer's session is closed and settled, not left open.
    void arrestoDelSistemaChiudeLaSessione() {
        ClientDiProva c;
        QVERIFY(c.avvia(m_display));
        QVERIFY(c.accedi(m_display, QStringLiteral("mario"), QStringLiteral("rossi")));
        QTRY_COMPARE_WITH_TIMEOUT(c.sql(QStringLiteral("select count(*) from Sessioni where "
                                                       "SessioneAperta <> 0")),
                                  QStringLiteral("1"), 90000);
        QTRY_VERIFY_WITH_TIMEOUT(cercaFinestra(m_display, "Mario Rossi") != 0, 60000);

        c.explorer.terminate();
        QVERIFY(c.explorer.waitForFinished(60000));
        QCOMPARE(c.explorer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(c.explorer.exitCode(), 0);
        QCOMPARE(c.sql(QStringLiteral("select SessioneAperta, Fine is not null, "
                                      "Log like '%*%' from Sessioni")),
                 QStringLiteral("0|1|1"));
    }

    // The manager's commands over a real connection reach the session of the whole client: a
    // credit keeps a prepaid session going past the end of its old credit, and the close
    // command ends it and the logout is announced.
    void comandiDelGestore() {
        // A loopback address of its own, so that the fixed port clashes with nothing.
        QTcpServer gestore;
        QString host;
        for (int i = 0; i < 100 && host.isEmpty(); ++i) {
            auto* caso = QRandomGenerator::global();
            const QString prova = QStringLiteral("127.%1.%2.%3")
                                      .arg(caso->bounded(1, 255))
                                      .arg(caso->bounded(0, 256))
                                      .arg(caso->bounded(1, 255));
            if (gestore.listen(QHostAddress(prova), 9393))
                host = prova;
        }
        QVERIFY2(!host.isEmpty(), "nessun indirizzo di loopback libero sulla porta 9393");

        ClientDiProva c;
        // Anna is prepaid: 0,02 euro at 3,00 an hour last 24 seconds.
        QVERIFY(c.avvia(m_display, [&] {
            return c.impostaGestore(host) &&
                   c.sql(QStringLiteral("update Utenti set Saldo = 0.02 where Login = 'anna'; "
                                        "select changes()")) == QStringLiteral("1");
        }));
        QTRY_VERIFY_WITH_TIMEOUT(gestore.hasPendingConnections(), 90000);
        QTcpSocket* postazione = gestore.nextPendingConnection();
        QByteArray ricevuto;
        const auto riceve = [&](const QByteArray& atteso) {
            ricevuto += postazione->readAll();
            return ricevuto.contains(atteso);
        };
        QVERIFY(c.accedi(m_display, QStringLiteral("anna"), QStringLiteral("bianchi")));
        QTRY_VERIFY_WITH_TIMEOUT(riceve("TipoMessaggio=1\r\n"), 90000);

        postazione->write("TipoMessaggio=6\r\nValore=5\r\n");
        // Once the periodic debit has taken more than the old credit, the client has run past
        // its end: the session goes on only because the credit reached it.
        QTRY_VERIFY_WITH_TIMEOUT(
            c.sql(QStringLiteral("select Saldo < 0 from Utenti where Login = 'anna'")) ==
                QStringLiteral("1"),
            180000);
        QVERIFY(!riceve("TipoMessaggio=2"));
        QCOMPARE(c.sql(QStringLiteral("select count(*) from Sessioni where SessioneAperta <> 0")),
                 QStringLiteral("1"));

        postazione->write("TipoMessaggio=3\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(riceve("TipoMessaggio=2\r\n"), 90000);
        // The manager closes the row itself; the prepaid balance is not left below zero.
        QCOMPARE(c.sql(QStringLiteral("select count(*) from Sessioni where SessioneAperta <> 0")),
                 QStringLiteral("1"));
        QCOMPARE(c.sql(QStringLiteral("select Saldo from Utenti where Login = 'anna'")),
                 QStringLiteral("0.0"));
    }
};

int main(int argc, char** argv) {
    return zt::test::eseguiSuServerX<TestAvvioXvfb, QCoreApplication>(argc, argv);
}
#include "test_avvio_xvfb.moc"
