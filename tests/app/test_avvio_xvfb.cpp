// The whole client on a demo archive under a private Xvfb: "Autenticazione" shows, the close
// box asks for the administrator password, the shipped default ends the program; a start
// refused before the window is in use ends the program without ever showing a login window. The
// same client in the kiosk session (session script and supervisor): killed during a customer's
// session, it comes back locked and the session is settled once. The same client on an archive on
// a PostgreSQL server.
#include "Archivi.h"
#include "ClusterPostgres.h"
#include "support/CupsPrivato.h"
#include "support/PdfProva.h"
#include "support/PostazioneClient.h"
#include "support/Processi.h"
#include "support/ProcessoLegato.h"
#include "support/Supporto.h"
#include "x11/ServerX.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <csignal>
#include <functional>
#include <memory>

using namespace zt;
using zt::test::albero;
using zt::test::descriviAlbero;
using zt::test::processiCon;

namespace {

QString binario(const char* nome) {
    return qEnvironmentVariable("ZT_BIN_DIR") + QLatin1Char('/') + QString::fromLatin1(nome);
}

// The desktop lock's backdrop or bar: they carry the program's name, as its message boxes do.
bool finestraDelBlocco(Display* d, unsigned long w) {
    const Atom tipo = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    Atom tipoLetto = None;
    int formato = 0;
    unsigned long n = 0, resto = 0;
    unsigned char* dati = nullptr;
    bool blocco = false;
    if (XGetWindowProperty(d, w, tipo, 0, 16, False, XA_ATOM, &tipoLetto, &formato, &n, &resto,
                           &dati) == Success &&
        dati) {
        const Atom dock = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False);
        const Atom desktop = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
        const auto* tipi = reinterpret_cast<const Atom*>(dati);
        for (unsigned long i = 0; i < n; ++i)
            blocco = blocco || tipi[i] == dock || tipi[i] == desktop;
        XFree(dati);
    }
    return blocco;
}

// The smallest window with exactly this title, or 0. With `pid`, only the shown windows of that
// process; with `soloDialoghi`, never the desktop lock's own windows, nor a window as wide as
// the screen or a strip.
unsigned long cercaFinestra(const QString& display, const QString& titolo,
                            bool soloVisibili = false, qint64 pid = 0, bool soloDialoghi = false) {
    Display* d = XOpenDisplay(display.toLocal8Bit().constData());
    if (!d)
        return 0;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    QStringList argomenti = {QStringLiteral("search")};
    if (soloVisibili || pid != 0)
        argomenti << QStringLiteral("--onlyvisible");
    // Options before the pattern (after it they would start a chained command); `--all`, since
    // xdotool otherwise takes any one of name and process as enough.
    if (pid != 0)
        argomenti << QStringLiteral("--all") << QStringLiteral("--pid") << QString::number(pid);
    argomenti << QStringLiteral("--name") << QLatin1Char('^') + titolo + QLatin1Char('$');
    p.start(QStringLiteral("xdotool"), argomenti);
    unsigned long scelta = 0;
    long minima = 0;
    if (p.waitForFinished(30000)) {
        const QStringList righe = QString::fromLatin1(p.readAllStandardOutput())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& riga : righe) {
            const unsigned long w = riga.toULong();
            XWindowAttributes a{};
            if (!w || !XGetWindowAttributes(d, w, &a) || (soloDialoghi && finestraDelBlocco(d, w)))
                continue;
            if (soloDialoghi &&
                (a.width >= WidthOfScreen(DefaultScreenOfDisplay(d)) || a.height <= 50))
                continue;
            const long area = static_cast<long>(a.width) * a.height;
            if (!scelta || area < minima) {
                scelta = w;
                minima = area;
            }
        }
    }
    XCloseDisplay(d);
    return scelta;
}

// True once the client asks its browser nothing: no process under it runs with "--version",
// and none has ended unseen by the client (a zombie it has not collected yet).
bool provaBrowserConclusa(qint64 pid) {
    const QList<qint64> sotto = albero(pid).mid(1);
    for (const qint64 p : sotto) {
        QFile stato(QStringLiteral("/proc/%1/stat").arg(p));
        if (stato.open(QIODevice::ReadOnly) && stato.readAll().contains(") Z "))
            return false;
    }
    return processiCon(sotto, "--version").isEmpty();
}

// The files under `cartella` that contain `testo`.
QStringList fileCon(const QString& cartella, const QByteArray& testo) {
    QStringList trovati;
    QDirIterator it(cartella, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(testo))
            trovati << f.fileName();
    }
    return trovati;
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

