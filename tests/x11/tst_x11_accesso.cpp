// The customers' programs on the display: an Xvfb server with access control (its own cookie,
// as a display manager starts it) and the SECURITY extension; the customers' authorisation
// made by the client's X11AccessoClienti. A hostile program (zt_x11_ostile) runs as the
// customers' account ("nobody" when the test runs as root) with that authorisation, and as
// this account with the trusted cookie, against a trusted client's window (zt_x11_vittima,
// standing for the client): every attack must fail with the first and work with the second.
// Chromium runs with the customers' authorisation and takes typed input.
#include "chromium/AttesaBrowser.h"
#include "chromium/ServerProva.h"
#include "finti/FakeMessaggi.h"
#include "platform/chromium/ChromiumBrowser.h"
#include "platform/files/FileAtomico.h"
#include "platform/x11/ConnessioneX11.h"
#include "platform/x11/X11AccessoClienti.h"
#include "support/ProcessoLegato.h"
#include "x11/ServerX.h"
#include "x11/Vittima.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <functional>
#include <optional>
#include <unistd.h>

using namespace zt;
using namespace zt::test;

namespace {

constexpr int attesa = 60000;

QByteArray cookieCasuale() {
    QByteArray c(16, '\0');
    for (char& b : c)
        b = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return c;
}

// The account the customers' programs run as: "nobody" for root, else this one.
std::optional<AccountFiglio> accountClienti() {
    if (::geteuid() != 0)
        return std::nullopt;
    return accountDiSistema("nobody");
}

QString bin(const char* nome) {
    return qEnvironmentVariable("ZT_BIN_DIR", QStringLiteral(ZT_BIN_DIR)) + QLatin1Char('/') +
           QLatin1String(nome);
}

// Runs a program of the trusted side (this account's cookie); its standard output.
QByteArray fidato(const QString& display, const QStringList& argomenti) {
    QProcess p;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(ambiente);
    p.start(QStringLiteral("xdotool"), argomenti);
    if (!p.waitForFinished(attesa))
        p.kill();
    p.waitForFinished();
    return p.readAllStandardOutput().trimmed();
}

// The script's value as text, empty while the page cannot answer.
QString testo(ChromiumBrowser& b, qint64 finestra, const QString& espressione) {
    try {
        return valuta(b, finestra, espressione).toString();
    } catch (const std::exception&) {
        return {};
    }
}

struct Esito {
    int codice = -1;
    QByteArray uscita;
};

} // namespace

class TestAccessoClienti : public QObject {
    Q_OBJECT

    QString m_display;
    ConnessioneX11 m_x11;
    QTemporaryDir m_privata; // the client's run-time folder
    QTemporaryDir m_casaClienti;
    // The hostile program where the customers' account may run it: the build folder may be
    // closed to other accounts (a clone in a private temporary folder).
    QTemporaryDir m_programmi;
    QString m_ostile = bin("zt_x11_ostile");
    X11AccessoClienti m_accesso{m_x11, m_privata.filePath(QStringLiteral("clienti.xauth"))};
    std::optional<AccountFiglio> m_clienti = accountClienti();

public:
    explicit TestAccessoClienti(QString display) : m_display(std::move(display)) {}

private:
    // The customers' copy of their authorisation, theirs only, as their starter makes it.
    QString copiaPerIClienti() {
        QFile f(m_accesso.file());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QString copia = m_casaClienti.filePath(QStringLiteral(".zentorival-xauthority"));
        scriviFileAtomico(copia, f.readAll(), 0600);
        if (m_clienti &&
            ::chown(QFile::encodeName(copia).constData(), m_clienti->uid, m_clienti->gid) != 0)
            return {};
        return copia;
    }

    // The hostile program with `cookie`, as the customers' account or as this one; with
    // `quandoPronto`, called once it wrote "pronto", after which it gets its line.
    Esito ostile(const QString& cookie, bool comeClienti, const QStringList& argomenti,
                 const std::function<void()>& quandoPronto = {}) {
        QProcess p;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("DISPLAY"), m_display);
        ambiente.insert(QStringLiteral("XAUTHORITY"), cookie);
        // In a sanitizer build the leak checker's suppressions may sit where the customers'
        // account cannot read them (which ends the program at its start); the hostile program
        // is a tool of the test, whose leaks are not the product's.
        ambiente.remove(QStringLiteral("LSAN_OPTIONS"));
        if (ambiente.contains(QStringLiteral("ASAN_OPTIONS")))
            ambiente.insert(QStringLiteral("ASAN_OPTIONS"),
                            ambiente.value(QStringLiteral("ASAN_OPTIONS")) +
                                QStringLiteral(":detect_leaks=0"));
        p.setProcessEnvironment(ambiente);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        legaAlTest(p, SIGKILL, comeClienti ? m_clienti : std::nullopt);
        p.start(m_ostile, argomenti);
        Esito e;
        if (quandoPronto && p.waitForStarted(attesa)) {
            QDeadlineTimer scadenza(attesa);
            while (!e.uscita.contains("pronto\n") && p.state() == QProcess::Running &&
                   !scadenza.hasExpired()) {
                p.waitForReadyRead(200);
                e.uscita += p.readAllStandardOutput();
            }
            if (e.uscita.contains("pronto\n")) {
                quandoPronto();
                p.write("controlla\n");
                p.waitForBytesWritten(attesa);
                p.closeWriteChannel();
            }
        }
        if (p.state() != QProcess::NotRunning && !p.waitForFinished(attesa)) {
            std::fprintf(stderr, "ostile %s senza fine; scritto: %s\n",
                         qPrintable(argomenti.join(QLatin1Char(' '))), e.uscita.constData());
            p.kill();
            p.waitForFinished();
            return e;
        }
        e.uscita += p.readAllStandardOutput();
        e.codice = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return e;
    }

