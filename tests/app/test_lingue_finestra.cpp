/*
 * Takes the login window through the customer languages and measures whether the translated texts
 * fit their widgets. A LinguaSessione owned by the test holds the current language; crea() hands
 * its address to the window, which is expected to follow each change, whether it comes from the
 * combo box or from the object itself. One test runs once per entry of lingueCliente() and goes
 * through login form, out-of-service notice, strip and logout; the other starts from a default
 * language that is not Italian. Texts that do not fit are gathered as lines, so a single failure
 * lists them all.
 */
#include "app/TfrmBrowserLogin.h"
#include "config/TClientConfig.h"
#include "config/TConfig.h"
#include "core/Lingue.h"
#include "finti/FakeDesktopLock.h"
#include "finti/FakeFolderWindows.h"
#include "finti/FakeIdleTime.h"
#include "finti/FakeLettoreCarte.h"
#include "finti/FakeRegionalSettings.h"
#include "finti/FakeSystemInfo.h"
#include "platform/codepage/CodePage.h"
#include "session/StatoSessione.h"
#include "support/ServiziFinti.h"
#include "ui/MessaggiQt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace zt;

namespace {

// T may be a base class: asking for a QAbstractButton finds btConferma, whatever kind of button it
// is.
template <typename T> T* figlio(QWidget* w, const char* nome) {
    return w->findChild<T*>(QString::fromLatin1(nome));
}

// The mark of a keyboard shortcut is not drawn as a character, so it must not be measured:
// "&Config." counts as "Config.". The text is taken by value because remove() changes it in place.
QString senzaAcceleratori(QString testo) {
    return testo.remove(QLatin1Char('&'));
}

// Each visible label and button whose text is wider than its widget in its own font: one line per
// widget, empty when all fit. A label that wraps may use as many lines as its height holds.
QStringList nonEntrano(QWidget* finestra) {
    QStringList difetti;
    for (QWidget* w : finestra->findChildren<QWidget*>()) {
        // Asks whether the widget would show if the window did, which leaves out hidden widgets
        // and those on tab pages not in front. Each state of the window therefore needs its own
        // call.
        if (!w->isVisibleTo(finestra))
            continue;
        const QFontMetrics fm(w->font());
        if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty()) {
            const QRect spazio = l->contentsRect();
            // The rectangle has the label's width but ample height, so the result tells how many
            // lines the text really takes. In a label 100 wide and 30 high, a text wrapping to
            // three lines of 15 needs 45 and is reported.
            const QRect serve = fm.boundingRect(
                QRect(0, 0, spazio.width(), 10000),
                (l->wordWrap() ? Qt::TextWordWrap : 0) | Qt::AlignLeft | Qt::AlignTop, l->text());
            // Width counts for wrapping labels too, as a single word longer than the line cannot
            // be broken. Height counts for them alone.
            if (serve.width() > spazio.width() ||
                (l->wordWrap() && serve.height() > spazio.height()))
                difetti << QStringLiteral("%1 \"%2\": %3x%4 in %5x%6")
                               .arg(l->objectName(), l->text())
                               .arg(serve.width())
                               .arg(serve.height())
                               .arg(spazio.width())
                               .arg(spazio.height());
        } else if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty()) {
            int serve = fm.horizontalAdvance(senzaAcceleratori(b->text()));
            // An icon takes room beside the text: 60 for the text and 16 for the icon make 80 with
            // the 4 added, too much for a button 75 wide.
            if (!b->icon().isNull())
                serve += b->iconSize().width() + 4;
            if (serve > b->width())
                difetti << QStringLiteral("%1 \"%2\": %3 in %4")
                               .arg(b->objectName(), b->text())
                               .arg(serve)
                               .arg(b->width());
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            const int freccia = c->height(); // the drop-down arrow takes about a square
            // All the entries are measured, not just the current one, since any of them can be
            // chosen. With a height of 20, an entry 85 wide needs 105 and is reported in a box 100
            // wide.
            for (int i = 0; i < c->count(); ++i)
                if (fm.horizontalAdvance(c->itemText(i)) + freccia > c->width())
                    difetti << QStringLiteral("%1 \"%2\"").arg(c->objectName(), c->itemText(i));
        }
    }
    return difetti;
}

} // namespace

