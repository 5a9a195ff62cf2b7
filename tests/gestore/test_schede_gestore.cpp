// The station's own forms, offscreen: the settings tab saves what the operator typed (read back
// by the workstations' TConfig) and never shows a password; the window takes tabs from outside
// and pictures every one of them.
#include "config/TConfig.h"
#include "finti/FakeMessaggi.h"
#include "finti/FakeRegionalSettings.h"
#include "finti/FakeSystemInfo.h"
#include "gestore/impostazioni/ModificaImpostazioni.h"
#include "platform/codepage/CodePage.h"
#include "support/Supporto.h"
#include "tools/gestore/FinestraGestore.h"
#include "tools/gestore/SchedaImpostazioni.h"
#include "tools/gestore/StampaRicevuta.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace zt;

// Qt Test runs the private slots in declaration order on one shared object, calling init() before
// each of them. Members therefore outlive a single test, and whatever a test changes must be put
// back in init().
class TestSchedeGestore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void impostazioniSalvateDalModulo();
    void impostazioniRifiutateRestanoNelModulo();
    void ogniSchedaFotografata();
    void ricevutaInPdf();

private:
    // Builds a new TConfig from the test directory at each call. Calling it again after a save
    // shows what reached the ini, not what an earlier object still holds in memory.
    TConfig postazione() {
        return test::configDiProva(m_dir->path(), m_codePage, m_regionali, m_sistema);
    }
    // Presses the button as the operator would. The click is delivered before the call returns, so
    // the tests can check its results on the next line. The button is looked up by object name, so
    // btSalva must keep that name in the form.
    void salva(SchedaImpostazioni& scheda) {
        QTest::mouseClick(scheda.findChild<QPushButton*>(QStringLiteral("btSalva")),
                          Qt::LeftButton);
    }

    // Held by pointer so that init() can replace it: each test gets an empty directory, and the
    // previous one is deleted with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    FakeMessaggi m_messaggi;
    FakeRegionalSettings m_regionali;
    FakeSystemInfo m_sistema;
    CodePage m_codePage;
};

void TestSchedeGestore::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Only the hourly cost is written. Every other value a test reads from this configuration is a
    // default, such as the "localhost" expected below.
    test::scriviFile(m_dir->filePath(QStringLiteral("ZentorivalExplorer.ini")),
                     "[Varie]\r\nCostoOrario=2,5\r\n");
    // The recorder is shared by all the tests, so messages left by an earlier one would spoil the
    // checks on an empty or exact list.
    m_messaggi.svuota();
}

void TestSchedeGestore::impostazioniSalvateDalModulo() {
    TConfig config = postazione();
    ModificaImpostazioni modifica(config, m_messaggi, m_regionali);
    SchedaImpostazioni scheda(modifica);
    QCOMPARE(scheda.campo("teCostoOrario")->text(), QStringLiteral("2,5"));
    QCOMPARE(scheda.campo("teNomeHostServer")->text(), QStringLiteral("localhost"));
    // Password fields must open both masked and empty: a stored password copied into them would
    // fail the second check even though the screen showed only dots.
    for (const char* nome : {"teNuovaPassword", "teConfermaPassword"}) {
        QCOMPARE(scheda.campo(nome)->echoMode(), QLineEdit::Password);
        QVERIFY(scheda.campo(nome)->text().isEmpty());
    }

    scheda.campo("teCostoOrario")->setText(QStringLiteral("3,60"));
    scheda.campo("teNomeHostServer")->setText(QStringLiteral("cassa"));
    scheda.casella("cbNavigazioneGratis")->setChecked(true);
    scheda.campo("teNuovaPassword")->setText(QStringLiteral("banco"));
    scheda.campo("teConfermaPassword")->setText(QStringLiteral("banco"));
    salva(scheda);

    QVERIFY(m_messaggi.voci.empty());
    QCOMPARE(scheda.findChild<QLabel*>(QStringLiteral("lbEsito"))->text(),
             QStringLiteral("Impostazioni salvate: le postazioni le leggono al prossimo avvio."));
    // The typed password is gone from the form once saved.
    QVERIFY(scheda.campo("teNuovaPassword")->text().isEmpty());
    QVERIFY(scheda.campo("teConfermaPassword")->text().isEmpty());
    // Read again from disk on purpose: config was handed to the form's editor, so its values alone
    // would not prove that the file was written.
    const TConfig letta = postazione();
    // The form takes the decimal comma, so the typed "3,60" must come back as the number 3.6;
    // QCOMPARE allows for rounding between doubles.
    QCOMPARE(letta.CostoOrario, 3.6);
    QCOMPARE(letta.NomeHostServer, QStringLiteral("cassa"));
    QVERIFY(letta.NavigazioneGratis);
    QCOMPARE(letta.AdminPassword, QStringLiteral("banco"));
}