private slots:
    void initTestCase() {
        QVERIFY2(m_x11.aperta(), "display non raggiungibile con il cookie del chiosco");
        QVERIFY(m_privata.isValid() && m_casaClienti.isValid());
        if (m_clienti) {
            QCOMPARE(::chown(QFile::encodeName(m_casaClienti.path()).constData(), m_clienti->uid,
                             m_clienti->gid),
                     0);
            QVERIFY(m_programmi.isValid());
            QVERIFY(QFile::setPermissions(m_programmi.path(),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadGroup | QFile::ExeGroup |
                                              QFile::ReadOther | QFile::ExeOther));
            const QString copia = m_programmi.filePath(QStringLiteral("zt_x11_ostile"));
            QVERIFY(QFile::copy(m_ostile, copia));
            m_ostile = copia;
        }
        QVERIFY2(m_accesso.rinnova(), "autorizzazione dei clienti non creata (SECURITY?)");
    }

    // The file: this account's only, one cookie entry for this display, another cookie at
    // every renewal; a revoked cookie lets nobody in, and without one nobody gets in either.
    void autorizzazioneDellaSessione() {
        const QFileInfo info(m_accesso.file());
        QVERIFY(info.exists());
        QCOMPARE(info.ownerId(), ::geteuid());
        QCOMPARE(info.permissions() &
                     ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
                 QFile::Permissions());
        QProcess xauth;
        xauth.start(QStringLiteral("xauth"),
                    {QStringLiteral("-f"), m_accesso.file(), QStringLiteral("list")});
        QVERIFY(xauth.waitForFinished(attesa));
        const QList<QByteArray> voci = xauth.readAllStandardOutput().trimmed().split('\n');
        QCOMPARE(voci.size(), 1);
        QVERIFY2(voci.first().contains(m_display.toLatin1() + "  MIT-MAGIC-COOKIE-1  "),
                 voci.first().constData());

        const QString vecchia = copiaPerIClienti();
        QVERIFY(!vecchia.isEmpty());
        QCOMPARE(ostile(vecchia, true, {QStringLiteral("connetti")}).codice, 0);
        QFile prima(m_accesso.file());
        QVERIFY(prima.open(QIODevice::ReadOnly));
        const QByteArray cookiePrima = prima.readAll();
        QVERIFY(m_accesso.rinnova());
        QFile dopo(m_accesso.file());
        QVERIFY(dopo.open(QIODevice::ReadOnly));
        QVERIFY(dopo.readAll() != cookiePrima);
        QCOMPARE(ostile(vecchia, true, {QStringLiteral("connetti")}).codice, 3);
        QCOMPARE(ostile(QStringLiteral("/dev/null"), true, {QStringLiteral("connetti")}).codice, 3);
        QCOMPARE(ostile(copiaPerIClienti(), true, {QStringLiteral("connetti")}).codice, 0);
    }

    // The selections (the clipboard, a selected text) are shared by every client of the
    // display, untrusted ones included: while a session lasts its programs read what the
    // kiosk's windows hold there. At the session's end it goes with the authorisation, so the
    // next customer's programs find nothing of it.
    void appuntiRitiratiAFineSessione() {
        Vittima vittima(m_display, QStringLiteral("Appunti del chiosco"));
        QVERIFY(vittima.pronta());
        const Esito durante = ostile(copiaPerIClienti(), true, {QStringLiteral("appunti")});
        QCOMPARE(durante.codice, 0);
        QVERIFY2(durante.uscita.contains("appunti del chiosco"), durante.uscita.constData());
        QVERIFY(m_accesso.rinnova());
        const Esito dopo = ostile(copiaPerIClienti(), true, {QStringLiteral("appunti")});
        QCOMPARE(dopo.codice, 1);
        QVERIFY2(!dopo.uscita.contains("appunti del chiosco"), dopo.uscita.constData());
        QCOMPARE(vittima.tasti({}), QStringList()); // the kiosk's window lives on
    }

    // An untrusted client is offered the core protocol and two harmless extensions only: no
    // XTEST, RECORD, XInputExtension, XKEYBOARD, MIT-SHM, GLX...; the trusted side gets them.
    void estensioniOfferte() {
        const Esito clienti = ostile(copiaPerIClienti(), true, {QStringLiteral("estensioni")});
        QCOMPARE(clienti.codice, 0);
        QStringList offerte =
            QString::fromLatin1(clienti.uscita).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        offerte.sort();
        qInfo("al cliente: %s", qPrintable(offerte.join(QLatin1Char(' '))));
        for (const QString& nome : offerte)
            QVERIFY2(nome == QLatin1String("BIG-REQUESTS") || nome == QLatin1String("XC-MISC"),
                     qPrintable(nome));
        const Esito chiosco =
            ostile(qEnvironmentVariable("XAUTHORITY"), false, {QStringLiteral("estensioni")});
        QCOMPARE(chiosco.codice, 0);
        for (const char* nome : {"XTEST", "RECORD", "XInputExtension", "MIT-SHM"})
            QVERIFY2(chiosco.uscita.contains(QByteArray(nome) + '\n'), nome);
    }

    void attacchi_data() {
        QTest::addColumn<QString>("azione");
        QTest::addColumn<bool>("fidato");
        const char* azioni[] = {"uccidi", "tasti", "clic", "tastiera", "grezzi", "immagine"};
        for (const char* azione : azioni) {
            QTest::addRow("%s, cliente non fidato", azione) << QString::fromLatin1(azione) << false;
            QTest::addRow("%s, chiosco fidato", azione) << QString::fromLatin1(azione) << true;
        }
    }

    // Closing the trusted client's connection, injecting a key and a click into its window,
    // reading the keyboard while the trusted side holds a key down, getting every key press of
    // the display, taking a picture of its window.
    void attacchi() {
        QFETCH(QString, azione);
        QFETCH(bool, fidato);
        const QString titolo = QStringLiteral("Finestra del chiosco");
        Vittima vittima(m_display, titolo);
        QVERIFY(vittima.pronta());
        const QByteArray finestra =
            ::fidato(m_display, {QStringLiteral("search"), QStringLiteral("--name"), titolo});
        QVERIFY2(!finestra.isEmpty() && !finestra.contains('\n'), finestra.constData());
        const QString id = QString::fromLatin1(finestra);
        const QString cookie = fidato ? qEnvironmentVariable("XAUTHORITY") : copiaPerIClienti();
        QVERIFY(!cookie.isEmpty());
        const bool comeClienti = !fidato;

        // Holds "q" down on the trusted side until the window got it.
        const auto tieniTasto = [&] {
            ::fidato(m_display, {QStringLiteral("keydown"), QStringLiteral("q")});
            QVERIFY(vittima.attendi(QStringLiteral("tasto q")));
        };
        const bool conTasto =
            azione == QLatin1String("tastiera") || azione == QLatin1String("grezzi");
        const Esito e = conTasto ? ostile(cookie, comeClienti, {azione}, tieniTasto)
                                 : ostile(cookie, comeClienti, {azione, id});
        if (conTasto)
            ::fidato(m_display, {QStringLiteral("keyup"), QStringLiteral("q")});
        qInfo("%s: esito %d, %s", qPrintable(azione), e.codice,
              e.uscita.trimmed().replace('\n', "; ").constData());
        QVERIFY2(e.codice == 0 || e.codice == 1, e.uscita.constData());
        // What the trusted side saw, where it can tell: its client gone, its window's events.
        bool riuscito = e.codice == 0;
        if (azione == QLatin1String("uccidi")) {
            riuscito = riuscito && QTest::qWaitFor([&] { return vittima.terminata(); }, attesa);
            if (!riuscito)
                QCOMPARE(vittima.tasti({}), QStringList()); // still alive and answering
        } else if (azione == QLatin1String("tasti") || azione == QLatin1String("clic")) {
            // Every earlier event has arrived once the window sees a key of its own; an
            // injected one may be among them, late under load (it is counted below).
            const QStringList ultimi = vittima.tasti({});
            QVERIFY2(!ultimi.contains(QStringLiteral("segnale non ricevuto")) &&
                         !ultimi.contains(QStringLiteral("xdotool non riuscito")),
                     qPrintable(ultimi.join(QStringLiteral("; "))));
            riuscito = vittima.righe().contains(azione == QLatin1String("tasti")
                                                    ? QStringLiteral("tasto q")
                                                    : QStringLiteral("pulsante 3"));
        }
        QCOMPARE(riuscito, fidato);
    }

    // Chromium as an untrusted client: it shows a 127.0.0.1 page, takes the keys typed into its
    // text field, and its windows go when the session's authorisation is revoked.
    void chromiumNonFidato() {
        ServerProva server(QStringLiteral("127.0.0.1"));
        QVERIFY(server.inAscolto());
        server.pagina(QStringLiteral("/"), "<html><head><title>Modulo del cliente</title></head>"
                                           "<body><input id=\"campo\" autofocus></body></html>");
        const QString fidatoXauth = qEnvironmentVariable("XAUTHORITY");
        QTemporaryDir profili;
        OpzioniChromium o;
        o.cartellaProfili = profili.path();
        FakeMessaggi messaggi;
        // The browser inherits the customers' authorisation, as their starter hands it over.
        qputenv("XAUTHORITY", QFile::encodeName(m_accesso.file()));
        ChromiumBrowser b(o, messaggi);
        std::optional<qint64> finestra;
        try {
            finestra = apri(b, false, server.url(QStringLiteral("/")));
        } catch (const std::exception& e) {
            qputenv("XAUTHORITY", QFile::encodeName(fidatoXauth));
            QFAIL(e.what());
        }
        qputenv("XAUTHORITY", QFile::encodeName(fidatoXauth));
        QVERIFY(attendiCheBrowser([&] {
            return testo(b, *finestra, QStringLiteral("document.readyState")) ==
                   QLatin1String("complete");
        }));
        const QByteArray finestraX =
            ::fidato(m_display, {QStringLiteral("search"), QStringLiteral("--sync"),
                                 QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                 QStringLiteral("Modulo del cliente")})
                .split('\n')
                .last();
        QVERIFY2(!finestraX.isEmpty(), "finestra di Chromium non trovata");
        // Without a window manager the focus is given by hand; keys typed before the page has
        // taken it would be lost, so the field is seen focused first.
        QVERIFY2(attendiCheBrowser([&] {
                     ::fidato(m_display, {QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                          QString::fromLatin1(finestraX)});
                     return testo(b, *finestra,
                                  QStringLiteral("String(document.hasFocus() && "
                                                 "document.activeElement.id)")) ==
                            QLatin1String("campo");
                 }),
                 "il campo della pagina non ha il fuoco");
        ::fidato(m_display, {QStringLiteral("type"), QStringLiteral("--delay"),
                             QStringLiteral("50"), QStringLiteral("ciao")});
        QVERIFY(attendiCheBrowser([&] {
            return testo(b, *finestra, QStringLiteral("document.getElementById('campo').value")) ==
                   QLatin1String("ciao");
        }));

        // The session's end closes the browser's connection with its authorisation.
        m_accesso.revoca();
        QVERIFY(QTest::qWaitFor(
            [&] {
                return ::fidato(m_display, {QStringLiteral("search"), QStringLiteral("--name"),
                                            QStringLiteral("Modulo del cliente")})
                    .isEmpty();
            },
            attesa));
        b.chiudi();
        QVERIFY(m_accesso.rinnova());
    }

    // Revoking the authorisation (the logout) closes every connection made with it.
    void revocaChiudeLeConnessioni() {
        const QString cookie = copiaPerIClienti();
        QVERIFY(!cookie.isEmpty());
        const Esito e =
            ostile(cookie, true, {QStringLiteral("resta")}, [this] { m_accesso.revoca(); });
        QCOMPARE(e.codice, 0);
        QVERIFY(!QFileInfo::exists(m_accesso.file()));
        QCOMPARE(ostile(cookie, true, {QStringLiteral("connetti")}).codice, 3);
        QVERIFY(m_accesso.rinnova());
    }
};

// The server's own cookie in a file only this account reads, as a display manager gives it;
// this program and the trusted side connect with it.
int main(int argc, char** argv) {
    QTemporaryDir cartella;
    const QByteArray cookie = cookieCasuale();
    const QString fileServer = cartella.filePath(QStringLiteral("server.xauth"));
    scriviFileAtomico(fileServer,
                      X11AccessoClienti::voceXauthority("0", "MIT-MAGIC-COOKIE-1", cookie), 0600);
    const QString fileClient = cartella.filePath(QStringLiteral("chiosco.xauth"));
    return eseguiSuServerX<TestAccessoClienti, QCoreApplication>(
        argc, argv, {QStringLiteral("-auth"), fileServer}, [&](const QString& display) {
            scriviFileAtomico(fileClient,
                              X11AccessoClienti::voceXauthority(display.mid(1).toLatin1(),
                                                                "MIT-MAGIC-COOKIE-1", cookie),
                              0600);
            qputenv("XAUTHORITY", QFile::encodeName(fileClient));
        });
}

#include "tst_x11_accesso.moc"
