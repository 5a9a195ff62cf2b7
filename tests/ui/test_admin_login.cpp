/*
 * Drives the administrator login dialog with real key presses and clicks, and checks which
 * passwords it accepts, what it warns about and how it closes. Since exec() blocks, each test that
 * runs the dialog queues its answers in RispostaModale first; they run inside the modal loop and
 * copy what they see into local variables, which are compared after exec() returns. FakeMessaggi
 * records the warnings, while MessaggiQt is used where the warning window itself has to be
 * answered.
 */
#include "Ambiente.h"
#include "finti/FakeMessaggi.h"
#include "support/RispostaModale.h"
#include "ui/MessaggiQt.h"
#include "ui/PasswordAmministratore.h"
#include "ui/TfrmBrowserAdminLogin.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace zt;

namespace {

// The lookup goes by object name and gives null when nothing matches; the tests use the result
// unchecked, so renaming the dialog's widgets means changing the names here too.
QLineEdit* campo(QWidget* d) {
    return d->findChild<QLineEdit*>(QStringLiteral("Password"));
}
QPushButton* bottone(QWidget* d, const char* nome) {
    return d->findChild<QPushButton*>(QString::fromLatin1(nome));
}

// Types any text, accented letters included (QTest::keyClicks knows ASCII only).
void digita(QWidget* w, const QString& testo) {
    // The letter travels as the event's text with an unknown key code, so the field inserts it
    // whatever the keyboard layout. sendEvent delivers at once: the field is up to date when the
    // function returns.
    for (const QChar c : testo) {
        QKeyEvent premuto(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &premuto);
        QKeyEvent rilasciato(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &rilasciato);
    }
}

} // namespace

// Each slot ending in _data supplies the rows for the slot of the same name without the suffix,
// which Qt Test runs once per row.
class TestAdminLogin : public QObject {
    Q_OBJECT
private slots:
    void minuscoleSoloAZ_data() {
        QTest::addColumn<QString>("digitata");
        QTest::addColumn<QString>("attesa");
        QTest::newRow("lettere") << "PeLoRiNx"
                                 << "pelorinx";
        QTest::newRow("cifre e segni") << "AB-12_Z!"
                                       << "ab-12_z!";
        // Only the letters A to Z are lowered. QString::toLower() would also turn È into è and
        // fail this row.
        QTest::newRow("accentate invariate") << "CAFFÈ àÀ"
                                             << "caffÈ àÀ";
    }
    void minuscoleSoloAZ() {
        QFETCH(QString, digitata);
        QFETCH(QString, attesa);
        QCOMPARE(minuscoleAZ(digitata), attesa);
    }

    // Typed text, Enter, and "Annulla" when the dialog is still open.
    void regole_data() {
        QTest::addColumn<QString>("adminPassword");
        QTest::addColumn<QString>("digitata");
        QTest::addColumn<bool>("confermato");
        QTest::addColumn<bool>("avvisoVisibile");
        // The hint is expected in the three rows whose stored password is the default one,
        // whatever is typed.
        QTest::newRow("predefinita") << "pelorinx"
                                     << "pelorinx" << true << true;
        QTest::newRow("maiuscole abbassate") << "pelorinx"
                                             << "PELORINX" << true << true;
        QTest::newRow("sbagliata") << "pelorinx"
                                   << "pelorin" << false << true;
        // Only the typed text is lowered: it becomes "segreto", which differs from the stored
        // "Segreto", so it is refused.
        QTest::newRow("memorizzata con maiuscole") << "Segreto"
                                                   << "Segreto" << false << false;
        QTest::newRow("accentate uguali") << "caffè"
                                          << "caffè" << true << false;
        // Lowering gives "caffÈ", with the capital accented letter left in place, so it does not
        // match the stored "caffè".
        QTest::newRow("accentate maiuscole") << "caffè"
                                             << "CAFFÈ" << false << false;
        QTest::newRow("vuota") << ""
                               << "" << true << false;
    }
    void regole() {
        QFETCH(QString, adminPassword);
        QFETCH(QString, digitata);
        QFETCH(bool, confermato);
        QFETCH(bool, avvisoVisibile);
        test::AmbienteConfig amb;
        // Set before the dialog is built, so the row's password is in place for anything the
        // dialog reads during construction.
        amb.config->AdminPassword = adminPassword;
        FakeMessaggi messaggi;
        TfrmBrowserAdminLogin dialogo(*amb.config, messaggi);
        bool avviso = false;
        QString testoAvviso;
        QWidget* fuoco = nullptr;
        RispostaModale risposta;
        risposta.accoda(QStringLiteral("frmBrowserAdminLogin"), [&](QWidget* d) {
            // Visibility and focus have to be read while the dialog is on screen; once it has
            // closed, isVisible() is false for the label as well.
            auto* hint = d->findChild<QLabel*>(QStringLiteral("lbPredefinita"));
            avviso = hint->isVisible();
            testoAvviso = hint->text();
            fuoco = d->focusWidget();
            digita(campo(d), digitata);
            QTest::keyClick(campo(d), Qt::Key_Return);
            // A right password has already closed the dialog at Enter. A wrong one leaves it open,
            // and without this click exec() would never return.
            if (d->isVisible())
                QTest::mouseClick(bottone(d, "btAnnulla"), Qt::LeftButton);
        });
        // The result is mrCancel even after a right password, so Confermato is what tells the two
        // outcomes apart.
        QCOMPARE(dialogo.exec(), int(mrCancel));
        QCOMPARE(dialogo.Confermato, confermato);
        // A wrong password is counted for the operations' trail, a right one is not.
        QCOMPARE(dialogo.Rifiutate, confermato ? 0 : 1);
        QCOMPARE(avviso, avvisoVisibile);
        QCOMPARE(fuoco, campo(&dialogo));
        // The hint never shows the password itself.
        QVERIFY(!testoAvviso.contains(QStringLiteral("pelorinx")));
        const QStringList attesi =
            confermato
                ? QStringList{}
                : QStringList{QStringLiteral("Impossibile accedere. La password non è valida !")};
        QCOMPARE(messaggi.testi(), attesi);
        if (!confermato)
            QCOMPARE(messaggi.voci.front().tipo, int(mtWarning));
    }

