// The whole client on a demo archive under a private Xvfb: "Autenticazione" shows, the close
// box asks for the administrator password, the shipped default ends the program. The same
// client in the kiosk session (session script and supervisor): killed during a customer's
// session, it comes back locked and the session is settled once.
#include "x11/ServerX.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <X11/Xlib.h>
#include <csignal>

using namespace zt;

namespace {

QString binario(const char* nome) {
    return qEnvironmentVariable("ZT_BIN_DIR") + QLatin1Char('/') + QString::fromLatin1(nome);
}

// The first window with exactly this title, or 0; with `pid`, the first shown window of that
// process.
unsigned long cercaFinestra(const QString& display, const QString& titolo, qint64 pid = 0) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    QStringList argomenti{QStringLiteral("search")};
    if (pid != 0)
        argomenti << QStringLiteral("--onlyvisible") << QStringLiteral("--pid")
                  << QString::number(pid);
    argomenti << QStringLiteral("--name") << QLatin1Char('^') + titolo + QLatin1Char('$');
    p.start(QStringLiteral("xdotool"), argomenti);
    if (!p.waitForFinished(30000))
        return 0;
    return QString::fromLatin1(p.readAllStandardOutput())
        .section(QLatin1Char('\n'), 0, 0)
        .toULong();
}

