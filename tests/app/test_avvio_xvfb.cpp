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

} // namespace

class TestAvvioXvfb : public QObject {
    Q_OBJECT
    QString m_display;

public:
    explicit TestAvvioXvfb(QString display) : m_display(std::move(display)) {}

private slots:
    void chiusuraConPasswordPredefinita() {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool non installato");
        QTemporaryDir dir;
        const QString archivi = dir.filePath(QStringLiteral("Archivi Zentorival Explorer"));
        QProcess archivio;
        archivio.start(binario("zentorival-archivio"), {QStringLiteral("demo"), archivi});
        QVERIFY(archivio.waitForFinished(60000));
        QCOMPARE(archivio.exitCode(), 0);

        const QString programma = dir.filePath(QStringLiteral("programma"));
        QVERIFY(QDir().mkpath(programma));
        QVERIFY(QFile::copy(binario("zentorival-explorer"),
                            programma + QStringLiteral("/zentorival-explorer")));
        QFile client(programma + QStringLiteral("/ClientZentorivalExplorer.ini"));
        QVERIFY(client.open(QIODevice::WriteOnly));
        client.write("[Varie]\r\nPercorsoArchivi=" + archivi.toUtf8() + "\r\n");
        client.close();
        QFile standard(qEnvironmentVariable("ZENTORIVAL_INSTALLAZIONE"));
        QVERIFY(standard.open(QIODevice::ReadOnly));
        QByteArray installazione = standard.readAll();
        installazione.replace("RegistroUtente=",
                              "RegistroUtente=" + dir.filePath("HKCU.reg").toUtf8() + "\n;");
        installazione.replace("RegistroMacchina=",
                              "RegistroMacchina=" + dir.filePath("HKLM.reg").toUtf8() + "\n;");
        QFile inst(dir.filePath(QStringLiteral("installazione.ini")));
        QVERIFY(inst.open(QIODevice::WriteOnly));
        inst.write(installazione);
        inst.close();

        QProcess explorer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("ZENTORIVAL_INSTALLAZIONE"), inst.fileName());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        explorer.setProcessEnvironment(env);
        explorer.setProcessChannelMode(QProcess::ForwardedChannels);
        explorer.start(programma + QStringLiteral("/zentorival-explorer"));
        QVERIFY(explorer.waitForStarted(30000));
        // Whatever happens below, the client does not outlive the test.
        auto ferma = qScopeGuard([&explorer] {
            if (explorer.state() != QProcess::NotRunning) {
                explorer.kill();
                explorer.waitForFinished(10000);
            }
        });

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
        QVERIFY(explorer.waitForFinished(60000));
        QCOMPARE(explorer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(explorer.exitCode(), 0);
    }
};

int main(int argc, char** argv) {
    return zt::test::eseguiSuServerX<TestAvvioXvfb, QCoreApplication>(argc, argv);
}
#include "test_avvio_xvfb.moc"