    // The real warning over the dialog; after it the field has the focus and keeps its text.
    void riprovaDopoAvviso() {
        test::AmbienteConfig amb;
        amb.config->AdminPassword = QStringLiteral("pelorinx");
        MessaggiQt messaggi;
        TfrmBrowserAdminLogin dialogo(*amb.config, messaggi);
        QString avviso;
        QString titolo;
        QWidget* fuocoDopo = nullptr;
        QString testoDopo;
        RispostaModale risposta;
        // The answers are taken strictly in this order. The click opens the warning in a nested
        // modal loop and returns only when the second answer has closed it; the third then waits
        // until the login dialog is the active modal window again.
        risposta.accoda(QStringLiteral("frmBrowserAdminLogin"), [](QWidget* d) {
            QTest::keyClicks(campo(d), QStringLiteral("sbagliata"));
            QTest::mouseClick(bottone(d, "btConferma"), Qt::LeftButton);
        });
        risposta.accoda(QStringLiteral("TMessageForm"), [&](QWidget* m) {
            avviso = m->findChild<QLabel*>(QStringLiteral("Message"))->text();
            titolo = m->windowTitle();
            QTest::keyClick(m, Qt::Key_Return);
        });
        risposta.accoda(QStringLiteral("frmBrowserAdminLogin"), [&](QWidget* d) {
            fuocoDopo = d->focusWidget();
            testoDopo = campo(d)->text();
            // The refused text is still in the field, so it is removed to make the second attempt
            // exactly "pelorinx".
            campo(d)->clear();
            QTest::keyClicks(campo(d), QStringLiteral("pelorinx"));
            // Key_Enter is the keypad's key; the table of rules above uses Key_Return, so both
            // ways of confirming are covered.
            QTest::keyClick(campo(d), Qt::Key_Enter);
        });
        dialogo.exec();
        // Had the dialog closed at the first attempt, the other two answers would still be queued
        // and the values compared below would be unset.
        QVERIFY(risposta.esaurita());
        QCOMPARE(avviso, QStringLiteral("Impossibile accedere. La password non è valida !"));
        QCOMPARE(titolo, QStringLiteral("Attenzione"));
        QCOMPARE(fuocoDopo, campo(&dialogo));
        QCOMPARE(testoDopo, QStringLiteral("sbagliata"));
        QVERIFY(dialogo.Confermato);
    }

    void annullaOEscLascianoFalso_data() {
        QTest::addColumn<bool>("conEsc");
        QTest::newRow("Annulla") << false;
        QTest::newRow("Esc") << true;
    }
    void annullaOEscLascianoFalso() {
        QFETCH(bool, conEsc);
        test::AmbienteConfig amb;
        FakeMessaggi messaggi;
        TfrmBrowserAdminLogin dialogo(*amb.config, messaggi);
        RispostaModale risposta;
        // The text typed is the default password that AmbienteConfig passes to the settings, so
        // the test shows that leaving the dialog does not confirm even a right password.
        risposta.accoda(QStringLiteral("frmBrowserAdminLogin"), [conEsc](QWidget* d) {
            QTest::keyClicks(campo(d), QStringLiteral("pelorinx"));
            if (conEsc)
                QTest::keyClick(campo(d), Qt::Key_Escape);
            else
                QTest::mouseClick(bottone(d, "btAnnulla"), Qt::LeftButton);
        });
        QCOMPARE(dialogo.exec(), int(mrCancel));
        QVERIFY(!dialogo.Confermato);
        // Leaving is not a failed attempt: no warning may appear.
        QVERIFY(messaggi.voci.empty());
    }

    void formaDelDialogo() {
        test::AmbienteConfig amb;
        FakeMessaggi messaggi;
        // The dialog is built but not shown, so the size and flags compared are those its
        // constructor sets.
        TfrmBrowserAdminLogin d(*amb.config, messaggi);
        QCOMPARE(d.windowTitle(), QStringLiteral("Login Amministratore"));
        QCOMPARE(d.size(), QSize(204, 111));
        QVERIFY(d.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!d.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QCOMPARE(campo(&d)->echoMode(), QLineEdit::Password);
        QCOMPARE(bottone(&d, "btConferma")->text(), QStringLiteral("Ok"));
        QCOMPARE(bottone(&d, "btAnnulla")->text(), QStringLiteral("Annulla"));
    }
};

// Supplies main() with a QApplication, which widgets need. As the Q_OBJECT class is declared in a
// .cpp, the moc output has to be included after it.
QTEST_MAIN(TestAdminLogin)
#include "test_admin_login.moc"
