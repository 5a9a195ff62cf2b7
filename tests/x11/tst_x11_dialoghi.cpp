// The dialogs and the credit notice on a private 1024x768 Xvfb, measured where the X server puts
// them: each dialog centred on the screen once its size is final; the notice over the
// customer's window without taking its keyboard focus, closed by OK or by itself.
#include "config/TClientConfig.h"
#include "config/TConfig.h"
#include "finti/FakeMessaggi.h"
#include "finti/FakeRegionalSettings.h"
#include "finti/FakeSystemInfo.h"
#include "platform/codepage/CodePage.h"
#include "support/Supporto.h"
#include "ui/FinestraMessaggio.h"
#include "ui/MessaggiQt.h"
#include "ui/TfrmBrowserAdminLogin.h"
#include "ui/TfrmClientConfig.h"
#include "x11/ServerX.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace zt;

// Puts widgets on an X server and compares what that server reports with what the test expects.
// The display name given to the constructor is exported first, so that each xdotool process
// started later talks to the same server. One test shows three dialogs in turn and checks their
// position against two centring formulas. The other opens a notice over an active window, checks
// that focus stays where it was, then closes the notice in three ways. Showing, focusing and
// closing take effect asynchronously, so the steps wait or poll before they measure.
class TestDialoghiX11 : public QObject {
    Q_OBJECT
public:
    explicit TestDialoghiX11(QString display) : m_display(std::move(display)) {}

private:
    QString m_display;

    // What xdotool prints for the window, as KEY=value lines.
    QMap<QString, int> xdotool(const QStringList& argomenti) {
        QProcess p;
        p.start(QStringLiteral("xdotool"), argomenti);
        QMap<QString, int> valori;
        // A failed start, a timeout and a non-zero exit code all end in an empty map, so callers
        // fall back on their own default values.
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return valori;
        for (const QByteArray& riga : p.readAllStandardOutput().split('\n')) {
            const auto uguale = riga.indexOf('=');
            // For "X=410" the sign is at index 1, giving key X and value 410. Lines without a sign
            // or with an empty key are skipped, among them the empty piece after the last newline.
            if (uguale > 0)
                valori.insert(QString::fromLatin1(riga.left(uguale)), riga.mid(uguale + 1).toInt());
        }
        return valori;
    }
    // The window's rectangle as the X server has it.
    QRect sulServer(QWidget* w) {
        const auto g = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                                QString::number(w->winId())});
        // A failed query gives position -1,-1 and size 0x0. Either formula puts an empty size at
        // 512,384, so such a result cannot pass as centred.
        return QRect(g.value(QStringLiteral("X"), -1), g.value(QStringLiteral("Y"), -1),
                     g.value(QStringLiteral("WIDTH")), g.value(QStringLiteral("HEIGHT")));
    }
    // Halves the free space once. For 204x111 this is 820 / 2 = 410 and 657 / 2 = 328, the odd
    // pixel being dropped.
    static QPoint centrato(QSize dimensioni) {
        return QPoint((1024 - dimensioni.width()) / 2, (768 - dimensioni.height()) / 2);
    }
    // The message dialog's own rule: each half taken with integer division (one pixel further
    // right or down than the above for an odd size).
    static QPoint centratoAMeta(QSize dimensioni) {
        // For a height of 111 this is 384 - 55 = 329, where centrato gives 328; for even sizes the
        // two agree.
        return QPoint(1024 / 2 - dimensioni.width() / 2, 768 / 2 - dimensioni.height() / 2);
    }
    // Searches by object name because the test gets no pointer when it asks for a notice. Hidden
    // windows are skipped, so null means that none is on show, and the function can be polled.
    static QWidget* avvisoAperto() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("FinestraAvviso") && w->isVisible())
                return w;
        return nullptr;
    }
    // Asks the server, not Qt, which window has the keyboard. It returns -1 on a timeout, and
    // unreadable output becomes 0; neither equals the id of an existing window.
    qint64 finestraConFocus() {
        QProcess p;
        p.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
        if (!p.waitForFinished(60000))
            return -1;
        return p.readAllStandardOutput().trimmed().toLongLong();
    }