// The pointer's buttons mapped each to itself, as a fresh server has them.
void mappaNaturale(const QString& display) {
    Display* d = XOpenDisplay(display.toLocal8Bit().constData());
    QVERIFY(d);
    unsigned char mappa[32] = {};
    const int n = XGetPointerMapping(d, mappa, sizeof mappa);
    for (int i = 0; i < n; ++i)
        mappa[i] = static_cast<unsigned char>(i + 1);
    XSetPointerMapping(d, mappa, n);
    XCloseDisplay(d);
}

// The pointer's button 3 as the X server maps it now (0 while the desktop lock holds it).
int pulsanteDestro(const QString& display) {
    Display* d = XOpenDisplay(display.toLocal8Bit().constData());
    if (!d)
        return -1;
    unsigned char mappa[32] = {};
    const int n = XGetPointerMapping(d, mappa, sizeof mappa);
    XCloseDisplay(d);
    return n >= 3 ? mappa[2] : -1;
}

// Watches, while the test waits, that no login or administrator window ever exists.
class Sentinella : public QObject {
public:
    explicit Sentinella(QString display) : m_display(std::move(display)) {
        connect(&m_timer, &QTimer::timeout, this, [this] { guarda(); });
        m_timer.start(100);
    }
    // The titles of the forbidden windows seen so far.
    QStringList viste() {
        guarda();
        return m_viste;
    }

private:
    void guarda() {
        for (const char* titolo : {"Autenticazione", "Login", "Login Amministratore"}) {
            const QString t = QString::fromLatin1(titolo);
            if (!m_viste.contains(t) && cercaFinestra(m_display, t) != 0)
                m_viste << t;
        }
    }

    QString m_display;
    QTimer m_timer;
    QStringList m_viste;
};

// How a start is led through messages to the login window.
enum Preparazione { ArchiviInRete, ArchiviIndicati, RegistroDanneggiato };

// How the start is spoilt before the window is in use.
enum class Guasto { Nessuno, BrowserAssente, ArchivioAssente, ArchivioIllegibile };

// The demo archive, a program folder and the client started on the private display.
struct ClientDiProva {
    test::PostazioneClient postazione;
    const QString& archivi = postazione.archivi;
    QProcess explorer;
    QList<QPair<QByteArray, QByteArray>> sostituzioni; // more installation values
    QString uscita; // when set: the client's output and errors go to this file

    ~ClientDiProva() {
        // Whatever happened, the client does not outlive the test.
        if (explorer.state() != QProcess::NotRunning) {
            explorer.kill();
            explorer.waitForFinished(10000);
        }
    }

    // `prima`: run on the prepared archive before the client starts; `chiosco`: through the
    // kiosk session script, under the supervisor.
    bool avvia(const QString& display, Guasto guasto = Guasto::Nessuno,
               const std::function<bool()>& prima = {}, bool chiosco = false) {
        if (guasto == Guasto::BrowserAssente)
            sostituzioni.append({"Browser=", postazione.dir.filePath("assente").toUtf8()});
        if (!postazione.prepara(display, qEnvironmentVariable("ZT_BIN_DIR"),
                                binario("zentorival-explorer"),
                                qEnvironmentVariable("ZENTORIVAL_INSTALLAZIONE"), sostituzioni))
            return false;
        const QString file = postazione.fileArchivio();
        if (guasto == Guasto::ArchivioAssente && !QFile::remove(file))
            return false;
        if (guasto == Guasto::ArchivioIllegibile) {
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return false;
            f.write(QByteArray(4096, 'x'));
        }
        if (prima && !prima())
            return false;
        // SIGTERM: the client, and the supervisor of the kiosk session, end in order with
        // whatever they started when the test dies.
        test::legaAlTest(explorer, SIGTERM);
        if (uscita.isEmpty()) {
            explorer.setProcessChannelMode(QProcess::ForwardedChannels);
        } else {
            explorer.setStandardOutputFile(uscita, QIODevice::Append);
            explorer.setStandardErrorFile(uscita, QIODevice::Append);
        }
        if (chiosco) {
            QProcessEnvironment env = postazione.ambiente;
            env.insert(QStringLiteral("ZT_SUPERVISORE"), binario("zentorival-supervisore"));
            env.insert(QStringLiteral("ZT_EXPLORER"), postazione.programma);
            env.insert(QStringLiteral("ZT_ESEGUI"), QStringLiteral("/nessuno"));
            explorer.setProcessEnvironment(env);
            explorer.start(qEnvironmentVariable("ZT_SOURCE_DIR") +
                           QStringLiteral("/dist/chiosco/zentorival-sessione"));
            return explorer.waitForStarted(30000);
        }
        explorer.setProcessEnvironment(postazione.ambiente);
        explorer.start(postazione.programma);
        return explorer.waitForStarted(30000);
    }

