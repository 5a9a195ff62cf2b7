// The whole client on a demo archive under a private Xvfb: "Autenticazione" shows, the close
// box asks for the administrator password, the shipped default ends the program.
#include "x11/ServerX.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <X11/Xlib.h>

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

    bool avvia(const QString& display) {
        QProcess archivio;
        archivio.start(binario("zentorival-archivio"), {QStringLiteral("demo"), archivi});
        if (!archivio.waitForFinished(60000) || archivio.exitCode() != 0)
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

        c.explorer.terminate();
        QVERIFY(c.explorer.waitForFinished(60000));
        QCOMPARE(c.explorer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(c.explorer.exitCode(), 0);
        QCOMPARE(c.sql(QStringLiteral("select SessioneAperta, Fine is not null, "
                                      "Log like '%*%' from Sessioni")),
                 QStringLiteral("0|1|1"));
    }
};

int main(int argc, char** argv) {
    return zt::test::eseguiSuServerX<TestAvvioXvfb, QCoreApplication>(argc, argv);
}
#include "test_avvio_xvfb.moc"