// The login window and the logged-in strip in every customer's language: the choice on the
// window, its texts, that they fit the fixed layout, right to left for Arabic, Italian again
// after the logout.
class TestLingueFinestra : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    CodePage m_cp;
    FakeRegionalSettings m_reg;
    FakeSystemInfo m_sys;
    MessaggiQt m_messaggi;
    // Replaced by crea() for each window, together with m_config and m_stato; the fakes below stay
    // the same through all the rows.
    std::unique_ptr<TClientConfig> m_client;
    std::unique_ptr<TConfig> m_config;
    FakeDesktopLock m_lock;
    FakeIdleTime m_idle;
    FakeFolderWindows m_cartelle;
    test::FakeLettoreCarte m_lettore;
    test::ServiziFinti m_servizi;
    std::unique_ptr<StatoSessione> m_stato;
    test::EventiSessioneFinti m_sessione;

    // lingua must outlive the window returned, which works with its address. The tests declare it
    // first, so it is destroyed last.
    std::unique_ptr<TfrmBrowserLogin> crea(LinguaSessione& lingua) {
        m_client = std::make_unique<TClientConfig>(m_dir.path());
        m_config = std::make_unique<TConfig>(m_dir.path(), "pelorinx",
                                             "whFrGHOvIO7iWo1eJqfIscpTJXgP", m_cp, m_reg, m_sys);
        m_stato = std::make_unique<StatoSessione>(*m_client);
        ServiziFinestra servizi = m_servizi.servizi(*m_client, *m_config, m_messaggi, m_lock,
                                                    m_idle, m_cartelle, m_lettore);
        servizi.lingua = &lingua;
        auto f = std::make_unique<TfrmBrowserLogin>(servizi, *m_stato);
        // Emptied before the new window is attached, so nothing recorded for the previous one
        // remains.
        m_sessione = {};
        m_sessione.finestra = f.get();
        f->collegaSessione(&m_sessione);
        return f;
    }

