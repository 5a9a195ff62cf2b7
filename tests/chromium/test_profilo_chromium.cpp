#include "platform/chromium/ProfiloChromium.h"
#include "support/Supporto.h"

#include <QDir>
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
        test::scriviFile(
            base.filePath(QStringLiteral("zentorival-chromium-abc123/Default/Cookies")), "segreto");
        QDir(base.path()).mkpath(QStringLiteral("zentorival-chromium-xyz789"));
        test::scriviFile(base.filePath(QStringLiteral("altro/file")), "resta");
        test::scriviFile(base.filePath(QStringLiteral("zentorival-chromium-file")), "resta");
        QCOMPARE(ProfiloChromium::rimuoviRimasti(base.path()), 2);
        QCOMPARE(
            QDir(base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            (QStringList{QStringLiteral("altro"), QStringLiteral("zentorival-chromium-file")}));
        QCOMPARE(ProfiloChromium::rimuoviRimasti(base.filePath(QStringLiteral("non-esiste"))), 0);
    }
};

QTEST_GUILESS_MAIN(TestProfiloChromium)
#include "test_profilo_chromium.moc"