    // The account's policy values as the registry store holds them now.
    QString registro() {
        QFile f(postazione.fileRegistroUtente());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    bool impostaGestore(const QString& host) { return postazione.impostaGestore(host); }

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

    // A file of the program folder.
    QString nelProgramma(const char* nome) const {
        return QFileInfo(postazione.programma).path() + QLatin1Char('/') + QLatin1String(nome);
    }

    // One SQL query on the archive through the sqlite3 program.
    QString sql(const QString& query) {
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {postazione.fileArchivio(), query});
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

    void chiusuraConPasswordPredefinita_data() {
        QTest::addColumn<bool>("chiosco");
        QTest::newRow("client") << false;
        QTest::newRow("sessione del chiosco") << true; // the supervisor ends with the client
    }

    void chiusuraConPasswordPredefinita() {
        QFETCH(bool, chiosco);
        ClientDiProva c;
        QVERIFY(c.avvia(m_display, Guasto::Nessuno, {}, chiosco));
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

    // A start refused before the window is in use ends the program through the destruction
    // sequence only: no login window and no administrator dialog at any moment, the policies
    // restored and the desktop lock released. Each row closes the dialogs in turn (by title);
    // with `arresto` the system stops (SIGTERM) while the last dialog is up instead.
    void avvioRifiutatoFinisceSenzaLogin_data() {
        QTest::addColumn<int>("guasto");
        QTest::addColumn<QStringList>("dialoghi");
        QTest::addColumn<bool>("arresto");
        const QString messaggio = QStringLiteral("Zentorival Explorer");
        QTest::newRow("browser assente")
            << int(Guasto::BrowserAssente) << QStringList{messaggio} << false;
        QTest::newRow("browser assente, arresto del sistema")
            << int(Guasto::BrowserAssente) << QStringList{messaggio} << true;
        QTest::newRow("server non trovato, ricerca manuale rifiutata")
            << int(Guasto::ArchivioAssente) << QStringList{messaggio, "Conferma"} << false;
        QTest::newRow("server non trovato, arresto del sistema")
            << int(Guasto::ArchivioAssente) << QStringList{messaggio, "Conferma"} << true;
        QTest::newRow("archivio illeggibile")
            << int(Guasto::ArchivioIllegibile) << QStringList{"Errore"} << false;
    }
    void avvioRifiutatoFinisceSenzaLogin() {
        QFETCH(int, guasto);
        QFETCH(QStringList, dialoghi);
        QFETCH(bool, arresto);
        mappaNaturale(m_display); // whatever an earlier case left
        QCOMPARE(pulsanteDestro(m_display), 3);
        ClientDiProva c;
        Sentinella sentinella(m_display);
        QVERIFY(c.avvia(m_display, static_cast<Guasto>(guasto)));
        for (qsizetype i = 0; i < dialoghi.size(); ++i) {
            const QString& titolo = dialoghi[i];
            unsigned long dialogo = 0;
            // The client's own dialog: not the desktop lock's windows of the same title, nor
            // what another program on the display shows.
            const qint64 pid = c.explorer.processId();
            QTRY_VERIFY_WITH_TIMEOUT(
                (dialogo = cercaFinestra(m_display, titolo, true, pid, true)) != 0, 90000);
            if (arresto && i == dialoghi.size() - 1) {
                c.explorer.terminate();
                break;
            }
            // The operator closes it: OK for a message, not Yes for a question.
            chiediChiusura(m_display, dialogo);
            QTRY_COMPARE_WITH_TIMEOUT(cercaFinestra(m_display, titolo, true, pid, true) == dialogo,
                                      false, 60000);
        }
        QVERIFY(c.explorer.waitForFinished(90000));
        QCOMPARE(c.explorer.exitStatus(), QProcess::NormalExit);
        // A stop and a refused start are told apart from the administrator's close (0).
        QCOMPARE(c.explorer.exitCode(), arresto ? 143 : 75);
        QCOMPARE(sentinella.viste(), QStringList{});
        QCOMPARE(pulsanteDestro(m_display), 3); // the desktop lock let the right button go
        // The logged-out restrictions were applied and the workstation's values written back.
        QVERIFY2(c.registro().contains(QStringLiteral("\"NoRun\"=dword:00000000")),
                 qPrintable(c.registro()));
    }

    // A new workstation's first start, where the operator reads each message before the login
    // window for longer than the browser takes to tell its version (asked at the start, with no
    // answer kept from an earlier one): the answer that came meanwhile is the one the start
    // checks, so the login window shows. Each row is a way to the login window through messages;
    // each dialog is answered only once the question to the browser has ended.
    void messaggiLentiPrimaDelLogin_data() {
        QTest::addColumn<int>("preparazione");
        QTest::addColumn<QStringList>("dialoghi");
        const QString messaggio = QStringLiteral("Zentorival Explorer");
        QTest::newRow("archivi trovati in rete")
            << int(ArchiviInRete) << QStringList{messaggio, messaggio};
        QTest::newRow("archivi indicati dall'operatore")
            << int(ArchiviIndicati) << QStringList{messaggio, "Conferma", "Configurazione Browser"};
        QTest::newRow("registro danneggiato") << int(RegistroDanneggiato) << QStringList{messaggio};
    }
    void messaggiLentiPrimaDelLogin() {
        QFETCH(int, preparazione);
        QFETCH(QStringList, dialoghi);
        ClientDiProva c;
        const QString cache = c.postazione.dir.filePath(QStringLiteral("cache"));
        c.postazione.ambiente.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
        // The workstation's settings name the folder the archives leave.
        const QString rete = c.postazione.dir.filePath(QStringLiteral("rete"));
        const QString altrove = c.postazione.dir.filePath(QStringLiteral("altrove"));
        const QString cartella = QFileInfo(c.archivi).fileName();
        const QString nuova =
            (preparazione == ArchiviInRete ? rete + QStringLiteral("/SERVER") : altrove) +
            QLatin1Char('/') + cartella;
        c.sostituzioni.append({"RadiceRete=", rete.toUtf8()});
        QVERIFY(c.avvia(m_display, Guasto::Nessuno, [&] {
            if (preparazione == RegistroDanneggiato) {
                QFile registro(c.postazione.fileRegistroUtente());
                return registro.open(QIODevice::WriteOnly) &&
                       registro.write("non un registro\r\n") > 0;
            }
            return QDir().mkpath(QFileInfo(nuova).path()) && QDir().rename(c.archivi, nuova);
        }));
        const qint64 pid = c.explorer.processId();
        for (const QString& titolo : dialoghi) {
            unsigned long dialogo = 0;
            QTRY_VERIFY_WITH_TIMEOUT(
                (dialogo = cercaFinestra(m_display, titolo, true, pid, true)) != 0, 90000);
            QTRY_VERIFY2_WITH_TIMEOUT(provaBrowserConclusa(pid),
                                      qPrintable(titolo + QLatin1Char('\n') + descriviAlbero(pid)),
                                      90000);
            // The process is collected at once by Qt's signal handler, its end reaches the
            // dialog's event loop at the loop's next pass: the operator reads on a while longer.
            QTest::qWait(1500);
            const QString id = QString::number(dialogo);
            if (titolo == QLatin1String("Conferma")) {
                // Yes, the default button: the operator looks for the archives.
                QVERIFY(test::xdotool(m_display, {"windowfocus", "--sync", id}));
                QVERIFY(test::xdotool(m_display, {"key", "Return"}));
            } else if (titolo == QLatin1String("Configurazione Browser")) {
                // The folder's field, then Conferma (the dialog's fixed layout).
                QVERIFY(test::xdotool(m_display, {"windowfocus", "--sync", id}));
                QVERIFY(test::xdotool(m_display,
                                      {"mousemove", "--window", id, "200", "45", "click", "1"}));
                QVERIFY(test::xdotool(m_display, {"key", "ctrl+a"}));
                QVERIFY(test::xdotool(m_display, {"type", "--delay", "20", nuova}));
                QVERIFY(test::xdotool(m_display,
                                      {"mousemove", "--window", id, "303", "112", "click", "1"}));
            } else {
                chiediChiusura(m_display, dialogo); // OK
            }
            QTRY_COMPARE_WITH_TIMEOUT(cercaFinestra(m_display, titolo, true, pid, true) == dialogo,
                                      false, 60000);
        }
        // The login window, or whatever message the client shows instead.
        unsigned long login = 0;
        unsigned long altro = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            (login = cercaFinestra(m_display, "Autenticazione", true, pid)) != 0 ||
                (altro = cercaFinestra(m_display, "Zentorival Explorer", true, pid, true)) != 0,
            90000);
        QVERIFY2(login != 0, "un messaggio al posto della finestra di accesso");
        // The answer is kept for the next start.
        QFile memoria(cache + QStringLiteral("/zentorival/versione-browser"));
        QVERIFY(memoria.open(QIODevice::ReadOnly));
        const QString versione = QString::fromUtf8(memoria.readAll()).section(QLatin1Char('\n'), 1);
        QVERIFY2(versione.section(QLatin1Char('.'), 0, 0).toInt() >= 100, qPrintable(versione));
        c.explorer.terminate();
        QVERIFY(c.explorer.waitForFinished(60000));
        QCOMPARE(c.explorer.exitCode(), 143);
    }

    // In the kiosk session a refused start is tried again (the supervisor waits longer each
    // time): once the operator has read the message, a new client shows it again; the X session
    // never ends by itself, and its stop ends the supervisor.
    void chioscoRiprovaDopoAvvioRifiutato() {
        ClientDiProva c;
        QVERIFY(c.avvia(m_display, Guasto::BrowserAssente, {}, true));
        const QString titolo = QStringLiteral("Zentorival Explorer");
        qint64 primo = 0;
        unsigned long dialogo = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            (primo = figlio(c.explorer.processId())) > 0 &&
                (dialogo = cercaFinestra(m_display, titolo, true, primo, true)) != 0,
            90000);
        chiediChiusura(m_display, dialogo);
        qint64 secondo = 0;
        QTRY_VERIFY_WITH_TIMEOUT((secondo = figlio(c.explorer.processId())) > 0 &&
                                     secondo != primo &&
                                     cercaFinestra(m_display, titolo, true, secondo, true) != 0,
                                 90000);
        QCOMPARE(c.explorer.state(), QProcess::Running);
        c.explorer.terminate();
        QVERIFY(c.explorer.waitForFinished(90000));
        QCOMPARE(c.explorer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(c.explorer.exitCode(), 0);
    }

    // mario logs in through the window; returns when his session row is open and shown.
    void accediComeMario(ClientDiProva& c) {
        QVERIFY(c.accedi(m_display, QStringLiteral("mario"), QStringLiteral("rossi")));
        QTRY_COMPARE_WITH_TIMEOUT(c.sql(QStringLiteral("select count(*) from Sessioni where "
                                                       "SessioneAperta <> 0")),
                                  QStringLiteral("1"), 90000);
        QTRY_VERIFY_WITH_TIMEOUT(cercaFinestra(m_display, "Mario Rossi") != 0, 60000);
    }

    // The X server dies under the client, at the login window or in a session: the client ends
    // on its own at once, with a status that makes the supervisor start it again at once, rather
    // than waiting on a connection that is gone; a session left open is settled by the next start.
    void displayPerso_data() {
        QTest::addColumn<bool>("inSessione");
        QTest::newRow("finestra di login") << false;
        QTest::newRow("sessione aperta") << true;
    }
    void displayPerso() {
        QFETCH(bool, inSessione);
        test::ServerX server;
        QVERIFY(server.avviato());
        ClientDiProva c;
        QVERIFY(c.avvia(server.display()));
        QVERIFY(ClientDiProva::attendi(
            [&] { return cercaFinestra(server.display(), "Autenticazione") != 0; }));
        if (inSessione) {
            QVERIFY(c.accedi(server.display(), QStringLiteral("mario"), QStringLiteral("rossi")));
            QTRY_COMPARE_WITH_TIMEOUT(c.sql(QStringLiteral("select count(*) from Sessioni where "
                                                           "SessioneAperta <> 0")),
                                      QStringLiteral("1"), 90000);
        }
        QElapsedTimer t;
        t.start();
        ::kill(static_cast<pid_t>(server.pid()), SIGKILL);
        QVERIFY2(c.explorer.waitForFinished(60000), "il client non termina senza display");
        qInfo("client terminato %lld ms dopo la fine del server X", t.elapsed());
        // Neither the administrator's close (0), which would end the kiosk session, nor a
        // refused start (75), which the supervisor retries only after a wait: any other end
        // (a crash included, as a sanitizer build may report at its exit) is restarted at once.
        QVERIFY2(c.explorer.exitStatus() != QProcess::NormalExit ||
                     (c.explorer.exitCode() != 0 && c.explorer.exitCode() != 75),
                 qPrintable(QString::number(c.explorer.exitCode())));
        server.ferma();
    }

    // A service stop or shutdown (SIGTERM) during a session: the program ends through its
    // normal sequence and the customer's session is closed and settled, not left open.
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

    // The manager's commands over a real connection reach the session of the whole client: a
    // credit keeps a prepaid session going past the end of its old credit, and the close
    // command ends it and the logout is announced.
    void comandiDelGestore() {
        // A loopback address of its own, so that the fixed port clashes with nothing.
        QTcpServer gestore;
        const QString host = test::loopbackLibero([&](const QString& indirizzo) {
            return gestore.listen(QHostAddress(indirizzo), 9393);
        });
        QVERIFY2(!host.isEmpty(), "nessun indirizzo di loopback libero sulla porta 9393");

        ClientDiProva c;
        // Anna is prepaid: 0,02 euro at 3,00 an hour last 24 seconds.
        QVERIFY(c.avvia(m_display, Guasto::Nessuno, [&] {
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

    // A prepaid ticket made by the archive tool logs in at the whole client as any customer, is
    // charged, and its session ends when its short validity does, with a message; the client
    // goes on, logged out. (The refusals that follow are the session logic's tests.)
    void bigliettoConValiditaBreve() {
        ClientDiProva c;
        QString login, password;
        QVERIFY(c.avvia(m_display, Guasto::Nessuno, [&] {
            QProcess crea;
            crea.start(binario("zentorival-archivio"),
                       {"biglietti", "crea", c.archivi, "--quanti", "1", "--valore", "3",
                        "--modello", "2", "--ore", "1"});
            if (!crea.waitForFinished(60000) || crea.exitCode() != 0)
                return false;
            const QStringList righe = QString::fromUtf8(crea.readAllStandardOutput())
                                          .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            login = righe.value(1).section(QLatin1Char('\t'), 0, 0);
            password = righe.value(1).section(QLatin1Char('\t'), 1, 1);
            // A validity that ends within the test: until 40 seconds from now.
            return !password.isEmpty() &&
                   c.sql(QStringLiteral("update Biglietti set RegolaValidita = 'fino al', "
                                        "Scadenza = strftime('%Y-%m-%d %H:%M:%S', 'now', "
                                        "'localtime', '+40 seconds'); select changes()")) ==
                       QStringLiteral("1");
        }));
        QVERIFY(c.accedi(m_display, login, password));
        QTRY_COMPARE_WITH_TIMEOUT(c.sql(QStringLiteral("select count(*) from Sessioni where "
                                                       "SessioneAperta <> 0")),
                                  QStringLiteral("1"), 90000);
        QTRY_VERIFY_WITH_TIMEOUT(
            cercaFinestra(m_display, QStringLiteral("Biglietto ") + login) != 0, 60000);
        QCOMPARE(c.sql(QStringLiteral("select Stato, PrimoAccesso is not null from Biglietti")),
                 QStringLiteral("in uso|1"));
        // The validity ends: the session row is closed and the time charged.
        QTRY_COMPARE_WITH_TIMEOUT(c.sql(QStringLiteral("select count(*) from Sessioni where "
                                                       "SessioneAperta = 0 and Fine is not "
                                                       "null")),
                                  QStringLiteral("1"), 120000);
        const double saldo =
            c.sql(QStringLiteral("select Saldo from Utenti where Login = '%1'").arg(login))
                .toDouble();
        QVERIFY2(saldo < 3.0 && saldo > 2.9, qPrintable(QString::number(saldo)));
        const qint64 pid = c.explorer.processId();
        unsigned long messaggio = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            (messaggio = cercaFinestra(m_display, "Zentorival Explorer", true, pid, true)) != 0,
            60000);
        chiediChiusura(m_display, messaggio);
        QTRY_COMPARE_WITH_TIMEOUT(
            cercaFinestra(m_display, "Zentorival Explorer", true, pid, true) == messaggio, false,
            60000);

        QCOMPARE(c.sql(QStringLiteral("select count(*) from Sessioni")), QStringLiteral("1"));
        QCOMPARE(c.explorer.state(), QProcess::Running);
    }

    // A cancelled ticket is refused at the whole client with a plain message box (the
    // application's title; wrong credentials would bring the "Attenzione" dialog) and no
    // session row.
    // mario prints a 3-page PDF in 2 copies from his session, through a print server of the
    // test's own: the client's question comes up over the session ("Conferma"), Si charges him
    // once and the shop's printer gets the one job.
    void stampaConfermataDalCliente() {
        std::unique_ptr<test::CupsPrivato> cups;
        try {
            cups = std::make_unique<test::CupsPrivato>();
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        QTRY_VERIFY_WITH_TIMEOUT(cups->pronto(), 60000);
        try {
            cups->preparaCode();
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        ClientDiProva c;
        c.sostituzioni.append({"Coda=", test::kCodaAttesa.toUtf8()});
        c.sostituzioni.append({"ServerCups=", cups->server().toUtf8()});
        QVERIFY(c.avvia(m_display, Guasto::Nessuno, [&] {
            QFile ini(c.archivi + QStringLiteral("/ZentorivalExplorer.ini"));
            return ini.open(QIODevice::Append) &&
                   ini.write("\r\nStampanteNegozio=" + test::kCodaNegozio.toUtf8() + "\r\n") > 0;
        }));
        QVERIFY(c.accedi(m_display, QStringLiteral("mario"), QStringLiteral("rossi")));
        QTRY_COMPARE_WITH_TIMEOUT(
            c.sql(QStringLiteral("select count(*) from Sessioni where SessioneAperta <> 0")),
            QStringLiteral("1"), 90000);
        try {
            cups->stampa(QStringLiteral("zentorival-clienti"), test::pdfDiProva(3), 2);
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        const qint64 pid = c.explorer.processId();
        unsigned long domanda = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            (domanda = cercaFinestra(m_display, "Conferma", true, pid, true)) != 0, 60000);
        QVERIFY(test::xdotool(m_display, {"windowfocus", "--sync", QString::number(domanda)}));
        QVERIFY(test::xdotool(m_display, {"key", "Return"})); // Si, the default button
        QTRY_COMPARE_WITH_TIMEOUT(cups->completateAlNegozio(), 1, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(
            c.sql(QStringLiteral("select Pagine, Copie, Importo, Stato from Stampe")),
            QStringLiteral("3|2|0.6|rilasciata"), 30000);
        QCOMPARE(cups->registroPagine(),
                 QStringList{test::kCodaNegozio + QStringLiteral(" zentorival-clienti")});
    }

    void bigliettoAnnullatoRifiutato() {
        ClientDiProva c;
        QString login, password;
        QVERIFY(c.avvia(m_display, Guasto::Nessuno, [&] {
            QProcess crea;
            crea.start(binario("zentorival-archivio"), {"biglietti", "crea", c.archivi, "--quanti",
                                                        "1", "--valore", "3", "--modello", "2"});
            if (!crea.waitForFinished(60000) || crea.exitCode() != 0)
                return false;
            const QString riga = QString::fromUtf8(crea.readAllStandardOutput())
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                     .value(1);
            login = riga.section(QLatin1Char('\t'), 0, 0);
            password = riga.section(QLatin1Char('\t'), 1, 1);
            QProcess annulla;
            annulla.start(binario("zentorival-archivio"),
                          {"biglietti", "annulla", c.archivi, login});
            return annulla.waitForFinished(60000) && annulla.exitCode() == 0;
        }));
        QVERIFY(c.accedi(m_display, login, password));
        const qint64 pid = c.explorer.processId();
        unsigned long messaggio = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            (messaggio = cercaFinestra(m_display, "Zentorival Explorer", true, pid, true)) != 0,
            60000);
        QCOMPARE(cercaFinestra(m_display, "Attenzione", true, pid, true), 0ul);
        QCOMPARE(c.sql(QStringLiteral("select count(*) from Sessioni")), QStringLiteral("0"));
        QCOMPARE(c.sql(QStringLiteral("select Stato, PrimoAccesso is null from Biglietti")),
                 QStringLiteral("annullato|1"));
        chiediChiusura(m_display, messaggio);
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
        QVERIFY(c.avvia(m_display, Guasto::Nessuno, {}, true));
        const double saldoPrima =
            c.sql(QStringLiteral("select Saldo from Utenti where Login = 'mario'")).toDouble();
        accediComeMario(c);
        if (QTest::currentTestFailed())
            return;
        const qint64 vecchio = figlio(c.explorer.processId());
        QVERIFY(vecchio > 0);
        // The record of the open session is written at login, after its commit.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(c.nelProgramma("SessioneInCorso.json")), 60000);

        QElapsedTimer tempo;
        tempo.start();
        QCOMPARE(::kill(static_cast<pid_t>(vecchio), segnale), 0);
        qint64 nuovo = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            (nuovo = figlio(c.explorer.processId())) > 0 && nuovo != vecchio &&
                cercaFinestra(m_display, QStringLiteral("Autenticazione"), true, nuovo) != 0,
            90000);
        qInfo("Finestra di accesso di nuovo visibile %lld ms dopo il segnale", tempo.elapsed());
        // Locked before the window: the backdrop of the new client covers the desktop.
        QVERIFY(cercaFinestra(m_display, QStringLiteral("Zentorival Explorer"), true, nuovo) != 0);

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
        QVERIFY(!QFile::exists(c.nelProgramma("SessioneInCorso.json")));
        QVERIFY(!QFile::exists(c.nelProgramma("ChiusureInSospeso.json")));

        // The end of the X session (SIGTERM to its script's supervisor) ends the client too.
        c.explorer.terminate();
        QVERIFY(c.explorer.waitForFinished(90000));
        QCOMPARE(c.explorer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(c.explorer.exitCode(), 0);
        QCOMPARE(::kill(static_cast<pid_t>(nuovo), 0), -1);
    }

    // The whole client on an archive on a PostgreSQL server ([Archivio] Motore=postgresql, the
    // password only as PasswordArchivio of the installation file): mario logs in through the
    // login window, is debited, the server restarts during his session, and he leaves with
    // "Uscita": the session row on the server was opened, closed and charged once for its time.
    // The password shows on no command line, environment, log or other file on the way.
    // Once with its own server connection, once through PgBouncer pooling by transaction.
    void accessoEUscitaSulServer_data() {
        QTest::addColumn<bool>("pooler");
        QTest::newRow("connessione propria") << false;
        QTest::newRow("attraverso pgbouncer") << true;
    }

    void accessoEUscitaSulServer() {
        QFETCH(bool, pooler);
        test::ClusterPostgres cluster;
        const QByteArray password(test::ClusterPostgres::password);
        // Every statement and connection goes to the server's log, which must not show it.
        for (const char* sql : {"ALTER SYSTEM SET log_statement = 'all'",
                                "ALTER SYSTEM SET log_connections = on", "SELECT pg_reload_conf()"})
            cluster.comeAmministratore(QString::fromLatin1(sql));
        const IndirizzoArchivio server = cluster.creaDatabase(QStringLiteral("zentorival"));
        QProcess demo;
        demo.setProcessChannelMode(QProcess::MergedChannels);
        demo.start(binario("zentorival-archivio"),
                   {"--password-stdin", "demo", server.descrizione()});
        demo.write(password + '\n');
        demo.closeWriteChannel();
        QVERIFY(demo.waitForFinished(120000));
        const QByteArray uscitaDemo = demo.readAll();
        QVERIFY2(demo.exitCode() == 0, uscitaDemo.constData());
        QVERIFY(!uscitaDemo.contains(password));

        ClientDiProva c;
        c.sostituzioni = {{"Motore=", "postgresql"},
                          {"Server=", "127.0.0.1"},
                          {"Porta=", QByteArray::number(cluster.porta())}};
        if (pooler)
            c.sostituzioni.append({"PortaPooler=", QByteArray::number(cluster.avviaPooler(2, 20))});
        c.uscita = c.postazione.dir.filePath(QStringLiteral("uscita.txt"));
        // The archive folder keeps only the shared settings of the demo.
        QVERIFY(c.avvia(m_display, Guasto::Nessuno,
                        [&] { return QFile::remove(c.postazione.fileArchivio()); }));
        const auto valore = [&](const QString& sql) {
            return test::ConnessioneGrezza(server).valore(sql).toString();
        };
        const QString saldo = QStringLiteral("SELECT Saldo FROM Utenti WHERE Login = 'mario'");
        const double saldoPrima = valore(saldo).toDouble();
        QVERIFY(c.accedi(m_display, QStringLiteral("mario"), QStringLiteral("rossi")));
        QTRY_COMPARE_WITH_TIMEOUT(
            valore(QStringLiteral("SELECT count(*) FROM Sessioni WHERE SessioneAperta <> 0")),
            QStringLiteral("1"), 90000);
        unsigned long finestra = 0;
        QTRY_VERIFY_WITH_TIMEOUT((finestra = cercaFinestra(m_display, "Mario Rossi")) != 0, 60000);
        // Client, browser and server at work: the password is in none of their command lines.
        QCOMPARE(processiCon(albero(c.explorer.processId()) + albero(cluster.pid()) +
                                 (pooler ? albero(cluster.pidPooler()) : QList<qint64>()),
                             password),
                 QStringList());

        // Right after the first periodic debit, so that the next one is far: the server
        // restarts, and the logout after it works on a new connection.
        QTRY_VERIFY_WITH_TIMEOUT(valore(saldo).toDouble() < saldoPrima, 90000);
        cluster.riavvia();
        QVERIFY(test::xdotool(m_display, {"mousemove", "--window", QString::number(finestra), "157",
                                          "7", "click", "1"}));
        QTRY_COMPARE_WITH_TIMEOUT(
            valore(QStringLiteral("SELECT count(*) FROM Sessioni WHERE SessioneAperta = 0 AND "
                                  "Fine IS NOT NULL AND Log LIKE '%*%'")),
            QStringLiteral("1"), 90000);
        QCOMPARE(valore(QStringLiteral("SELECT count(*) FROM Sessioni")), QStringLiteral("1"));
        QTRY_VERIFY_WITH_TIMEOUT(cercaFinestra(m_display, "Autenticazione", true) != 0, 60000);
        const double saldoDopo = valore(saldo).toDouble();
        const double ore = valore(QStringLiteral("SELECT EXTRACT(EPOCH FROM CAST(Fine AS "
                                                 "TIMESTAMP) - CAST(Inizio AS TIMESTAMP)) / 3600 "
                                                 "FROM Sessioni"))
                               .toDouble();
        // The demo's 3,00 an hour, no connection fee; times kept to the second.
        QVERIFY2(
            qAbs((saldoPrima - saldoDopo) - 3.0 * ore) < 0.002,
            qPrintable(QStringLiteral("%1 -> %2, %3 h").arg(saldoPrima).arg(saldoDopo).arg(ore)));

        c.explorer.terminate();
        QVERIFY(c.explorer.waitForFinished(60000));
        QVERIFY(cluster.registro().contains("UPDATE"));
        QVERIFY(!cluster.registro().contains(password));
        QVERIFY(!cluster.registroPooler().contains(password));
        // The workstation did go through the pooler.
        QCOMPARE(cluster.registroPooler().contains("login attempt"), pooler);
        // The installation file is the one place of the password.
        QCOMPARE(fileCon(c.postazione.dir.path(), password),
                 QStringList{c.postazione.dir.filePath(QStringLiteral("installazione.ini"))});
    }
};

int main(int argc, char** argv) {
    // A window xdotool listed may be gone by the time it is looked at; Xlib's default handler
    // would end the test for it, where the lookup's failure already says "not this one".
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    return zt::test::eseguiSuServerX<TestAvvioXvfb, QCoreApplication>(argc, argv);
}
#include "test_avvio_xvfb.moc"
