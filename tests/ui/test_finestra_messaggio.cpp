/*
 * Builds message dialogs and checks their titles, icons, captions, return values, position and
 * geometry. Forms that only need inspecting come from CreaFinestraMessaggio and are never shown by
 * the test; return values and positions need a real modal run, so a gesture is queued first and
 * then MostraMessaggio or MostraMessaggioPos is called. The layout test feeds its own font
 * measurements to calcolaLayoutMessaggio and expects the real widgets to match the result. Caption
 * widths live in a cache shared by all dialogs of the run, so they carry over from one test to the
 * next.
 */
#include "support/RispostaModale.h"
#include "ui/FinestraMessaggio.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <memory>

using namespace zt;

namespace {

enum class Gesto { Invio, Esc, Chiusura, EscPoiChiusura, ClicNo, AiutoPoiChiusura };

// Performs one gesture on the open dialog. Return and Escape go to the widget that has the focus,
// as real typing would, or to the dialog itself when nothing inside it is focused.
void esegui(QWidget* dialogo, Gesto gesto) {
    QWidget* fuoco = dialogo->focusWidget() ? dialogo->focusWidget() : dialogo;
    switch (gesto) {
    case Gesto::Invio:
        QTest::keyClick(fuoco, Qt::Key_Return);
        break;
    case Gesto::Esc:
        QTest::keyClick(fuoco, Qt::Key_Escape);
        break;
    case Gesto::Chiusura:
        dialogo->close();
        break;
    // For a dialog that Escape must not close: it has to be still visible after the key, and is
    // then closed so that the modal call can return.
    case Gesto::EscPoiChiusura:
        QTest::keyClick(dialogo, Qt::Key_Escape);
        QVERIFY(dialogo->isVisible());
        dialogo->close();
        break;
    case Gesto::ClicNo:
        QTest::mouseClick(dialogo->findChild<QPushButton*>(QStringLiteral("No")), Qt::LeftButton);
        break;
    // Help must leave the dialog open, so the click alone would never end the modal call; the
    // close() afterwards does.
    case Gesto::AiutoPoiChiusura:
        QTest::mouseClick(dialogo->findChild<QPushButton*>(QStringLiteral("Help")), Qt::LeftButton);
        QVERIFY(dialogo->isVisible());
        dialogo->close();
        break;
    }
}

} // namespace

// Needed for the Gesto data column, and placed at global scope because the macro specialises a Qt
// template.
Q_DECLARE_METATYPE(Gesto)

