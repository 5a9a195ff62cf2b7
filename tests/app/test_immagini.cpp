// Renders every form and dialog to PNG. With ZT_IMMAGINI_DIR set the pictures go there (the
// README's pictures: ZT_IMMAGINI_DIR=docs/immagini build/bin/test_immagini), otherwise into a
// temporary folder that is removed at the end.
#include "app/TfrmBrowserLogin.h"
#include "config/TClientConfig.h"
#include "config/TConfig.h"
#include "core/Lingue.h"
#include "finti/FakeFolderWindows.h"
#include "finti/FakeIdleTime.h"
#include "finti/FakeLettoreCarte.h"
#include "finti/FakeMessaggi.h"
#include "finti/FakeRegionalSettings.h"
#include "finti/FakeSystemInfo.h"
#include "platform/codepage/CodePage.h"
#include "platform/desktop/IDesktopLock.h"
#include "session/StatoSessione.h"
#include "support/ServiziFinti.h"
#include "ui/FinestraMessaggio.h"
#include "ui/TfrmBrowserAdminLogin.h"
#include "ui/TfrmClientConfig.h"

#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace zt;

// Each test function brings one window or dialog into the state to be pictured and hands it to
// salva(). The checks prove that a readable picture was written; what it looks like is compared
// with nothing.
class TestImmagini : public QObject {
    Q_OBJECT

    QTemporaryDir m_temp;
    // Set once by initTestCase(), before the first picture.
    QString m_cartella;
    CodePage m_cp;
    FakeRegionalSettings m_reg;
    FakeSystemInfo m_sys;
    FakeMessaggi m_messaggi;
    std::unique_ptr<TClientConfig> m_client;
    std::unique_ptr<TConfig> m_config;

    // A failed QVERIFY returns from this function only: the test is marked as failed, but the
    // caller carries on with its next line.
    void salva(QWidget* w, const char* nome) {
        const QString percorso = m_cartella + QLatin1Char('/') + QString::fromLatin1(nome);
        // grab() paints the widget itself, so the system's frame and title bar are not in the
        // picture. It also works on a widget that was never shown.
        const QPixmap immagine = w->grab();
        QVERIFY(!immagine.isNull());
        QVERIFY(immagine.save(percorso, "PNG"));
        // Reads the file back from disk, to prove that it decodes as an image.
        QVERIFY(!QImage(percorso).isNull());
    }

    NullDesktopLock m_lock;
    FakeIdleTime m_idle;
    FakeFolderWindows m_cartelle;
    test::FakeLettoreCarte m_lettore;
    test::ServiziFinti m_servizi;
    std::unique_ptr<StatoSessione> m_stato;
    test::EventiSessioneFinti m_sessione;

    // Starts from a new session state each time, while the services and the fakes are shared by
    // all the pictures.
    std::unique_ptr<TfrmBrowserLogin> finestra() {
        m_stato = std::make_unique<StatoSessione>(*m_client);
        auto f = std::make_unique<TfrmBrowserLogin>(m_servizi.servizi(*m_client, *m_config,
                                                                      m_messaggi, m_lock, m_idle,
                                                                      m_cartelle, m_lettore),
                                                    *m_stato);
        f->collegaSessione(&m_sessione);
        return f;
    }

private slots:
    void initTestCase() {
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Zentorival Explorer"));
        // The temporary folder is used only when the variable is not set at all. A folder given
        // there must already exist, because salva() does not create it.
        m_cartella = qEnvironmentVariable("ZT_IMMAGINI_DIR", m_temp.path());
        m_client = std::make_unique<TClientConfig>(m_temp.path());
        // Changed in memory and not saved. Being fixed, it does not vary from run to run as the
        // temporary folder's name does.
        m_client->PercorsoArchivi =
            QStringLiteral("/srv/zentorival/shared/Archivi Zentorival Explorer");
        m_config = std::make_unique<TConfig>(m_temp.path(), "pelorinx",
                                             "whFrGHOvIO7iWo1eJqfIscpTJXgP", m_cp, m_reg, m_sys);
    }

    void finestraAutenticazione() {
        auto f = finestra();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        QTest::keyClicks(f->findChild<QLineEdit*>(QStringLiteral("teUtente")), "mario");
        salva(f.get(), "autenticazione.png");
    }

    // The login window in the customer's language, chosen on it.
    void finestraInLingua_data() {
        QTest::addColumn<QString>("codice");
        for (const char* codice : {"en", "ar", "zh_CN"})
            QTest::newRow(codice) << QString::fromLatin1(codice);
    }
    void finestraInLingua() {
        QFETCH(QString, codice);
        // Declared before the window, so it is destroyed after it: the window's services hold its
        // address.
        LinguaSessione lingua;
        m_stato = std::make_unique<StatoSessione>(*m_client);
        ServiziFinestra servizi = m_servizi.servizi(*m_client, *m_config, m_messaggi, m_lock,
                                                    m_idle, m_cartelle, m_lettore);
        // Has to be set before the window is built, since the constructor takes servizi.
        servizi.lingua = &lingua;
        TfrmBrowserLogin f(servizi, *m_stato);
        f.collegaSessione(&m_sessione);
        // The language changes after construction, so the picture also depends on the window
        // following a change while it is alive.
        QVERIFY(lingua.imposta(codice));
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // The code becomes part of the file name: zh_CN gives autenticazione-zh_CN.png.
        salva(&f, qPrintable(QStringLiteral("autenticazione-%1.png").arg(codice)));
        lingua.ripristina();
        // The layout direction belongs to the whole application, so a right-to-left one would
        // otherwise carry over into the pictures taken next.
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }

    void strisciaConnessa() {
        auto f = finestra();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        RigaUtente mario;
        mario.Nome = QStringLiteral("Mario");
        mario.Cognome = QStringLiteral("Rossi");
        f->stato().UtenteConnesso = true;
        f->ImpostaFinestra(&mario);
        // Written after ImpostaFinestra, because the strip starts with an empty clock.
        f->impostaTestoOrologio(QStringLiteral("00.12.34"));
        salva(f.get(), "connesso.png");
    }

    void avviso() {
        // The caller owns the form returned. It is not shown or executed, so nothing blocks and no
        // answer is needed.
        std::unique_ptr<TMessageForm> m(CreaFinestraMessaggio(
            QStringLiteral("Impossibile accedere, Nome Utente o Password non validi !"), mtWarning,
            mbOK));
        salva(m.get(), "avviso.png");
    }

    void domanda() {
        std::unique_ptr<TMessageForm> m(CreaFinestraMessaggio(
            QStringLiteral("Archivio non trovato. Cercarlo nella rete locale?"), mtConfirmation,
            mbYes | mbNo));
        salva(m.get(), "domanda.png");
    }

    void amministratore() {
        TfrmBrowserAdminLogin d(*m_config, m_messaggi);
        // show() rather than exec(): the test goes on while the dialog is open, and the dialog
        // goes away with the local variable.
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        salva(&d, "amministratore.png");
    }

    void configurazione() {
        // Built on m_client, whose archive path was set in initTestCase().
        TfrmClientConfig d(*m_client);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        salva(&d, "configurazione.png");
    }
};

QTEST_MAIN(TestImmagini)
#include "test_immagini.moc"
