// The browser under the customers' account, as an installed kiosk runs it: run by
// test_pacchetto.sh as the kiosk account, with the installed starter (ZT_AVVIO_CLIENTI). A real
// headless Chromium on a loopback page, driven over its DevTools pipe.
#include "chromium/AttesaBrowser.h"
#include "chromium/ServerProva.h"
#include "finti/FakeMessaggi.h"
#include "platform/chromium/ChromiumBrowser.h"
#include "support/Processi.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zt;
using namespace zt::test;

namespace {

// The owner of /proc/<pid>, or -1 once the process is gone.
qint64 utenteDi(qint64 pid) {
    struct stat st {};
    const QByteArray percorso = "/proc/" + QByteArray::number(pid);
    return ::stat(percorso.constData(), &st) == 0 ? static_cast<qint64>(st.st_uid) : -1;
}

} // namespace

class TestBrowserClienti : public QObject {
    Q_OBJECT

    QString m_avvio = qEnvironmentVariable("ZT_AVVIO_CLIENTI");
    uint m_clienti = QFileInfo(m_avvio).ownerId();

    // Runs a program as the customers' account (through the starter); its exit code.
    int comeCliente(const QStringList& comando, QByteArray* uscita = nullptr) {
        QProcess p;
        p.start(m_avvio, comando);
        if (!p.waitForFinished(60000))
            return -1;
        if (uscita)
            *uscita = p.readAllStandardOutput().trimmed();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

private slots:
    void initTestCase() {
        QVERIFY2(QFileInfo(m_avvio).isExecutable(), "ZT_AVVIO_CLIENTI: starter non trovato");
        QVERIFY2(m_clienti != ::getuid(), "lo starter non appartiene all'account dei clienti");
    }

    // Chromium and every process of it (renderers, GPU, zygote) run as the customers'
    // account; DevTools works over the inherited pipe; the profile is that account's only; a
    // kill from that account cannot reach this program; the profile goes with the browser.
    void browserSottoLAccountDeiClienti() {
        ServerProva server(QStringLiteral("127.0.0.1"));
        QVERIFY(server.inAscolto());
        server.pagina(QStringLiteral("/"), "<html><head><title>Casa</title></head></html>");
        QTemporaryDir modelli;
        OpzioniChromium o;
        o.headless = true;
        o.cartellaProfili = modelli.path();
        o.sottoAccountDi(m_avvio); // as the client does with the installation's AvvioClienti
        const passwd* pw = ::getpwuid(m_clienti);
        QVERIFY(pw);
        QCOMPARE(o.cartellaProfiliClienti, QFile::decodeName(pw->pw_dir));
        FakeMessaggi messaggi;
        ChromiumBrowser b(o, messaggi);
        QStringList caricate;
        IBrowser::Gestori g;
        g.beforeNavigate = [](const QString&, bool& annulla) { annulla = false; };
        g.windowLoad = [&](const QString& url) { caricate << url; };
        b.impostaGestori(g);

        const qint64 finestra = apri(b, true, server.url(QStringLiteral("/")));
        QVERIFY(attendiCheBrowser([&] { return !caricate.isEmpty(); }));
        QCOMPARE(caricate.first(), server.url(QStringLiteral("/")));
        QCOMPARE(valuta(b, finestra, QStringLiteral("document.title")).toString(),
                 QStringLiteral("Casa"));

        const QList<qint64> processi = test::albero(b.pidProcesso());
        QVERIFY2(processi.size() > 1, "Chromium senza processi figli");
        for (const qint64 pid : processi)
            QVERIFY2(utenteDi(pid) == m_clienti || utenteDi(pid) == -1,
                     qPrintable(
                         QStringLiteral("processo %1 dell'utente %2").arg(pid).arg(utenteDi(pid))));

        const QString profilo = b.cartellaProfilo();
        QVERIFY(profilo.startsWith(o.cartellaProfiliClienti + QLatin1Char('/')));
        QByteArray diritti;
        QCOMPARE(comeCliente({QStringLiteral("/usr/bin/stat"), QStringLiteral("-c"),
                              QStringLiteral("%u %a"), profilo},
                             &diritti),
                 0);
        QCOMPARE(diritti, QByteArray::number(m_clienti) + " 700");
        QVERIFY(!QFileInfo(profilo + QStringLiteral("/Default")).isReadable());

        // The customers' account cannot end this program (it stands for the client).
        QVERIFY(comeCliente({QStringLiteral("/bin/kill"), QStringLiteral("-9"),
                             QString::number(::getpid())}) != 0);

        QVERIFY(b.chiudi());
        for (const qint64 pid : processi)
            QTRY_VERIFY_WITH_TIMEOUT(utenteDi(pid) != qint64(m_clienti), 30000);
        QVERIFY(comeCliente({QStringLiteral("/usr/bin/test"), QStringLiteral("-e"), profilo}) != 0);
        QVERIFY(QDir(modelli.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    }

    // A starter that is asked for a profile outside the customers' home refuses it.
    void profiloFuoriDallaCasaRifiutato() {
        QTemporaryDir modello;
        QCOMPARE(comeCliente({QStringLiteral("--browser"), modello.path(),
                              QStringLiteral("/tmp/zentorival-chromium-fuori"),
                              QStringLiteral("/bin/true")}),
                 2);
        QCOMPARE(comeCliente({QStringLiteral("--rimuovi"), QStringLiteral("/tmp")}), 2);
    }
};

QTEST_GUILESS_MAIN(TestBrowserClienti)
#include "browser_clienti.moc"