class TestFinestraMessaggio : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other tests. The mtCustom row expects this display name as its title,
    // since that type has no title word of its own.
    void initTestCase() {
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Zentorival Explorer"));
    }

    void titoliEIcone_data() {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("titolo");
        QTest::addColumn<bool>("icona");
        QTest::newRow("avviso") << int(mtWarning) << "Attenzione" << true;
        QTest::newRow("errore") << int(mtError) << "Errore" << true;
        QTest::newRow("informazione") << int(mtInformation) << "Informazione" << true;
        QTest::newRow("conferma") << int(mtConfirmation) << "Conferma" << true;
        QTest::newRow("personale") << int(mtCustom) << "Zentorival Explorer" << false;
    }
    void titoliEIcone() {
        QFETCH(int, tipo);
        QFETCH(QString, titolo);
        QFETCH(bool, icona);
        // The caller owns the returned form, so a smart pointer frees it even when a failed
        // comparison leaves the function early.
        std::unique_ptr<TMessageForm> f(CreaFinestraMessaggio(QStringLiteral("Testo"), tipo, mbOK));
        QCOMPARE(f->windowTitle(), titolo);
        // The icon label must be absent for mtCustom, not merely empty, so the test looks at
        // whether the child exists.
        QCOMPARE(f->findChild<QLabel*>(QStringLiteral("Image")) != nullptr, icona);
        QCOMPARE(f->findChild<QLabel*>(QStringLiteral("Message"))->text(), QStringLiteral("Testo"));
    }

    // The mask 0x7FF sets bits 0 to 10, which asks for all eleven buttons. The names are listed
    // from the lowest bit up, so Yes is bit 0, OK bit 2 and Help bit 10, and the buttons must
    // appear from left to right in that same order.
    void pulsantiInOrdineDiBit() {
        std::unique_ptr<TMessageForm> f(
            CreaFinestraMessaggio(QStringLiteral("x"), mtCustom, 0x7FF));
        const QStringList nomi = {"Yes",    "No",  "OK",      "Cancel",   "Abort", "Retry",
                                  "Ignore", "All", "NoToAll", "YesToAll", "Help"};
        const QStringList didascalie = {"&Si",         "&No",        "OK",      "Annulla",
                                        "&Annulla",    "&Riprova",   "&Ignora", "&Tutti",
                                        "N&o a tutti", "Si a tutti", "&Aiuto"};
        // Starts below zero so that the first button passes even at position 0; after that each
        // one must lie strictly to the right of the one before.
        int x = -1;
        for (int i = 0; i < nomi.size(); ++i) {
            auto* b = f->findChild<QPushButton*>(nomi[i]);
            QVERIFY2(b, qPrintable(nomi[i]));
            QCOMPARE(b->text(), didascalie[i]);
            QVERIFY(b->x() > x);
            x = b->x();
        }
    }

    // Escape gives Cancel when that button is present, No for a Yes/No pair and OK when OK stands
    // alone. Closing the window gives mrCancel even if the dialog has no Cancel button, and Return
    // picks the first button of the set in the rows that use it.
    void risposte_data() {
        QTest::addColumn<unsigned>("pulsanti");
        QTest::addColumn<Gesto>("gesto");
        QTest::addColumn<int>("risultato");
        QTest::newRow("OK: Invio") << unsigned(mbOK) << Gesto::Invio << int(mrOk);
        QTest::newRow("OK: Esc") << unsigned(mbOK) << Gesto::Esc << int(mrOk);
        QTest::newRow("Si/No: Invio") << unsigned(mbYes | mbNo) << Gesto::Invio << int(mrYes);
        QTest::newRow("Si/No: Esc") << unsigned(mbYes | mbNo) << Gesto::Esc << int(mrNo);
        QTest::newRow("Si/No: chiusura")
            << unsigned(mbYes | mbNo) << Gesto::Chiusura << int(mrCancel);
        QTest::newRow("Si/No: clic No") << unsigned(mbYes | mbNo) << Gesto::ClicNo << int(mrNo);
        QTest::newRow("Si/No/Annulla: Esc")
            << unsigned(mbYes | mbNo | mbCancel) << Gesto::Esc << int(mrCancel);
        QTest::newRow("Riprova: Invio")
            << unsigned(mbRetry | mbIgnore) << Gesto::Invio << int(mrRetry);
        // With no button to stand for it, Escape has no effect, so mrCancel here comes from the
        // close() that follows.
        QTest::newRow("nessun pulsante: Esc non chiude")
            << 0u << Gesto::EscPoiChiusura << int(mrCancel);
        QTest::newRow("Aiuto non chiude")
            << unsigned(mbOK | mbHelp) << Gesto::AiutoPoiChiusura << int(mrCancel);
    }
    void risposte() {
        QFETCH(unsigned, pulsanti);
        QFETCH(Gesto, gesto);
        QFETCH(int, risultato);
        RispostaModale risposta;
        // Queued before the call below, which blocks until the gesture has closed the dialog and
        // then returns the result to compare.
        risposta.accoda(QStringLiteral("TMessageForm"), [gesto](QWidget* d) { esegui(d, gesto); });
        QCOMPARE(MostraMessaggio(QStringLiteral("Procedere?"), mtConfirmation, pulsanti),
                 risultato);
        QVERIFY(risposta.esaurita());
    }

    // A value of -1 leaves that axis centred. For "solo x" the dialog must open at x = 10 with the
    // same y as a centred form.
    void posizioneDataDalChiamante_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::newRow("entrambe") << 10 << 20;
        QTest::newRow("solo x") << 10 << -1;
        QTest::newRow("solo y") << -1 << 20;
    }
    void posizioneDataDalChiamante() {
        QFETCH(int, x);
        QFETCH(int, y);
        // Same text, type and buttons as the dialog shown later, so both have the same size and
        // this one's position gives the centred coordinates.
        std::unique_ptr<TMessageForm> centrata(
            CreaFinestraMessaggio(QStringLiteral("Dove?"), mtWarning, mbOK));
        const QPoint centro = centrata->pos();
        QPoint vista;
        RispostaModale risposta;
        risposta.accoda(QStringLiteral("TMessageForm"), [&vista](QWidget* d) {
            // The position is read while the dialog is open, since it is out of the test's reach
            // once the call has returned.
            vista = d->pos();
            d->close();
        });
        MostraMessaggioPos(QStringLiteral("Dove?"), mtWarning, mbOK, 0, x, y, QString());
        QCOMPARE(vista, QPoint(x >= 0 ? x : centro.x(), y >= 0 ? y : centro.y()));
    }

    // The widgets sit where the layout puts them for the dialog's own font and screen.
    void layoutDalCarattereDelDialogo() {
        const QString testo = QStringLiteral(
            "Un messaggio abbastanza lungo da andare a capo più volte, perché supera la metà "
            "della larghezza dello schermo anche su uno schermo largo. Un messaggio abbastanza "
            "lungo da andare a capo più volte, perché supera la metà della larghezza.");
        std::unique_ptr<TMessageForm> f(CreaFinestraMessaggio(testo, mtWarning, mbYes | mbNo));
        const QFontMetrics fm(f->font());
        MisureMessaggio m;
        // Average letter width over the 26 capitals and 26 small letters; the integer division
        // drops any fraction.
        m.larghezzaMedia = fm.horizontalAdvance(QStringLiteral(
                               "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                           52;
        m.altezzaMedia = fm.height();
        const QSize schermo = QGuiApplication::primaryScreen()->geometry().size();
        // The rectangle limits the width to half the screen. Its zero height does not cut the
        // text, because boundingRect() grows downwards as lines wrap.
        m.testo = fm.boundingRect(QRect(0, 0, schermo.width() / 2, 0),
                                  Qt::TextWordWrap | Qt::TextExpandTabs, testo)
                      .size();
        QVERIFY(m.testo.width() <= schermo.width() / 2);
        // Proves that the text really took more than one line; on a single line the test would say
        // nothing about wrapping.
        QVERIFY(m.testo.height() > fm.height());
        m.icona = true;
        m.pulsanti = mbYes | mbNo;
        // Read after the form has been created, because creating it is what measures the captions
        // of its buttons.
        m.didascalie = cacheDidascalie();
        m.schermo = schermo;
        const LayoutMessaggio l = calcolaLayoutMessaggio(m);
        QCOMPARE(f->size(), l.client);
        QCOMPARE(f->findChild<QLabel*>(QStringLiteral("Message"))->geometry(), l.messaggio);
        QCOMPARE(f->findChild<QLabel*>(QStringLiteral("Image"))->geometry(), l.icona);
        // The layout lists buttons by rising bit, so entry 0 is Yes and entry 1 is No.
        QCOMPARE(f->findChild<QPushButton*>(QStringLiteral("Yes"))->geometry(),
                 l.pulsanti[0].rettangolo);
        QCOMPARE(f->findChild<QPushButton*>(QStringLiteral("No"))->geometry(),
                 l.pulsanti[1].rettangolo);
    }

    // A caption is measured once per run, with the font of the first dialog that shows it.
    void cacheDelleDidascalie() {
        std::unique_ptr<TMessageForm> primo(
            CreaFinestraMessaggio(QStringLiteral("a"), mtCustom, mbAbort));
        // Index 4 is the bit of mbAbort, whose caption is "&Annulla".
        const int misurata = cacheDidascalie()[4];
        // The mnemonic flag keeps the ampersand out of the measured width, and 8 pixels are added
        // to the text.
        const int attesa =
            QFontMetrics(primo->font())
                .boundingRect(QRect(), Qt::TextSingleLine | Qt::TextShowMnemonic, "&Annulla")
                .width() +
            8;
        QCOMPARE(misurata, attesa);
        // A font three times as large would give a clearly wider caption, so an unchanged cache
        // entry shows that the second dialog did not measure again.
        QFont grande = QApplication::font("QMessageBox");
        grande.setPointSize(grande.pointSize() * 3);
        QApplication::setFont(grande, "QMessageBox");
        std::unique_ptr<TMessageForm> secondo(
            CreaFinestraMessaggio(QStringLiteral("a"), mtCustom, mbAbort));
        // Set back before the comparison, because a failing QCOMPARE returns at once and would
        // leave the large font in force for later tests.
        QApplication::setFont(QFont(), "QMessageBox");
        QCOMPARE(cacheDidascalie()[4], misurata);
    }

    // A word without break points cannot wrap, so the label must grow past half the screen. On a
    // screen 1920 wide, half is 960 and the word has 480 letters, which exceed 960 as soon as a W
    // is wider than 2 pixels.
    void parolaTroppoLungaAllargaIlTesto() {
        const int meta = QGuiApplication::primaryScreen()->geometry().width() / 2;
        const QString parola(meta / 2, QLatin1Char('W'));
        std::unique_ptr<TMessageForm> f(CreaFinestraMessaggio(parola, mtCustom, mbOK));
        QVERIFY(f->findChild<QLabel*>(QStringLiteral("Message"))->width() > meta);
    }
};

QTEST_MAIN(TestFinestraMessaggio)
#include "test_finestra_messaggio.moc"
