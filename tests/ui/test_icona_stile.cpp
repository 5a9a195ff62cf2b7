// The style icons kept between starts: given from the cache at once, confirmed later, replaced
// when the style now draws another picture, and never lost to a broken or unwritable cache.
#include "ui/IconaStile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace zt;

namespace {

QPixmap tinta(QColor colore) {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter pittore(&p);
    pittore.setBrush(colore);
    pittore.drawEllipse(2, 2, 12, 12);
    return p;
}

QImage argb(const QPixmap& p) {
    return p.toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestIconaStile : public QObject {
    Q_OBJECT
private slots:
    void memoria_data();
    void memoria();
    void stileVero();
};

void TestIconaStile::memoria_data() {
    QTest::addColumn<QByteArray>("tenuto"); // what the cache file holds before the start
    QTest::addColumn<bool>("disegnoSubito");
    QTest::addColumn<bool>("cambio");
    const auto testata = [](quint32 w, quint32 h) {
        QByteArray t("ZTIC");
        for (quint32 v : {w, h})
            t.append(reinterpret_cast<const char*>(&v), 4); // the test machine is little-endian
        return t;
    };
    QTest::newRow("nessuna memoria") << QByteArray() << true << false;
    QTest::newRow("memoria uguale") << QByteArray("uguale") << false << false;
    QTest::newRow("memoria diversa") << QByteArray("diversa") << false << true;
    QTest::newRow("memoria guasta") << QByteArray("\x89PNG\r\n non nostra") << true << false;
    QTest::newRow("memoria troncata")
        << testata(16, 16) + QByteArray(16 * 15 * 4, '\xff') << true << false;
    QTest::newRow("dimensioni enormi")
        << testata(0xffffffffu, 0xffffffffu) + QByteArray(64, '\0') << true << false;
}

void TestIconaStile::memoria() {
    QFETCH(QByteArray, tenuto);
    QFETCH(bool, disegnoSubito);
    QFETCH(bool, cambio);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sotto/icona.argb"));
    const QPixmap attuale = tinta(Qt::blue);
    const QPixmap vecchia = tinta(Qt::red);
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("sotto"))));
    if (tenuto == "uguale" || tenuto == "diversa") {
        // An earlier start kept it (its context ends at once: no confirmation from it).
        QObject precedente;
        const QPixmap kept = tenuto == "uguale" ? attuale : vecchia;
        IconaStile::pixmap(
            file, [&] { return kept; }, &precedente, [](const QPixmap&) {});
    } else if (!tenuto.isEmpty()) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(tenuto);
    }

    int disegni = 0;
    QList<QImage> cambi;
    QObject contesto;
    const QPixmap data = IconaStile::pixmap(
        file,
        [&] {
            ++disegni;
            return attuale;
        },
        &contesto, [&](const QPixmap& p) { cambi << argb(p); });

    QCOMPARE(disegni, disegnoSubito ? 1 : 0);
    QCOMPARE(argb(data), argb(tenuto == "diversa" ? vecchia : attuale));
    if (!disegnoSubito) {
        QTRY_COMPARE_WITH_TIMEOUT(disegni, 1, 20000);
        QCOMPARE(cambi.size(), cambio ? 1 : 0);
        if (cambio)
            QCOMPARE(cambi.first(), argb(attuale));
    }
    // Whatever was there, the cache now holds the current picture for the next start.
    QObject prossimo;
    int disegniProssimo = 0;
    const QPixmap letta = IconaStile::pixmap(
        file,
        [&] {
            ++disegniProssimo;
            return attuale;
        },
        &prossimo, [](const QPixmap&) {});
    QCOMPARE(disegniProssimo, 0);
    QCOMPARE(argb(letta), argb(attuale));
}

void TestIconaStile::stileVero() {
    QTemporaryDir dir;
    QWidget finestra;
    const QImage attesa =
        argb(finestra.style()->standardIcon(QStyle::SP_DirHomeIcon).pixmap(32, 32));
    auto nessunCambio = [](const QPixmap&) { QFAIL("picture changed"); };
    QCOMPARE(
        argb(IconaStile::pixmap(dir.path(), QStyle::SP_DirHomeIcon, 32, &finestra, nessunCambio)),
        attesa);
    QCOMPARE(
        argb(IconaStile::pixmap(dir.path(), QStyle::SP_DirHomeIcon, 32, &finestra, nessunCambio)),
        attesa);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    // Another icon or size has a file of its own; a cache folder that cannot be made (a file
    // stands in its place) still gives the picture.
    const QStyle& stile = *finestra.style();
    QVERIFY(IconaStile::nomeFile(dir.path(), QStyle::SP_DirHomeIcon, 32, stile) !=
            IconaStile::nomeFile(dir.path(), QStyle::SP_DesktopIcon, 32, stile));
    QVERIFY(IconaStile::nomeFile(dir.path(), QStyle::SP_DirHomeIcon, 32, stile) !=
            IconaStile::nomeFile(dir.path(), QStyle::SP_DirHomeIcon, 16, stile));
    QFile ostacolo(dir.filePath(QStringLiteral("ostacolo")));
    QVERIFY(ostacolo.open(QIODevice::WriteOnly));
    ostacolo.close();
    QCOMPARE(argb(IconaStile::pixmap(ostacolo.fileName() + QStringLiteral("/cache"),
                                     QStyle::SP_DirHomeIcon, 32, &finestra, nessunCambio)),
             attesa);
    // Let any confirmation run: none may report a change.
    QTest::qWait(IconaStile::ritardoConferma + 500);
}

QTEST_MAIN(TestIconaStile)
#include "test_icona_stile.moc"