private slots:
    void ogniLingua_data() {
        QTest::addColumn<int>("indice");
        QTest::addColumn<QString>("accedi");
        // Matched to lingueCliente() by position: a language added or moved there needs its text
        // at the same place here, and the loop below reads one text for each language.
        const char* accedi[] = {"Accedi",   "Log in",  "Connexion", "Acceder",
                                "Anmelden", "Intrare", "دخول",      "登录"};
        for (int i = 0; i < lingueCliente().size(); ++i)
            QTest::newRow(qPrintable(lingueCliente().at(i).codice))
                << i << QString::fromUtf8(accedi[i]);
    }
    void ogniLingua() {
        QFETCH(int, indice);
        QFETCH(QString, accedi);
        LinguaSessione lingua;
        auto f = crea(lingua);
        f->show();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));

        // The choice by keyboard: Tab from the last field reaches it, the arrows pick.
        auto* scelta = figlio<QComboBox>(f.get(), "cbLingua");
        // Only the focus policy is checked for Tab; the focus itself is then set directly.
        QVERIFY(scelta->focusPolicy() & Qt::TabFocus);
        scelta->setFocus();
        // Each Down moves one entry on from the first. Row 0 presses nothing and so checks the
        // starting language, row 3 presses three times.
        for (int i = 0; i < indice; ++i)
            QTest::keyClick(scelta, Qt::Key_Down);
        // Holds only if the combo box lists the languages in the order of lingueCliente().
        QCOMPARE(lingua.corrente(), lingueCliente().at(indice).codice);
        QCOMPARE(figlio<QAbstractButton>(f.get(), "btConferma")->text(), accedi);
        const bool arabo = lingueCliente().at(indice).destraSinistra;
        QCOMPARE(f->layoutDirection(), arabo ? Qt::RightToLeft : Qt::LeftToRight);
        QCOMPARE(QGuiApplication::layoutDirection(), f->layoutDirection());
        // Right to left the button to log in sits on the left, the fields' labels on the right.
        const auto* conferma = figlio<QWidget>(f.get(), "btConferma");
        const auto* config = figlio<QWidget>(f.get(), "btConfig");
        // Compares two truth values, so it also fails when a left-to-right language is laid out
        // mirrored.
        QCOMPARE(conferma->x() < config->x(), arabo);
        QStringList difetti = nonEntrano(f.get());
        // The out-of-service notice has texts of its own to measure. It is taken away again before
        // the strip is tried.
        f->mostraFuoriServizio(true);
        difetti << nonEntrano(f.get());
        f->mostraFuoriServizio(false);

        // The strip keeps the language for the session.
        RigaUtente mario;
        mario.Nome = QStringLiteral("Mario");
        mario.Cognome = QStringLiteral("Rossi");
        f->stato().UtenteConnesso = true;
        f->ImpostaFinestra(&mario);
        // Filled in by hand because nonEntrano() skips a label without text. The prefix is
        // translated too, as its length changes with the language.
        figlio<QLabel>(f.get(), "stTime")
            ->setText(QCoreApplication::translate(contestoCliente, " Tempo : ") +
                      QStringLiteral("00.12.34"));
        QVERIFY(!scelta->isVisible());
        difetti << nonEntrano(f.get());
        // Checked once for all three states, with one line for each text that does not fit.
        QVERIFY2(difetti.isEmpty(), qPrintable(difetti.join(QLatin1Char('\n'))));
        QCOMPARE(lingua.corrente(), lingueCliente().at(indice).codice);

        // The logout brings Italian back.
        f->stato().UtenteConnesso = false;
        f->ImpostaFinestra(nullptr);
        // The LinguaSessione was built without an argument, and Italian is the default it returns
        // to.
        QCOMPARE(lingua.corrente(), QStringLiteral("it"));
        QCOMPARE(figlio<QAbstractButton>(f.get(), "btConferma")->text(), QStringLiteral("Accedi"));
        QCOMPARE(figlio<QLabel>(f.get(), "Label9")->text(), QStringLiteral("Nome Utente"));
        QCOMPARE(scelta->currentText(), QStringLiteral("Italiano"));
        QCOMPARE(f->layoutDirection(), Qt::LeftToRight);
        // The mirrored layout has to be undone as well, not just the texts.
        QVERIFY(conferma->x() > config->x());
    }

    // An installation's default language is the window's at its start and after each logout.
    void linguaPredefinita() {
        LinguaSessione lingua(QStringLiteral("fr"));
        auto f = crea(lingua);
        QCOMPARE(figlio<QComboBox>(f.get(), "cbLingua")->currentText(), QStringLiteral("Français"));
        QCOMPARE(figlio<QLabel>(f.get(), "Label9")->text(), QStringLiteral("Utilisateur"));
        // Set on the object rather than through the combo box: the label must change all the same.
        QVERIFY(lingua.imposta(QStringLiteral("de")));
        QCOMPARE(figlio<QLabel>(f.get(), "Label9")->text(), QStringLiteral("Benutzername"));
        // A login and a logout in a row. ImpostaFinestra gets no user either time, so
        // UtenteConnesso alone tells the two calls apart.
        f->stato().UtenteConnesso = true;
        f->ImpostaFinestra(nullptr);
        f->stato().UtenteConnesso = false;
        f->ImpostaFinestra(nullptr);
        // Back to the French the session was built with, neither the German chosen meanwhile nor
        // Italian.
        QCOMPARE(figlio<QLabel>(f.get(), "Label9")->text(), QStringLiteral("Utilisateur"));
    }
};

QTEST_MAIN(TestLingueFinestra)
#include "test_lingue_finestra.moc"
