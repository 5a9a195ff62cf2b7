// Idle time and folder windows on a real X server, with xdotool input and victim clients.
#include "config/Installazione.h"
#include "platform/x11/ConnessioneX11.h"
#include "platform/x11/X11FolderWindows.h"
#include "platform/x11/X11IdleTime.h"
#include "x11/ServerX.h"
#include "x11/Vittima.h"

#include <QCoreApplication>
#include <QTest>
#include <memory>
#include <vector>

using namespace zt;
using zt::test::Vittima;

// One window of a test case. The title and the two class names are handed to a Vittima as they
// are, and daChiudere says whether the code under test must close that window.
struct FinestraDiProva {
    QString titolo;
    QString istanza;
    QString classe;
    bool daChiudere;
};
// QTest keeps data columns by meta-type, so the vector is declared here before addColumn and
// QFETCH use it.
Q_DECLARE_METATYPE(std::vector<FinestraDiProva>)

class TestServiziX11 : public QObject {
    Q_OBJECT
public:
    explicit TestServiziX11(QString display) : m_display(std::move(display)) {}

private:
    // Given to xdotool and to the victims. ConnessioneX11 takes no argument, so the tests that
    // need another server change DISPLAY instead.
    QString m_display;

private slots:
    void inattivitaCresceEAzzeraConInput_data() {
        QTest::addColumn<QStringList>("input");
        QTest::newRow("mouse") << QStringList{"mousemove_relative", "5", "5"};
        QTest::newRow("tastiera") << QStringList{"key", "shift"};
    }
    void inattivitaCresceEAzzeraConInput() {
        QFETCH(QStringList, input);
        ConnessioneX11 x11;
        X11IdleTime inattivita(x11);
        QVERIFY(inattivita.disponibile());
        // Starts from fresh input at a known place, so the relative move of 5,5 in the mouse row
        // stays on the screen.
        QVERIFY(test::xdotool(m_display, {"mousemove", "10", "10"}));
        // A missing reading counts as 0, so it ends in a timeout and not in a pass. Waiting for 4
        // leaves room for the comparison below.
        QTRY_VERIFY_WITH_TIMEOUT(inattivita.SecondiInattivita().value_or(0) >= 4, 120000);
        const unsigned prima = inattivita.SecondiInattivita().value_or(0);
        QVERIFY(test::xdotool(m_display, input));
        const auto dopo = inattivita.SecondiInattivita();
        QVERIFY(dopo.has_value());
        // Compared with the earlier value and not with 0, because a second may pass between the
        // input and the reading: "4 -> 1" is still a pass.
        QVERIFY2(*dopo < prima, qPrintable(QStringLiteral("%1 -> %2").arg(prima).arg(*dopo)));
    }

    void inattivitaSenzaEstensione() {
        test::ServerX senza({QStringLiteral("-extension"), QStringLiteral("MIT-SCREEN-SAVER")});
        QVERIFY(senza.avviato());
        const QByteArray mio = qgetenv("DISPLAY");
        qputenv("DISPLAY", senza.display().toLocal8Bit());
        ConnessioneX11 x11;
        X11IdleTime inattivita(x11);
        // Restored before the first check below: a failing QVERIFY returns at once and would leave
        // the later tests on the wrong display.
        qputenv("DISPLAY", mio);
        QVERIFY(!inattivita.disponibile());
        QCOMPARE(inattivita.SecondiInattivita(), std::nullopt);
    }

    void inattivitaSenzaDisplay() {
        const QByteArray mio = qgetenv("DISPLAY");
        qputenv("DISPLAY", ":987654");
        ConnessioneX11 x11;
        X11IdleTime inattivita(x11);
        ConnessioneX11 x11Cartelle;
        X11FolderWindows cartelle(x11Cartelle, Installazione{}.fileManager);
        qputenv("DISPLAY", mio);
        QVERIFY(!inattivita.disponibile());
        QCOMPARE(inattivita.SecondiInattivita(), std::nullopt);
        // Without a display the call must report zero closed windows, not fail.
        QCOMPARE(cartelle.chiudiFinestreCartelle(), 0);
    }

    void finestreCartelleChiuse_data() {
        QTest::addColumn<std::vector<FinestraDiProva>>("finestre");
        // With 300 equal characters in front, the two long titles first differ at character 301,
        // beyond the 255 that the row's name speaks of, so both windows are expected to close.
        const QString lungo(300, QLatin1Char('a'));
        QTest::newRow("nautilus con il nome di classe GNOME") << std::vector<FinestraDiProva>{
            {"Documenti", "org.gnome.Nautilus", "Org.gnome.Nautilus", true},
            {"Terminale", "xterm", "XTerm", false}};
        // The first xterm is expected to close only because it shares its title with the thunar
        // window; the second has a title of its own and stays.
        QTest::newRow("stesso titolo di una cartella, altra classe")
            << std::vector<FinestraDiProva>{{"Scaricati", "thunar", "Thunar", true},
                                            {"Scaricati", "xterm", "XTerm", true},
                                            {"Altro", "xterm", "XTerm", false}};
        QTest::newRow("nessun file manager") << std::vector<FinestraDiProva>{
            {"Documenti", "xterm", "XTerm", false}, {"Documenti", "gedit", "Gedit", false}};
        QTest::newRow("titolo quasi uguale") << std::vector<FinestraDiProva>{
            {"Immagini", "caja", "Caja", true}, {"Immagini ", "xterm", "XTerm", false}};
        QTest::newRow("titoli uguali nei primi 255 caratteri") << std::vector<FinestraDiProva>{
            {lungo + "X", "pcmanfm", "Pcmanfm", true}, {lungo + "Y", "xterm", "XTerm", true}};
        QTest::newRow("titolo con accenti") << std::vector<FinestraDiProva>{
            {"Attività", "nemo", "Nemo", true}, {"Attivita", "xterm", "XTerm", false}};
    }
    void finestreCartelleChiuse() {
        QFETCH(std::vector<FinestraDiProva>, finestre);
        std::vector<std::unique_ptr<Vittima>> vittime;
        int attese = 0;
        for (const FinestraDiProva& f : finestre) {
            vittime.push_back(std::make_unique<Vittima>(m_display, f.titolo, f.istanza, f.classe));
            // Every victim must be up before the windows are searched, or the count would depend
            // on timing.
            QVERIFY(vittime.back()->pronta());
            attese += f.daChiudere ? 1 : 0;
        }
        ConnessioneX11 x11Cartelle;
        X11FolderWindows cartelle(x11Cartelle, Installazione{}.fileManager);
        QCOMPARE(cartelle.chiudiFinestreCartelle(), attese);
        // The count alone doesn't tell which windows were asked to close. A victim writes "chiusa"
        // when it receives WM_DELETE_WINDOW, so its log does.
        for (size_t i = 0; i < finestre.size(); ++i) {
            if (!finestre[i].daChiudere)
                continue;
            QVERIFY2(vittime[i]->attendi(QStringLiteral("chiusa")), qPrintable(finestre[i].titolo));
        }
        // Nothing was asked of the windows that stay (the count above says how many were).
        for (size_t i = 0; i < finestre.size(); ++i)
            if (!finestre[i].daChiudere)
                QVERIFY(!vittime[i]->righe().contains(QStringLiteral("chiusa")));
    }
};

// The test class needs the display name in its constructor, so QTEST_MAIN, which builds the object
// without arguments, can't be used.
int main(int argc, char** argv) {
    return zt::test::eseguiSuServerX<TestServiziX11, QCoreApplication>(argc, argv);
}

#include "tst_x11_servizi.moc"