private slots:
    // Qt Test runs this slot before the tests, and child processes inherit the variable.
    void initTestCase() { qputenv("DISPLAY", m_display.toLocal8Bit()); }

    void dialoghiCentrati() {
        QTemporaryDir dir;
        CodePage codePage;
        FakeRegionalSettings regionali;
        FakeSystemInfo sistema;
        const TConfig config = test::configDiProva(dir.path(), codePage, regionali, sistema);
        TClientConfig client(dir.path());
        FakeMessaggi messaggi;
        // Declared after the objects the dialogs are built from, so the dialogs are destroyed
        // before them.
        std::vector<std::unique_ptr<QWidget>> dialoghi;
        dialoghi.push_back(std::make_unique<TfrmBrowserAdminLogin>(config, messaggi));
        dialoghi.push_back(std::make_unique<TfrmClientConfig>(client));
        dialoghi.emplace_back(CreaFinestraMessaggio(
            QStringLiteral("Impossibile accedere. La password non è valida !"), mtWarning, mbOK));
        for (const auto& d : dialoghi) {
            d->show();
            // The geometry is read only once the window is exposed, when the server has it on
            // screen.
            QVERIFY(QTest::qWaitForWindowExposed(d.get(), 30000));
            const QRect r = sulServer(d.get());
            // The object name decides which of the two rounding rules applies.
            const bool messaggio = d->objectName() == QLatin1String("TMessageForm");
            QVERIFY2(r.topLeft() == (messaggio ? centratoAMeta(r.size()) : centrato(r.size())),
                     qPrintable(QStringLiteral("%1 a %2,%3 per %4x%5")
                                    .arg(d->objectName())
                                    .arg(r.x())
                                    .arg(r.y())
                                    .arg(r.width())
                                    .arg(r.height())));
            // Hidden before the next one is shown, so each dialog is measured with no other one
            // open.
            d->hide();
        }
        // The first dialog is hidden by now, but its server window still exists and can be
        // queried.
        QCOMPARE(sulServer(dialoghi.front().get()).size(), QSize(204, 111));
    }

    void avvisoSenzaFocus() {
        QWidget cliente;
        auto* campo = new QLineEdit(&cliente);
        cliente.setGeometry(10, 10, 300, 100);
        cliente.show();
        cliente.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&cliente, 30000));
        campo->setFocus();
        // Waits until the server itself reports the focus, so that the later comparison starts
        // from a known state.
        QTRY_COMPARE_WITH_TIMEOUT(finestraConFocus(), qint64(cliente.winId()), 30000);

        MessaggiQt messaggi;
        // The last argument is the lifetime in seconds; it has to outlast the checks up to the
        // click on OK.
        messaggi.avviso(QStringLiteral("Credito in esaurimento"),
                        QStringLiteral("Restano circa 5 minuti di connessione."), 15);
        QWidget* avviso = nullptr;
        // The assignment is repeated at each poll, so the pointer is set once the condition holds.
        QTRY_VERIFY_WITH_TIMEOUT((avviso = avvisoAperto()) != nullptr, 30000);
        QVERIFY(QTest::qWaitForWindowExposed(avviso, 30000));
        QCOMPARE(avviso->windowTitle(), QStringLiteral("Credito in esaurimento"));
        QCOMPARE(avviso->findChild<QLabel*>(QStringLiteral("Message"))->text(),
                 QStringLiteral("Restano circa 5 minuti di connessione."));
        const QRect r = sulServer(avviso);
        QCOMPARE(r.topLeft(), centrato(r.size()));
        // The customer keeps the keyboard.
        QCOMPARE(finestraConFocus(), qint64(cliente.winId()));
        // Qt's own view must agree with the server's, down to the field inside the window.
        QCOMPARE(QApplication::activeWindow(), &cliente);
        QCOMPARE(QApplication::focusWidget(), campo);

        // OK closes it.
        QPointer<QWidget> aperto = avviso;
        // The QPointer turns null only when the widget is destroyed, so the wait below proves
        // deletion and not mere hiding. The plain pointer must not be used after that.
        QTest::mouseClick(avviso->findChild<QPushButton*>(QStringLiteral("OK")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(aperto.isNull(), 30000);

        // By itself after its seconds; and logout closes one still shown.
        messaggi.avviso(QStringLiteral("Credito in esaurimento"), QStringLiteral("a"), 1);
        QTRY_VERIFY_WITH_TIMEOUT(avvisoAperto(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!avvisoAperto(), 30000);
        // 600 seconds is far longer than the 30 second wait, so the notice can only vanish because
        // of chiudiAvviso.
        messaggi.avviso(QStringLiteral("Credito in esaurimento"), QStringLiteral("b"), 600);
        QTRY_VERIFY_WITH_TIMEOUT(avvisoAperto(), 30000);
        messaggi.chiudiAvviso();
        QTRY_VERIFY_WITH_TIMEOUT(!avvisoAperto(), 30000);
    }
};

int main(int argc, char** argv) {
    return zt::test::eseguiSuServerX<TestDialoghiX11, QApplication>(argc, argv);
}
#include "tst_x11_dialoghi.moc"
