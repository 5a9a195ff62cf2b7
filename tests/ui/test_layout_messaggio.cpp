/*
 * Checks the message dialog's geometry as pure arithmetic, with fixed measurements in place of a
 * real font and screen. Each test takes a base set from misure(), changes the one value it is
 * about, and compares the rectangles from calcolaLayoutMessaggio with numbers worked out by hand.
 * MulDiv is tested first because its rounding explains several of those numbers.
 */
#include "ui/LayoutMessaggio.h"

#include <QTest>

using namespace zt;

Q_DECLARE_METATYPE(QRect)

namespace {

// A font of 6 x 13 average character cell (the classic dialog font).
MisureMessaggio misure(QSize testo, bool icona, unsigned pulsanti) {
    MisureMessaggio m;
    m.larghezzaMedia = 6;
    m.altezzaMedia = 13;
    m.testo = testo;
    m.icona = icona;
    m.pulsanti = pulsanti;
    m.schermo = QSize(1024, 768);
    // Every caption is 30 wide, well below the 75 minimum for this font, so buttons get the
    // minimum width unless a test widens a caption.
    for (int bit = 0; bit < numeroTipiPulsante; ++bit)
        m.didascalie[bit] = 30;
    return m;
}

} // namespace

class TestLayoutMessaggio : public QObject {
    Q_OBJECT
private slots:
    // Halves round away from zero: 1/2 gives 1 and -1/2 gives -1. Otherwise the nearest integer
    // wins, so 10*13/8 = 16.25 gives 16 and 14*13/8 = 22.75 gives 23. A zero divisor returns -1.
    // In the last row the product is 10,000,000,000, too large for 32 bits, so it needs a wider
    // intermediate type.
    void mulDivArrotondaAlPiuVicino_data() {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("c");
        QTest::addColumn<int>("atteso");
        QTest::newRow("esatto") << 8 << 6 << 4 << 12;
        QTest::newRow("quarto per difetto") << 10 << 13 << 8 << 16;
        QTest::newRow("tre quarti per eccesso") << 14 << 13 << 8 << 23;
        QTest::newRow("meta in su") << 1 << 1 << 2 << 1;
        QTest::newRow("meta negativa in giu") << -1 << 1 << 2 << -1;
        QTest::newRow("divisore zero") << 3 << 5 << 0 << -1;
        QTest::newRow("senza traboccare") << 100000 << 100000 << 100000 << 100000;
    }
    void mulDivArrotondaAlPiuVicino() {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(int, c);
        QFETCH(int, atteso);
        QCOMPARE(MulDiv(a, b, c), atteso);
    }

    // Sizes scale with the 6 x 13 cell: 12 equals 8*6/4, 16 is 16.25 rounded down and 23 is 22.75
    // rounded up, as in the rows above.
    void margini() {
        const LayoutMessaggio l = calcolaLayoutMessaggio(misure({200, 13}, true, 1u << 2));
        QCOMPARE(l.margineOrizzontale, 12);
        QCOMPARE(l.margineVerticale, 13);
        QCOMPARE(l.spaziaturaOrizzontale, 15);
        QCOMPARE(l.spaziaturaVerticale, 16);
        QCOMPARE(l.larghezzaMinimaPulsante, 75);
        QCOMPARE(l.altezzaPulsante, 23);
        QCOMPARE(l.spaziaturaPulsanti, 6);
    }