// The supervisor's client: its only child process, or 0.
qint64 figlio(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return QString::fromLatin1(f.readAll()).trimmed().section(QLatin1Char(' '), 0, 0).toLongLong();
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
    QString programma = dir.filePath(QStringLiteral("programma"));
    QProcess explorer;

    ~ClientDiProva() {
        // Whatever happened, the client does not outlive the test.
        if (explorer.state() != QProcess::NotRunning) {
            explorer.kill();
            explorer.waitForFinished(10000);
        }
    }

    // `chiosco`: through the kiosk session script, under the supervisor.
    bool avvia(const QString& display, bool chiosco = false) {
        QProcess archivio;
        archivio.start(binario("zentorival-archivio"), {QStringLiteral("demo"), archivi});
        if (!archivio.waitForFinished(60000) || archivio.exitCode() != 0)
            return false;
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
        explorer.setProcessChannelMode(QProcess::ForwardedChannels);
        if (chiosco) {
            env.insert(QStringLiteral("ZT_SUPERVISORE"), binario("zentorival-supervisore"));
            env.insert(QStringLiteral("ZT_EXPLORER"),
                       programma + QStringLiteral("/zentorival-explorer"));
            env.insert(QStringLiteral("ZT_ESEGUI"), QStringLiteral("/nessuno"));
            explorer.setProcessEnvironment(env);
            explorer.start(qEnvironmentVariable("ZT_SOURCE_DIR") +
                           QStringLiteral("/dist/chiosco/zentorival-sessione"));
            return explorer.waitForStarted(30000);
        }
        explorer.setProcessEnvironment(env);
        explorer.start(programma + QStringLiteral("/zentorival-explorer"));
        return explorer.waitForStarted(30000);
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
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool non installato");
    }

    void chiusuraConPasswordPredefinita_data() {
        QTest::addColumn<bool>("chiosco");
        QTest::newRow("client") << false;
        QTest::newRow("sessione del chiosco") << true; // the supervisor ends with the client
    }

    void chiusuraConPasswordPredefinita() {
        QFETCH(bool, chiosco);
        ClientDiProva c;
        QVERIFY(c.avvia(m_display, chiosco));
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
    // mario logs in through the window; returns when his session row is open and shown.
    void accediComeMario(ClientDiProva& c) {
        unsigned long finestra = 0;
        QTRY_VERIFY_WITH_TIMEOUT((finestra = cercaFinestra(m_display, "Autenticazione")) != 0,
                                 90000);
        // The window exists before it is mapped; focus it once it can take the focus.
        QTRY_VERIFY_WITH_TIMEOUT(
            test::xdotool(m_display, {"windowfocus", "--sync", QString::number(finestra)}), 60000);
        QVERIFY(test::xdotool(m_display, {"type", "--delay", "50", "mario"}));
        QVERIFY(test::xdotool(m_display, {"key", "Tab"}));
        QVERIFY(test::xdotool(m_display, {"type", "--delay", "50", "rossi"}));
        QVERIFY(test::xdotool(m_display, {"key", "Return"}));
        QTRY_COMPARE_WITH_TIMEOUT(c.sql(QStringLiteral("select count(*) from Sessioni where "
                                                       "SessioneAperta <> 0")),
                                  QStringLiteral("1"), 90000);
        QTRY_VERIFY_WITH_TIMEOUT(cercaFinestra(m_display, "Mario Rossi") != 0, 60000);
    }

    void arrestoDelSistemaChiudeLaSessione() {
        ClientDiProva c;
        QVERIFY(c.avvia(m_display));
        accediComeMario(c);
        if (QTest::currentTestFailed())
            return;

        c.explorer.terminate();
        QVERIFY(c.explorer.waitForFinished(60000));
        QCOMPARE(c.explorer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(c.explorer.exitCode(), 143); // a stop, told apart from the administrator's close
        QCOMPARE(c.sql(QStringLiteral("select SessioneAperta, Fine is not null, "
                                      "Log like '%*%' from Sessioni")),
                 QStringLiteral("0|1|1"));
    }

    // The client of the kiosk session dies during mario's session: the supervisor starts it
    // again, the login window and the locked desktop come back, the row is closed and charged
    // once (demo archive: 3,00 an hour, no connection fee), and a stop of the session ends both.
    void chioscoRiavviaIlClientFinito_data() {
        QTest::addColumn<int>("segnale");
        QTest::newRow("kill -9") << int(SIGKILL);
        QTest::newRow("SIGTERM di un altro programma") << int(SIGTERM);
    }

    void chioscoRiavviaIlClientFinito() {
        QFETCH(int, segnale);
        ClientDiProva c;
        QVERIFY(c.avvia(m_display, true));
        const double saldoPrima =
            c.sql(QStringLiteral("select Saldo from Utenti where Login = 'mario'")).toDouble();
        accediComeMario(c);
        if (QTest::currentTestFailed())
            return;
        const qint64 vecchio = figlio(c.explorer.processId());
        QVERIFY(vecchio > 0);
        // The record of the open session is written at login, after its commit.
        QTRY_VERIFY_WITH_TIMEOUT(
            QFile::exists(c.programma + QStringLiteral("/SessioneInCorso.json")), 60000);

        QElapsedTimer tempo;
        tempo.start();
        QCOMPARE(::kill(static_cast<pid_t>(vecchio), segnale), 0);
        qint64 nuovo = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            (nuovo = figlio(c.explorer.processId())) > 0 && nuovo != vecchio &&
                cercaFinestra(m_display, QStringLiteral("Autenticazione"), nuovo) != 0,
            90000);
        qInfo("Finestra di accesso di nuovo visibile %lld ms dopo il segnale", tempo.elapsed());
        // Locked before the window: the backdrop of the new client covers the desktop.
        QVERIFY(cercaFinestra(m_display, QStringLiteral("Zentorival Explorer"), nuovo) != 0);

        QTRY_COMPARE_WITH_TIMEOUT(c.sql(QStringLiteral("select count(*) from Sessioni where "
                                                       "SessioneAperta = 0 and Fine is not null")),
                                  QStringLiteral("1"), 60000);
        QCOMPARE(c.sql(QStringLiteral("select count(*) from Sessioni")), QStringLiteral("1"));
        const double saldoDopo =
            c.sql(QStringLiteral("select Saldo from Utenti where Login = 'mario'")).toDouble();
        const double ore = c.sql(QStringLiteral("select (julianday(Fine) - julianday(Inizio)) "
                                                "* 24 from Sessioni"))
                               .toDouble();
        QVERIFY2(
            qAbs((saldoPrima - saldoDopo) - 3.0 * ore) < 0.002,
            qPrintable(QStringLiteral("%1 -> %2, %3 h").arg(saldoPrima).arg(saldoDopo).arg(ore)));
        QVERIFY(!QFile::exists(c.programma + QStringLiteral("/SessioneInCorso.json")));
        QVERIFY(!QFile::exists(c.programma + QStringLiteral("/ChiusureInSospeso.json")));

        // The end of the X session (SIGTERM to its script's supervisor) ends the client too.
        c.explorer.terminate();
        QVERIFY(c.explorer.waitForFinished(90000));
        QCOMPARE(c.explorer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(c.explorer.exitCode(), 0);
        QCOMPARE(::kill(static_cast<pid_t>(nuovo), 0), -1);
    }
};

int main(int argc, char** argv) {
    return zt::test::eseguiSuServerX<TestAvvioXvfb, QCoreApplication>(argc, argv);
}
#include "test_avvio_xvfb.moc"