void TestSchedeGestore::impostazioniRifiutateRestanoNelModulo() {
    TConfig config = postazione();
    ModificaImpostazioni modifica(config, m_messaggi, m_regionali);
    SchedaImpostazioni scheda(modifica);
    // A word where a whole number from 1 to 1440 is wanted: the save must stop with one message,
    // leaving both the form and the file as they were.
    scheda.campo("teDisconnectMinutes")->setText(QStringLiteral("mai"));
    salva(scheda);
    QCOMPARE(m_messaggi.testi(),
             QStringList{QStringLiteral("Minuti di inattività non validi: scrivere un numero "
                                        "intero da 1 a 1440.")});
    QCOMPARE(scheda.findChild<QLabel*>(QStringLiteral("lbEsito"))->text(),
             QStringLiteral("Impostazioni non salvate."));
    // What was typed stays, to be corrected.
    QCOMPARE(scheda.campo("teDisconnectMinutes")->text(), QStringLiteral("mai"));
    // Compared byte for byte, so a refused save that rewrote or reordered the ini, even with equal
    // values, would fail here.
    QCOMPARE(test::leggiFile(m_dir->filePath(QStringLiteral("ZentorivalExplorer.ini"))),
             QByteArray("[Varie]\r\nCostoOrario=2,5\r\n"));
}

void TestSchedeGestore::ogniSchedaFotografata() {
    FinestraGestore finestra;
    for (const char* titolo : {"Postazioni", "Clienti", "Impostazioni"})
        finestra.aggiungiScheda(new QLabel(QString::fromUtf8(titolo)), QString::fromUtf8(titolo));
    QCOMPARE(finestra.schede()->count(), 3);
    finestra.show();
    QStringList scritti;
    bool finito = false;
    // The result comes through a callback, so the test waits on a flag while the event loop runs.
    // The lambda holds references to scritti and finito, which must stay in scope until it has
    // been called.
    finestra.salvaSchermate(m_dir->path(), [&](const QStringList& file) {
        scritti = file;
        finito = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(finito, 30000);
    // One file per tab, named after its title in lower case and listed in the order the tabs were
    // added: "Clienti" gives gestore-clienti.png, in second place.
    QStringList attesi;
    for (const char* nome : {"postazioni", "clienti", "impostazioni"})
        attesi << m_dir->filePath(QStringLiteral("gestore-%1.png").arg(QLatin1String(nome)));
    QCOMPARE(scritti, attesi);
    for (const QString& f : attesi)
        QVERIFY(QFileInfo(f).size() > 0);
}

// The receipt as a PDF file: a real document, with a page and the session's lines in it.
void TestSchedeGestore::ricevutaInPdf() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ricevuta.pdf"));
    QVERIFY(ricevutaPdf({QStringLiteral("Ricevuta"), QStringLiteral("Cliente: Anna Bianchi (anna)"),
                         QStringLiteral("Importo: € 1,50")},
                        file));
    QFile pdf(file);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QByteArray byte = pdf.readAll();
    // These checks look at the structure of the document: the signature at the start, a page
    // object and the end marker. The bytes are trimmed first because a line break may follow
    // %%EOF.
    QVERIFY(byte.startsWith("%PDF-"));
    QVERIFY(byte.contains("/Type /Page"));
    QVERIFY(byte.trimmed().endsWith("%%EOF"));
}

// Widgets need a QApplication, which this macro creates; the guiless and appless variants do not.
QTEST_MAIN(TestSchedeGestore)
#include "test_schede_gestore.moc"