    // For the first row the width is 12+32+15+200+12 = 271 and the height 13+32+16+23+13 = 97. On
    // a 1024 x 768 screen the window starts at 512-135 = 377 and 384-48 = 336. The single button
    // is centred at (271-75)/2 = 98.
    void geometria_data() {
        QTest::addColumn<QSize>("testo");
        QTest::addColumn<bool>("icona");
        QTest::addColumn<unsigned>("pulsanti");
        QTest::addColumn<int>("larghezzaDidascalia");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QRect>("finestra");
        QTest::addColumn<QRect>("messaggio");
        QTest::addColumn<QRect>("primoPulsante");
        // Icon block 200+32+15 wide, 32 high: buttons below the icon.
        QTest::newRow("avviso con OK")
            << QSize(200, 13) << true << (1u << 2) << 30 << QSize(271, 97)
            << QRect(377, 336, 271, 97) << QRect(59, 13, 200, 13) << QRect(98, 61, 75, 23);
        // Two buttons take 75+6+75 = 156, more than the 100 of the text, so the client width is
        // 156+24 = 180.
        QTest::newRow("si e no senza icona")
            << QSize(100, 26) << false << 3u << 30 << QSize(180, 91) << QRect(422, 339, 180, 91)
            << QRect(12, 13, 100, 26) << QRect(12, 55, 75, 23);
        // The height still includes the button row and its spacing, 13+13+16+23+13 = 78, although
        // there is nothing to put there.
        QTest::newRow("nessun pulsante")
            << QSize(100, 13) << false << 0u << 30 << QSize(124, 78) << QRect(450, 345, 124, 78)
            << QRect(12, 13, 100, 13) << QRect();
        // Three buttons wider than the text: the row sets the width.
        QTest::newRow("riga di pulsanti")
            << QSize(40, 13) << false << 7u << 30 << QSize(261, 78) << QRect(382, 345, 261, 78)
            << QRect(12, 13, 40, 13) << QRect(12, 42, 75, 23);
        // A caption wider than the minimum widens every button of the dialog.
        QTest::newRow("didascalia larga")
            << QSize(40, 13) << false << 3u << 90 << QSize(210, 78) << QRect(407, 345, 210, 78)
            << QRect(12, 13, 40, 13) << QRect(12, 42, 90, 23);
    }
    void geometria() {
        QFETCH(QSize, testo);
        QFETCH(bool, icona);
        QFETCH(unsigned, pulsanti);
        QFETCH(int, larghezzaDidascalia);
        QFETCH(QSize, client);
        QFETCH(QRect, finestra);
        QFETCH(QRect, messaggio);
        QFETCH(QRect, primoPulsante);
        MisureMessaggio m = misure(testo, icona, pulsanti);
        // Only bit 1 gets the row's width. With mask 3 the first button is bit 0, so its expected
        // width of 90 shows that the widest caption sets the size of them all.
        m.didascalie[1] = larghezzaDidascalia;
        const LayoutMessaggio l = calcolaLayoutMessaggio(m);
        QCOMPARE(l.client, client);
        QCOMPARE(l.finestra, finestra);
        QCOMPARE(l.messaggio, messaggio);
        QCOMPARE(l.icona, icona ? QRect(12, 13, 32, 32) : QRect());
        // A dialog without buttons has an empty list, on which front() must not be called; a null
        // rectangle stands for that case.
        QCOMPARE(l.pulsanti.empty() ? QRect() : l.pulsanti.front().rettangolo, primoPulsante);
        // QRect::right() is left + width - 1, hence the + 1. A button from 12 to 86 is followed by
        // one at 86+1+6 = 93.
        for (size_t i = 1; i < l.pulsanti.size(); ++i)
            QCOMPARE(l.pulsanti[i].rettangolo.left(),
                     l.pulsanti[i - 1].rettangolo.right() + 1 + l.spaziaturaPulsanti);
    }

    void centraConLaCornice() {
        MisureMessaggio m = misure({200, 13}, true, 1u << 2);
        // Left, top, right and bottom: the frame adds 6 to the width of 271 and 25 to the height
        // of 97.
        m.cornice = QMargins(3, 22, 3, 3);
        const LayoutMessaggio l = calcolaLayoutMessaggio(m);
        // Window 277 x 122 with its frame; each half with integer division.
        QCOMPARE(l.finestra, QRect(512 - 138, 384 - 61, 277, 122));
    }

    // The left edge is mirrored within the client width, so text that began at 59 now begins at
    // 12, the plain margin.
    void destraSinistraSpecchiaIlTesto() {
        MisureMessaggio m = misure({200, 13}, true, 1u << 2);
        m.destraSinistra = true;
        const LayoutMessaggio l = calcolaLayoutMessaggio(m);
        QCOMPARE(l.messaggio.left(), 271 - 59 - 200);
    }
};

// No application object is created, as the layout works on plain numbers alone.
QTEST_APPLESS_MAIN(TestLayoutMessaggio)
#include "test_layout_messaggio.moc"
