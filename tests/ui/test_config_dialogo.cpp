/*
 * Drives the configuration dialog and the folder browser with clicks and keystrokes, then compares
 * the widgets, the object in memory and the saved settings. Test functions share one temporary
 * program folder, and init() rewrites the saved path there before each data row, so no row depends
 * on what an earlier one saved. A modal dialog blocks its caller, so the steps to perform inside
 * it are queued in a RispostaModale before it is opened, and the checks follow once it has closed.
 */
#include "config/IniFile.h"
#include "config/TClientConfig.h"
#include "support/RispostaModale.h"
#include "ui/TfrmCercaCartella.h"
#include "ui/TfrmClientConfig.h"

#include <QAction>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace zt;

namespace {

enum class Uscita { Conferma, Annulla, Chiusura };

// Builds a second TClientConfig on the same program folder, so the answer comes from what was
// saved and not from the fields of the object under test.
QString salvato(const TClientConfig& c) {
    TClientConfig letto(c.cartellaProgramma());
    return letto.PercorsoArchivi;
}

QLineEdit* server(QWidget* d) {
    return d->findChild<QLineEdit*>(QStringLiteral("Server"));
}

// Finds the button by object name, not by caption, and uses the result at once, so the name must
// belong to a QPushButton inside the given widget.
void premi(QWidget* d, const char* nome) {
    QTest::mouseClick(d->findChild<QPushButton*>(QString::fromLatin1(nome)), Qt::LeftButton);
}

} // namespace

// Lets the enum travel through a test data column and QFETCH. The macro specialises a Qt template,
// so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Uscita)

class TestConfigDialogo : public QObject {
    Q_OBJECT
    QTemporaryDir m_programma;

private slots:
    // Qt Test runs this before every data row, which puts the stored path back after a row that
    // confirmed a new one.
    void init() {
        TClientConfig c(m_programma.path());
        c.PercorsoArchivi = QStringLiteral("/srv/archivi/vecchio");
        c.Salva();
    }

    // Three different paths are in play: /srv/archivi/vecchio in the file, /solo/in/memoria in the
    // object and /non/esiste/nuovo typed in the field. Each expected value therefore tells which
    // source won. Cancelling, for example, must bring memory back to the file's path, while
    // closing the window leaves the two different.
    void usciteDelDialogo_data() {
        QTest::addColumn<Uscita>("uscita");
        QTest::addColumn<QString>("inMemoria");
        QTest::addColumn<QString>("nelFile");
        QTest::newRow("Conferma salva senza controlli") << Uscita::Conferma << "/non/esiste/nuovo"
                                                        << "/non/esiste/nuovo";
        QTest::newRow("Annulla ricarica dal file") << Uscita::Annulla << "/srv/archivi/vecchio"
                                                   << "/srv/archivi/vecchio";
        QTest::newRow("chiusura non salva e non ricarica") << Uscita::Chiusura << "/solo/in/memoria"
                                                           << "/srv/archivi/vecchio";
    }
    void usciteDelDialogo() {
        QFETCH(Uscita, uscita);
        QFETCH(QString, inMemoria);
        QFETCH(QString, nelFile);
        TClientConfig client(m_programma.path());
        // Changed in memory only, without Salva(), so that memory and file differ when the dialog
        // opens.
        client.PercorsoArchivi = QStringLiteral("/solo/in/memoria");
        // The second argument stands in for the folder browser; the row never triggers the browse
        // action, so its empty answer plays no part.
        TfrmClientConfig dialogo(client, [](const QString&) { return QString(); });
        QString mostrato;
        RispostaModale risposta;
        // Must be queued before exec(), which does not return until the dialog is closed. The
        // lambda captures locals by reference, and they outlive that call.
        risposta.accoda(QStringLiteral("frmClientConfig"), [&](QWidget* d) {
            mostrato = server(d)->text();
            // keyClicks() inserts into the text already there, so the old path is cleared first;
            // otherwise the two paths would run together.
            server(d)->clear();
            QTest::keyClicks(server(d), QStringLiteral("/non/esiste/nuovo"));
            if (uscita == Uscita::Conferma)
                premi(d, "btConferma");
            else if (uscita == Uscita::Annulla)
                premi(d, "btAnnulla");
            else
                d->close();
        });
        dialogo.exec();
        // The field must show the path held in memory, not the one a fresh read of the file would
        // give.
        QCOMPARE(mostrato, QStringLiteral("/solo/in/memoria"));
        QCOMPARE(client.PercorsoArchivi, inMemoria);
        QCOMPARE(salvato(client), nelFile);
    }

