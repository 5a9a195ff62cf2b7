/*
 * Walks one batch of tickets through its whole life in a single test, against a fresh archive in a
 * temporary folder. Widgets are found by object name and driven with values, keys and clicks;
 * results are read back from the list, the BigliettiGestore and the files written. The file
 * chooser and the printer are lambdas, so no dialog opens. The steps depend on each other: the
 * batch must exist before it is printed, and the cancelled ticket is the one exported.
 */
#include "Archivi.h"
#include "SchedaBiglietti.h"
#include "archive/Archivio.h"
#include "archive/Schema.h"
#include "finti/FakeClock.h"
#include "finti/FakeMessaggi.h"
#include "gestore/archivio/BigliettiGestore.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace zt;
using namespace zt::gestore;
using zt::test::ConnessioneGrezza;

// The "Biglietti" tab driven as the operator does (offscreen): a batch made from the form,
// saved as PDF, printed on a printer that is a PDF file, a ticket cancelled, the list filtered
// and exported.
class TestSchedaBiglietti : public QObject {
    Q_OBJECT
private slots:
    void dalLottoAllaStampa();

private:
    // The type counts as well as the name: a widget with this name but another class is reported
    // missing. The throw names it instead of leaving a null pointer to be dereferenced.
    template <typename T> T* trova(QWidget& w, const char* nome) {
        T* figlio = w.findChild<T*>(QString::fromLatin1(nome));
        if (!figlio)
            throw std::runtime_error(std::string("manca ") + nome);
        return figlio;
    }
    void premi(QWidget& w, const char* nome) { trova<QPushButton>(w, nome)->click(); }
};

void TestSchedaBiglietti::dalLottoAllaStampa() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QString::fromLatin1(Archivio::nomeFile));
    creaArchivioNuovo(file);
    // The lambda limits the life of the raw connection, which is gone before Archivio is built on
    // the same file.
    const qint32 modello = [&] {
        ConnessioneGrezza c(file);
        return inserisciUtente(c.db(),
                               test::utente(0, QStringLiteral("modello"), QStringLiteral("x")));
    }();
    FakeClock clock;
    FakeMessaggi messaggi;
    Archivio archivio(file);
    BigliettiGestore biglietti(
        archivio, clock,
        [] {
            return Tariffa{3.0, 0.0};
        },
        QStringLiteral("BANCO"));
    // Captured by reference and read at each press, so it must hold the target path before a
    // button that writes a file.
    QString scelto;
    int stampe = 0;
    SchedaBiglietti scheda(
        biglietti, messaggi, [] { return QStringLiteral("Internet Point"); }, nullptr,
        [&](const QString&, const QString&, const QString&) { return scelto; },
        [&](const std::function<void(QPagedPaintDevice&)>& disegna) {
            QPdfWriter stampante(dir.filePath(QStringLiteral("stampante.pdf")));
            disegna(stampante);
            ++stampe;
            return true;
        });

    trova<QSpinBox>(scheda, "quanti")->setValue(3);
    trova<QRadioButton>(scheda, "inMinuti")->setChecked(true);
    trova<QSpinBox>(scheda, "minuti")->setValue(90);
    trova<QComboBox>(scheda, "validita")->setCurrentIndex(3); // days after the first login
    trova<QSpinBox>(scheda, "durata")->setValue(2);
    QTest::keyClicks(trova<QLineEdit>(scheda, "modello"), QString::number(modello));
    premi(scheda, "btCrea");
    QCOMPARE(messaggi.voci.size(), size_t(1));
    QVERIFY2(messaggi.voci.front().testo.startsWith(QStringLiteral("Creato il lotto")),
             qPrintable(messaggi.voci.front().testo));
    auto* elenco = trova<QTableWidget>(scheda, "elenco");
    QCOMPARE(elenco->rowCount(), 3);
    QCOMPARE(elenco->item(0, 2)->text(), statoBiglietto::daVendere);
    QCOMPARE(elenco->item(0, 5)->text(), QStringLiteral("2 giorni dal primo accesso"));
    // The tariff's 3.0 is per hour: 90 / 60 × 3.00 = 4.50.
    QCOMPARE(biglietti.elenco().front().Valore, 4.5); // 90 minutes at 3,00

    // PDF of the batch (the filter names it), then the printer: both mark it printed.
    scelto = dir.filePath(QStringLiteral("lotto.pdf"));
    premi(scheda, "btPdf");
    QVERIFY(QFile::exists(scelto));
    // Checked before the printer is used, so this mark can come only from the PDF.
    QVERIFY(biglietti.elenco().front().Stampato.isValid());
    premi(scheda, "btStampa");
    QCOMPARE(stampe, 1);
    QVERIFY(QFile(dir.filePath(QStringLiteral("stampante.pdf"))).size() > 0);

    // Cancel the selected ticket (confirmed), then list only the cancelled and export them.
    elenco->selectRow(1);
    // Taken before cancelling, because the filtered list will show the same ticket in row 0
    // instead of row 1.
    const QString login = elenco->item(1, 1)->text();
    messaggi.svuota();
    premi(scheda, "btAnnulla");
    trova<QComboBox>(scheda, "filtroStato")->setCurrentText(statoBiglietto::annullato);
    premi(scheda, "btAggiorna");
    QCOMPARE(elenco->rowCount(), 1);
    QCOMPARE(elenco->item(0, 1)->text(), login);
    scelto = dir.filePath(QStringLiteral("biglietti.csv"));
    premi(scheda, "btEsporta");
    QFile csv(scelto);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QString testo = QString::fromUtf8(csv.readAll());
    // The file is opened without QIODevice::Text, so "\r\n" arrives untranslated. Two line ends
    // with one ticket listed leave no room for the two tickets still on sale.
    QCOMPARE(testo.count(QStringLiteral("\r\n")), 2);
    QVERIFY(testo.contains(login + QStringLiteral(";annullato;4,50;4,50")));
}

// Supplies main() with a QApplication. The .moc include below is needed because the Q_OBJECT class
// is declared in a .cpp.
QTEST_MAIN(TestSchedaBiglietti)
#include "test_scheda_biglietti.moc"
