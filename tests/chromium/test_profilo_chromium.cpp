/*
 * Exercises ProfiloChromium on real folders inside a temporary one, at both ends of a profile's
 * life. One test plants leftovers and lets the static cleanup loose on them; the other constructs
 * a profile, reads back the preferences it wrote for the browser, and checks that destroying the
 * object deletes the folder.
 */
#include "platform/chromium/ProfiloChromium.h"
#include "support/Supporto.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace zt;

// A client killed during a session leaves its customer's profile; the next start removes it and
// touches nothing else in the folder.
class TestProfiloChromium : public QObject {
    Q_OBJECT
private slots:
    void profiliRimastiRimossi() {
        QTemporaryDir base;
        // A folder with contents and, below, an empty one: both must go, so removal has to be
        // recursive.
        test::scriviFile(
            base.filePath(QStringLiteral("zentorival-chromium-abc123/Default/Cookies")), "segreto");
        QDir(base.path()).mkpath(QStringLiteral("zentorival-chromium-xyz789"));
        test::scriviFile(base.filePath(QStringLiteral("altro/file")), "resta");
        // Has the prefix but is a file, not a folder, so it must survive.
        test::scriviFile(base.filePath(QStringLiteral("zentorival-chromium-file")), "resta");
        // The result counts the profile folders removed, not the files inside them.
        QCOMPARE(ProfiloChromium::rimuoviRimasti(base.path()), 2);
        QCOMPARE(
            QDir(base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            (QStringList{QStringLiteral("altro"), QStringLiteral("zentorival-chromium-file")}));
        // A base folder that doesn't exist is not an error: nothing is removed and the count is 0.
        QCOMPARE(ProfiloChromium::rimuoviRimasti(base.filePath(QStringLiteral("non-esiste"))), 0);
    }

    // Downloads go without a question into the profile, removed with it; nothing the customer
    // types is kept.
    void scaricatiNelProfiloESenzaPassword() {
        QTemporaryDir base;
        QString cartella;
        {
            // The inner block sets the profile's lifetime; its path is copied outside so that it
            // can be checked after destruction.
            ProfiloChromium profilo(base.path(), {}, {});
            cartella = profilo.cartella();
            QFile f(QDir(cartella).filePath(QStringLiteral("Default/Preferences")));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QJsonObject p = QJsonDocument::fromJson(f.readAll()).object();
            const QString scaricati = QDir(cartella).filePath(QStringLiteral("Scaricati"));
            // The folder must already exist when the browser starts, not just be named in the
            // preferences.
            QVERIFY(QFileInfo(scaricati).isDir());
            const QJsonObject download = p.value(QStringLiteral("download")).toObject();
            QCOMPARE(download.value(QStringLiteral("default_directory")).toString(), scaricati);
            // The default of true makes a missing key fail: the setting has to be written as
            // false. The two checks on stored credentials and autofill below work the same way.
            QCOMPARE(download.value(QStringLiteral("prompt_for_download")).toBool(true), false);
            QCOMPARE(p.value(QStringLiteral("savefile"))
                         .toObject()
                         .value(QStringLiteral("default_directory"))
                         .toString(),
                     scaricati);
            QCOMPARE(p.value(QStringLiteral("credentials_enable_service")).toBool(true), false);
            QCOMPARE(p.value(QStringLiteral("autofill"))
                         .toObject()
                         .value(QStringLiteral("profile_enabled"))
                         .toBool(true),
                     false);
        }
        QVERIFY(!QFileInfo::exists(cartella));
    }
};

QTEST_GUILESS_MAIN(TestProfiloChromium)
#include "test_profilo_chromium.moc"