    // The browser starts at the saved folder, whatever is typed; an empty answer keeps the text.
    void pulsanteEllissi_data() {
        QTest::addColumn<QString>("scelta");
        QTest::addColumn<QString>("testoFinale");
        QTest::newRow("cartella scelta") << "/mnt/server/archivi"
                                         << "/mnt/server/archivi";
        QTest::newRow("nessuna scelta") << ""
                                        << "/digitata";
    }
    void pulsanteEllissi() {
        QFETCH(QString, scelta);
        QFETCH(QString, testoFinale);
        TClientConfig client(m_programma.path());
        QString inizio;
        // Replaces the real browser: it records the start folder it was given and returns the
        // row's answer without opening a window.
        TfrmClientConfig dialogo(client, [&](const QString& s) {
            inizio = s;
            return scelta;
        });
        // Shown without exec(), so the test keeps control and can act on the dialog directly.
        dialogo.show();
        server(&dialogo)->setText(QStringLiteral("/digitata"));
        // trigger() runs the connected slot before it returns, so both the start folder and the
        // final text can be checked on the next lines.
        dialogo.findChild<QAction*>(QStringLiteral("ServerPropertiesButton"))->trigger();
        QCOMPARE(inizio, QStringLiteral("/srv/archivi/vecchio"));
        QCOMPARE(server(&dialogo)->text(), testoFinale);
        dialogo.close();
    }

    void formaDelDialogo() {
        TClientConfig client(m_programma.path());
        TfrmClientConfig d(client);
        QCOMPARE(d.windowTitle(), QStringLiteral("Configurazione Browser"));
        QCOMPARE(d.findChild<QLabel*>(QStringLiteral("Label1"))->text(),
                 QStringLiteral("Percorso della cartella \"Archivi Zentorival Explorer\""));
        QCOMPARE(d.findChild<QPushButton*>(QStringLiteral("btConferma"))->text(),
                 QStringLiteral("Conferma"));
        QCOMPARE(d.findChild<QPushButton*>(QStringLiteral("btAnnulla"))->text(),
                 QStringLiteral("Annulla"));
    }

    // The real folder browser on real folders.
    void scegliCartella_data() {
        QTest::addColumn<bool>("inizioEsiste");
        QTest::addColumn<QString>("seleziona"); // relative to the temporary folder; "/" = root
        QTest::addColumn<bool>("conferma");
        QTest::addColumn<QString>("atteso"); // "<inizio>" = the start folder given
        QTest::newRow("sottocartella confermata") << true << "archivi" << true << "archivi";
        QTest::newRow("annulla rende l'inizio") << true << "archivi" << false << "<inizio>";
        // The root already ends in a slash, so the expected result is "/" itself and not a path
        // joined to the temporary folder.
        QTest::newRow("radice con la sua barra") << true << "/" << true << "/";
        // An empty selection leaves the tree where it opened. Cancelling must return the start
        // path exactly as given, even though no such folder exists.
        QTest::newRow("inizio inesistente: albero su /") << false << "" << false << "<inizio>";
    }
    void scegliCartella() {
        QFETCH(bool, inizioEsiste);
        QFETCH(QString, seleziona);
        QFETCH(bool, conferma);
        QFETCH(QString, atteso);
        QTemporaryDir cartelle;
        // The subfolder has to exist before the browser opens, because the row selects it through
        // the file system model.
        QVERIFY(QDir(cartelle.path()).mkpath(QStringLiteral("archivi")));
        const QString inizio =
            inizioEsiste ? cartelle.path() : cartelle.path() + QStringLiteral("/sparita");
        QString correnteAllInizio;
        QString titolo;
        RispostaModale risposta;
        risposta.accoda(QStringLiteral("frmCercaCartella"), [&](QWidget* d) {
            titolo = d->windowTitle();
            auto* albero = d->findChild<QTreeView*>(QStringLiteral("STVCercaCartella"));
            auto* modello = qobject_cast<QFileSystemModel*>(albero->model());
            // Read before the selection below moves the current index, so it records where the
            // browser opened.
            correnteAllInizio = modello->filePath(albero->currentIndex());
            if (!seleziona.isEmpty()) {
                const QString percorso = seleziona == QStringLiteral("/")
                                             ? seleziona
                                             : cartelle.path() + QLatin1Char('/') + seleziona;
                albero->setCurrentIndex(modello->index(percorso));
            }
            premi(d, conferma ? "btConferma" : "btAnnulla");
        });
        const QString risultato = ScegliCartella(inizio);
        QCOMPARE(titolo, QStringLiteral("Cerca cartella"));
        QCOMPARE(correnteAllInizio, inizioEsiste ? inizio : QStringLiteral("/"));
        // Turns the short form of the data row into a full path: "<inizio>" becomes the start
        // folder, "/" stays as it is, and "archivi" becomes the temporary folder followed by
        // "/archivi".
        const QString attesoPieno = atteso == QStringLiteral("<inizio>") ? inizio
                                    : atteso == QStringLiteral("/")
                                        ? atteso
                                        : cartelle.path() + QLatin1Char('/') + atteso;
        QCOMPARE(risultato, attesoPieno);
    }
};

QTEST_MAIN(TestConfigDialogo)
#include "test_config_dialogo.moc"
