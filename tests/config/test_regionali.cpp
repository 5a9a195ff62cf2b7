#include "platform/regional/IRegionalSettings.h"

#include <QTest>

// The C locale (no LANG, as on a bare system or in CI) still gives usable separators and a time
// format without a zone name.
class TestRegionali : public QObject {
    Q_OBJECT
private slots:
    void localeC() {
        zt::SystemRegionalSettings r;
        QCOMPARE(r.separatoreData(), QLatin1Char('/'));
        QCOMPARE(r.separatoreDecimale(), QLatin1Char('.'));
        QCOMPARE(r.formatoOraLungo(), QStringLiteral("HH:mm:ss"));
    }
};

QTEST_GUILESS_MAIN(TestRegionali)
#include "test_regionali.moc"
