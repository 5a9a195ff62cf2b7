#include "app/VersioneBrowser.h"
#include "finti/FakeMessaggi.h"
#include "ui/ApplicazioneZt.h"

#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <stdexcept>

using namespace zt;

namespace {

// An executable script at `percorso`; false when it cannot be written.
bool scriviProgramma(const QString& percorso, const QByteArray& testo) {
    QFile f(percorso);
    if (!f.open(QIODevice::WriteOnly) || f.write(testo) != testo.size())
        return false;
    f.close();
    return f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
}

// This test's child processes, ended ones not yet collected included.
QStringList figli() {
    QStringList pid;
    QDirIterator fili(QStringLiteral("/proc/self/task"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (fili.hasNext()) {
        QFile f(fili.next() + QStringLiteral("/children"));
        if (f.open(QIODevice::ReadOnly))
            pid += QString::fromLatin1(f.readAll()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return pid;
}

} // namespace

class TestAvvio : public QObject {
    Q_OBJECT
private slots:
    void estraiVersione_data() {
        QTest::addColumn<QString>("uscita");
        QTest::addColumn<QString>("versione");
        QTest::newRow("chromium debian")
            << "Chromium 120.0.6099.224 built on Debian GNU/Linux 12 (bookworm)\n"
            << "120.0.6099.224";
        QTest::newRow("solo numero") << "99"
                                     << "99";
        QTest::newRow("niente") << "browser sconosciuto"
                                << "";
        QTest::newRow("numero attaccato a una parola, poi uno libero") << "abc123 v 4.5"
                                                                       << "4.5";
        QTest::newRow("lettera in coda") << "156.0.8078.73a"
                                         << "156.0.8078";
        QTest::newRow("punto finale") << "v 12. fine"
                                      << "12";
    }

    // The version is read by a scanner: on random texts of the characters that matter it finds
    // what the regular expression it replaced found.
    void estraiVersioneComeLaFormaRegolare() {
        const QRegularExpression numero(QStringLiteral("\\b(\\d+(?:\\.\\d+)*)\\b"));
        const QString alfabeto = QStringLiteral("019._a \u0663\u00e8-");
        auto* caso = QRandomGenerator::global();
        for (int n = 0; n < 200000; ++n) {
            QString testo;
            for (int i = 0, lunghezza = caso->bounded(10); i < lunghezza; ++i)
                testo += alfabeto[caso->bounded(alfabeto.size())];
            const QRegularExpressionMatch m = numero.match(testo);
            QVERIFY2(zt::estraiVersione(testo) == (m.hasMatch() ? m.captured(1) : QString()),
                     qPrintable(testo));
        }
    }
    void estraiVersione() {
        QFETCH(QString, uscita);
        QFETCH(QString, versione);
        QCOMPARE(zt::estraiVersione(uscita), versione);
    }

    void sogliaVersione_data() {
        QTest::addColumn<QString>("versione");
        QTest::addColumn<bool>("accettata");
        QTest::newRow("uguale") << "100.0.1" << true;
        QTest::newRow("maggiore a tre cifre") << "120.0" << true;
        QTest::newRow("minore") << "99.9" << false;
        // A character comparison would take "9" for more than "1"; numbers are compared.
        QTest::newRow("nove contro cento") << "9.0" << false;
        QTest::newRow("vuota") << "" << false;
    }
    void sogliaVersione() {
        QFETCH(QString, versione);
        QFETCH(bool, accettata);
        QCOMPARE(!rifiutoVersioneBrowser(versione, 100).has_value(), accettata);
    }

    // A real program answering --version, and one that cannot be started.
    void leggeDalProgramma() {
        QTemporaryDir dir;
        const QString script = dir.filePath(QStringLiteral("browser"));
        QVERIFY(scriviProgramma(
            script,
            "#!/bin/sh\necho 'warning on stderr' >&2\necho \"Chromium 101.2.3 built on test\"\n"));
        QCOMPARE(leggiVersioneBrowser(script), QStringLiteral("101.2.3"));
        QCOMPARE(leggiVersioneBrowser(dir.filePath(QStringLiteral("assente"))), QString());
    }

    // The version kept for the same browser file is given at once; the browser, asked again,
    // corrects it when it answers otherwise (a launcher script whose Chromium changed).
    void versioneRicordata() {
        QTemporaryDir dir;
        const QString script = dir.filePath(QStringLiteral("browser"));
        const QString risposta = dir.filePath(QStringLiteral("risposta"));
        const QString memoria = dir.filePath(QStringLiteral("cache/versione-browser"));
        QVERIFY(scriviProgramma(script, "#!/bin/sh\ncat \"$(dirname \"$0\")/risposta\"\n"));
        const auto rispondi = [&](const QByteArray& testo) {
            QFile r(risposta);
            return r.open(QIODevice::WriteOnly | QIODevice::Truncate) && r.write(testo) > 0;
        };
        QVERIFY(rispondi("Chromium 101.0.1 built on test\n"));
        QCOMPARE(ProvaVersioneBrowser(script, 100, memoria).versione(), QStringLiteral("101.0.1"));

        QVERIFY(rispondi("Chromium 99.0.2 built on test\n"));
        {
            ProvaVersioneBrowser prova(script, 100, memoria);
            QString cambiata;
            prova.quandoCambia([&cambiata](const QString& v) { cambiata = v; });
            QCOMPARE(prova.versione(), QStringLiteral("101.0.1"));
            QTRY_COMPARE_WITH_TIMEOUT(cambiata, QStringLiteral("99.0.2"), 60000);
        }
        // A refused version is never taken from memory: the browser is asked and waited for.
        QVERIFY(rispondi("Chromium 120.0.3 built on test\n"));
        {
            ProvaVersioneBrowser prova(script, 100, memoria);
            bool chiamato = false;
            prova.quandoCambia([&chiamato](const QString&) { chiamato = true; });
            QCOMPARE(prova.versione(), QStringLiteral("120.0.3"));
            QVERIFY(!chiamato);
        }
        // Another file at the same path is another browser.
        QVERIFY(rispondi("Chromium 121.0.4 built on test\n"));
        QVERIFY(QFile::remove(script));
        QVERIFY(scriviProgramma(script, "#!/bin/sh\ncat \"$(dirname \"$0\")/risposta\"\n"));
        QCOMPARE(ProvaVersioneBrowser(script, 100, memoria).versione(), QStringLiteral("121.0.4"));
    }

    // The answer comes while an event loop runs before versione() is asked (a message of the
    // start on the screen): it is the one versione() gives, and it is kept for the next start.
    void rispostaArrivataPrima_data() {
        QTest::addColumn<QByteArray>("memoria"); // what an earlier start kept; null: nothing
        QTest::newRow("primo avvio") << QByteArray();
        QTest::newRow("versione rifiutata ricordata") << QByteArray("99.0.1");
    }
    void rispostaArrivataPrima() {
        QFETCH(QByteArray, memoria);
        QTemporaryDir dir;
        const QString script = dir.filePath(QStringLiteral("browser"));
        const QString fileMemoria = dir.filePath(QStringLiteral("versione-browser"));
        QVERIFY(scriviProgramma(script, "#!/bin/sh\necho \"Chromium 101.2.3 built on test\"\n"));
        if (!memoria.isNull()) {
            QFile m(fileMemoria);
            QVERIFY(m.open(QIODevice::WriteOnly));
            m.write(ProvaVersioneBrowser::impronta(script).toUtf8() + '\n' + memoria);
        }
        QCOMPARE(figli(), QStringList());
        ProvaVersioneBrowser prova(script, 100, fileMemoria);
        // The loop runs until the question has ended (Qt's signal handler collects it at once)
        // and a while longer, so that the loop has taken its end as a message's loop would.
        QTRY_COMPARE_WITH_TIMEOUT(figli(), QStringList(), 60000);
        QTest::qWait(500);
        QCOMPARE(prova.versione(), QStringLiteral("101.2.3"));
        QCOMPARE(ProvaVersioneBrowser(script, 100, fileMemoria).versione(),
                 QStringLiteral("101.2.3"));
    }

    // An exception escaping an event handler is reported and the loop goes on.
    void erroreGenerale() {
        FakeMessaggi messaggi;
        auto* app = qobject_cast<ApplicazioneZt*>(QCoreApplication::instance());
        app->impostaMessaggi(&messaggi);
        bool dopo = false;
        QTimer::singleShot(0, app, [] { throw std::runtime_error("guasto nel gestore"); });
        QTimer::singleShot(0, app, [&dopo] { dopo = true; });
        QTRY_VERIFY(dopo);
        app->impostaMessaggi(nullptr);
        QCOMPARE(messaggi.testi(), QStringList{QStringLiteral("guasto nel gestore")});
        QCOMPARE(messaggi.voci[0].via, FakeMessaggi::Via::Errore);
    }
};

int main(int argc, char** argv) {
    ApplicazioneZt app(argc, argv);
    TestAvvio t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_avvio.moc"
