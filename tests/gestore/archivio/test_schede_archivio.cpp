/*
 * Drives each archive tab through its widgets and checks the outcome in three places: the widgets,
 * the messages collected by FakeMessaggi, and the archive or exported files. Most tests share the
 * fixture made by init(): a new archive in its own temporary folder, with Clienti on top of it.
 * Data is prepared through the gestore classes or directly on Archivio, then a tab is built on it
 * and its buttons are pressed. Save dialogs are replaced by lambdas that return a path. Some tests
 * also save a picture of the tab.
 */
#include "AnnoGenerato.h"
#include "Archivi.h"
#include "Moduli.h"
#include "SchedaBiglietti.h"
#include "SchedaClienti.h"
#include "SchedaPreferiti.h"
#include "SchedaProgrammi.h"
#include "SchedaRegistro.h"
#include "SchedaSessioni.h"
#include "SchedaStampe.h"
#include "SchedaStatistiche.h"
#include "archive/Archivio.h"
#include "archive/Schema.h"
#include "finti/FakeClock.h"
#include "finti/FakeMessaggi.h"
#include "gestore/archivio/BigliettiGestore.h"
#include "gestore/archivio/Clienti.h"
#include "gestore/archivio/Operazione.h"
#include "gestore/archivio/PreferitiGestore.h"
#include "gestore/archivio/Programmi.h"
#include "gestore/archivio/RapportoStatistiche.h"
#include "gestore/archivio/RegistroOperazioni.h"
#include "gestore/archivio/StampeGestore.h"
#include "gestore/archivio/Statistiche.h"
#include "gestore/archivio/StoricoSessioni.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace zt;
using namespace zt::gestore;
using zt::test::ConnessioneGrezza;

// The archive tabs driven as the operator does (offscreen): fields filled, buttons pressed,
// the archive checked afterwards.
class TestSchedeArchivio : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() before each test slot and cleanup() after it, also when the test
    // failed. Slots run in the order declared here. The order has an effect through m_clock, which
    // init() does not rebuild: registroDalModulo moves it on by 60 seconds and immagini by 3600,
    // while sessioneChiusaEdEsportataDalModulo expects it to read 10:00.
    void init();
    void cleanup();
    void clienteScrittoDalModulo();
    void sessioneChiusaEdEsportataDalModulo();
    void programmiConcessiDalModulo();
    void preferitiDalModulo();
    void bigliettiDalModulo();
    void statisticheDalModulo();
    void clienteCancellatoDalModulo();
    void pagineDellaSessione();
    void registroDalModulo();
    void stampeDalModulo();
    // Renders the four tabs with a small shop's data to PNG, into ZT_IMMAGINI_DIR when set,
    // otherwise into a temporary folder (the README's pictures come from the whole window:
    // scripts/schermate-gestore.sh).
    void immagini();

private:
    // A child of another class with the same name does not match. The exception carries the
    // missing name, so a renamed widget is easy to trace.
    template <typename T> T* trova(QWidget& w, const char* nome) {
        T* figlio = w.findChild<T*>(QString::fromLatin1(nome));
        if (!figlio)
            throw std::runtime_error(std::string("manca ") + nome);
        return figlio;
    }
    void premi(QWidget& w, const char* nome) { trova<QPushButton>(w, nome)->click(); }
    // Clears first because keyClicks adds to the text already there. Real key events are sent, so
    // validators and the textEdited signal act as they do for the operator, which setText would
    // bypass.
    void scrivi(QWidget& w, const char* nome, const QString& testo) {
        QLineEdit* c = trova<QLineEdit>(w, nome);
        c->clear();
        QTest::keyClicks(c, testo);
    }
    // Opens a connection of its own for each query, so it sees what has been committed to the file
    // and not what a tab or m_archivio holds in memory.
    QVariant valore(const QString& sql) { return ConnessioneGrezza(m_file).valore(sql); }

    // Owns the folder that holds the archive and the exports. It outlives cleanup() and is removed
    // when the next init() replaces it, by which time the archive has been closed.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
    FakeClock m_clock;
    FakeMessaggi m_messaggi;
    // Declared before m_clienti, which is built on it: members are destroyed in reverse order, so
    // the archive goes last.
    std::unique_ptr<Archivio> m_archivio;
    std::unique_ptr<Clienti> m_clienti;
};

// The order matters: the folder gives the path, the archive file is created there, and only then
// can Archivio open it and Clienti be built on that. Assigning a new FakeMessaggi drops messages
// and queued answers left by the previous test.
void TestSchedeArchivio::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_file = m_dir->filePath(QString::fromLatin1(Archivio::nomeFile));
    creaArchivioNuovo(m_file);
    m_archivio = std::make_unique<Archivio>(m_file);
    m_clienti = std::make_unique<Clienti>(*m_archivio, m_clock, QStringLiteral("BANCO"));
    m_messaggi = FakeMessaggi();
}

// Clienti was built on the archive, so it goes first. The folder stays until the next init().
void TestSchedeArchivio::cleanup() {
    m_clienti.reset();
    m_archivio.reset();
}

void TestSchedeArchivio::clienteScrittoDalModulo() {
    SchedaClienti scheda(*m_clienti, m_messaggi);
    scheda.show();
    // Login and password are typed with a capital and stored in lower case, as the query below
    // shows.
    scrivi(scheda, "login", QStringLiteral("Luca"));
    scrivi(scheda, "password", QStringLiteral("Segreta"));
    scrivi(scheda, "nome", QStringLiteral("Luca"));
    scrivi(scheda, "cognome", QStringLiteral("Verdi"));
    trova<QCheckBox>(scheda, "prepagato")->setChecked(true);
    trova<QCheckBox>(scheda, "destro")->setChecked(true);
    scrivi(scheda, "drive", QStringLiteral("x"));
    premi(scheda, "btSalva");
    // A successful save says nothing; a message here would mean the form was refused.
    QCOMPARE(m_messaggi.testi(), QStringList{});
    // Joins the fields so one comparison covers them all. "11" is the prepaid flag followed by the
    // right-button flag. The drives are a bit mask with A as bit 0: X is letter 24, so bit 23, and
    // 2^23 = 8388608.
    QCOMPARE(valore(QStringLiteral("SELECT Login || '/' || Password || '/' || ModalitaPrepagata "
                                   "|| AbilitaTastoDestro || '/' || DriveAbilitati FROM Utenti")),
             QVariant(QStringLiteral("luca/segreta/11/8388608")));
    // The stored password is never shown; the list shows the new customer.
    QVERIFY(trova<QLineEdit>(scheda, "password")->text().isEmpty());
    QCOMPARE(trova<QTableWidget>(scheda, "elenco")->rowCount(), 1);

    // Bad input: a clear message, the fields keep what was typed, the archive is unchanged.
    scrivi(scheda, "drive", QStringLiteral("C 1"));
    // A valid change made together with the bad drive. The archive must still say Verdi
    // afterwards, which shows that the refusal covers the whole form and not just the wrong field.
    scrivi(scheda, "cognome", QStringLiteral("Rossi"));
    premi(scheda, "btSalva");
    QCOMPARE(m_messaggi.testi(),
             QStringList{QStringLiteral("Unità non valida: \"1\". Indicare le lettere delle unità, "
                                        "per esempio A C D.")});
    QCOMPARE(trova<QLineEdit>(scheda, "cognome")->text(), QStringLiteral("Rossi"));
    QCOMPARE(valore(QStringLiteral("SELECT Cognome FROM Utenti")),
             QVariant(QStringLiteral("Verdi")));

    // Top-up: the amount, a confirmation, the balance and the record.
    m_messaggi.svuota();
    scrivi(scheda, "importo", QStringLiteral("abc"));
    premi(scheda, "btRicarica");
    // The single message is the complaint about the amount. No top-up row may exist, not even one
    // of zero.
    QCOMPARE(m_messaggi.voci.size(), size_t(1));
    QCOMPARE(valore(QStringLiteral("SELECT count(*) FROM Ricariche")).toInt(), 0);
    // Messages add up until emptied, so the count that follows would otherwise include the one
    // about "abc".
    m_messaggi.svuota();
    scrivi(scheda, "importo", QStringLiteral("7,50"));
    premi(scheda, "btRicarica");
    // One message means that only the question was asked: the top-up itself is not announced. No
    // answer was queued, and the fake lets the operation go on in that case.
    QCOMPARE(m_messaggi.voci.size(), size_t(1));
    QCOMPARE(m_messaggi.voci[0].tipo, int(mtConfirmation));
    QVERIFY(m_messaggi.voci[0].testo.startsWith(QStringLiteral("Aggiungere € 7")));
    // "7,50" is read with the decimal comma, giving 7.5 on a balance that started at zero.
    QCOMPARE(valore(QStringLiteral("SELECT Saldo FROM Utenti")).toDouble(), 7.5);
    // The top-up carries the station name given to Clienti in init().
    QCOMPARE(valore(QStringLiteral("SELECT Postazione FROM Ricariche")),
             QVariant(QStringLiteral("BANCO")));
    QCOMPARE(trova<QListWidget>(scheda, "ricariche")->count(), 1);
    // Refused at the confirmation: nothing changes.
    m_messaggi.risposte.push_back(mrNo);
    scrivi(scheda, "importo", QStringLiteral("5"));
    premi(scheda, "btRicarica");
    QCOMPARE(valore(QStringLiteral("SELECT Saldo FROM Utenti")).toDouble(), 7.5);
}

void TestSchedeArchivio::sessioneChiusaEdEsportataDalModulo() {
    RigaUtente u = test::utente(0, QStringLiteral("mario"), QStringLiteral("pw"),
                                QStringLiteral("Mario"), QStringLiteral("Rossi"));
    inserisciUtente(m_file, u);
    {
        // The Operazione covers direct calls on Archivio. The block ends it before StoricoSessioni
        // uses the same archive.
        Operazione op(*m_archivio);
        // Customer 1 is the one just inserted, the first in a new archive. The start is 3600
        // seconds before the clock, 09:00 against 10:00, so closing the session now must give
        // exactly 1:00:00.
        m_archivio->aggiungiSessione(1, m_clock.adesso().addSecs(-3600), QStringLiteral("PC01"));
    }
    StoricoSessioni storico(*m_archivio, m_clock);
    const QString csv = m_dir->filePath(QStringLiteral("sessioni.csv"));
    SchedaSessioni scheda(storico, m_messaggi, nullptr, [&] { return csv; });
    scheda.show();
    // Typed in lower case although the session was stored as PC01: the filter must find it all the
    // same.
    scrivi(scheda, "postazione", QStringLiteral("pc01"));
    premi(scheda, "btAggiorna");
    auto* elenco = trova<QTableWidget>(scheda, "elenco");
    QCOMPARE(elenco->rowCount(), 1);
    QCOMPARE(elenco->item(0, 7)->text(), QStringLiteral("sì"));
    elenco->selectRow(0);
    premi(scheda, "btChiudiSessione");
    QCOMPARE(m_messaggi.voci.size(), size_t(1)); // the confirmation only
    QCOMPARE(valore(QStringLiteral("SELECT SessioneAperta FROM Sessioni")).toInt(), 0);
    // The list was not refreshed by hand: closing the session reloads it. The cell of a closed
    // session is empty on screen, while the export below writes "no".
    QCOMPARE(elenco->item(0, 7)->text(), QString());
    QCOMPARE(trova<QTableWidget>(scheda, "totali")->item(0, 3)->text(), QStringLiteral("1:00:00"));

    premi(scheda, "btEsporta");
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The row joins the session to the customer's names and ends with "\r\n". The start, 09:00:00,
    // and the end, 10:00:00, both come from the fake clock, so the text can be compared exactly.
    QVERIFY(f.readAll().contains("1;1;mario;Mario;Rossi;PC01;15/12/2026 09:00:00;"
                                 "15/12/2026 10:00:00;1:00:00;no\r\n"));

    m_messaggi.svuota();
    // Not a number, so the search is refused with a message that quotes what was typed.
    scrivi(scheda, "cliente", QStringLiteral("uno"));
    premi(scheda, "btAggiorna");
    QCOMPARE(m_messaggi.testi(),
             QStringList{QStringLiteral("Codice cliente non valido: \"uno\".")});
}

void TestSchedeArchivio::programmiConcessiDalModulo() {
    inserisciUtente(m_file, test::utente(0, QStringLiteral("mario"), QStringLiteral("pw")));
    Programmi programmi(*m_archivio);
    SchedaProgrammi scheda(programmi, m_messaggi);
    scheda.show();
    premi(scheda, "btNuovo");
    scrivi(scheda, "descrizione", QStringLiteral("Calcolatrice"));
    scrivi(scheda, "exe", QStringLiteral("/usr/bin/xcalc"));
    premi(scheda, "btSalva");
    // Two rows after adding one program, because a new archive already holds one. The new program
    // is therefore in row 1, which the grants below rely on.
    QCOMPARE(trova<QTableWidget>(scheda, "programmi")->rowCount(), 2);

    scrivi(scheda, "cliente", QStringLiteral("1"));
    premi(scheda, "btMostra");
    auto* concessioni = trova<QTableWidget>(scheda, "concessioni");
    QCOMPARE(concessioni->rowCount(), 2);
    QCOMPARE(trova<QLabel>(scheda, "nomeCliente")->text(), QStringLiteral("mario"));
    // Column 1 grants the program and column 2 makes it start by itself. Row 0 is left alone, so
    // that exactly one program must come back for this customer.
    concessioni->item(1, 1)->setCheckState(Qt::Checked);
    concessioni->item(1, 2)->setCheckState(Qt::Checked);
    premi(scheda, "btSalvaConcessioni");
    // Opened only after the tab has finished saving, to read the grants straight from the archive.
    Operazione op(*m_archivio);
    const QList<RigaProgramma> delCliente = m_archivio->programmiUtente(1);
    QCOMPARE(delCliente.size(), 1);
    QCOMPARE(delCliente[0].ExeName, QStringLiteral("/usr/bin/xcalc"));
    QVERIFY(delCliente[0].Autorun);
}

void TestSchedeArchivio::preferitiDalModulo() {
    PreferitiGestore preferiti(*m_archivio);
    SchedaPreferiti scheda(preferiti, m_messaggi);
    scheda.show();
    premi(scheda, "btAggiungi");
    auto* tabella = trova<QTableWidget>(scheda, "preferiti");
    // The added row must come with its cells in place: item() returns null for a cell never
    // filled, and setText would then crash.
    tabella->item(0, 0)->setText(QStringLiteral("Notizie"));
    tabella->item(0, 1)->setText(QStringLiteral("http://127.0.0.1/notizie"));
    premi(scheda, "btSalva");
    QCOMPARE(m_messaggi.testi(), QStringList{});
    QCOMPARE(valore(QStringLiteral("SELECT Sito || ' ' || URL FROM TabPreferiti")),
             QVariant(QStringLiteral("Notizie http://127.0.0.1/notizie")));

    premi(scheda, "btAggiungi");
    // The second row has a name with a slash and no address, while the first is still good. The
    // save is refused as a whole: one message, and the archive keeps its one favourite.
    tabella->item(1, 0)->setText(QStringLiteral("a/b"));
    premi(scheda, "btSalva");
    QCOMPARE(m_messaggi.voci.size(), size_t(1));
    QCOMPARE(tabella->rowCount(), 2); // what was typed stays
    QCOMPARE(valore(QStringLiteral("SELECT count(*) FROM TabPreferiti")).toInt(), 1);
}

void TestSchedeArchivio::stampeDalModulo() {
    inserisciUtente(m_file, test::utente(0, QStringLiteral("mario"), QStringLiteral("pw"),
                                         QStringLiteral("Mario"), QStringLiteral("Rossi"), 5.0));
    // The print job as the archive stores it. It has only the customer's code, so the name checked
    // in the list has to be looked up from the customer.
    RigaStampa s;
    s.IDUtente = 1;
    s.Postazione = QStringLiteral("PC01");
    s.Lavoro = QStringLiteral("zt/4/1");
    s.Pagine = 3;
    s.Copie = 2;
    s.Importo = 0.6;
    s.Quando = QDateTime(QDate(2026, 12, 14), QTime(11, 5, 0));
    s.Documento = QStringLiteral("modulo.pdf");
    {
        Operazione op(*m_archivio);
        // The tab only reads, so the job must be charged here first. If it were not, the checks
        // below would have no row to find.
        QCOMPARE(m_archivio->addebitaStampa(s, true).esito, Archivio::EsitoStampa::Addebitata);
    }
    StampeGestore stampe(*m_archivio);
    const QString csv = m_dir->filePath(QStringLiteral("stampe.csv"));
    SchedaStampe scheda(stampe, m_messaggi, nullptr, [&] { return csv; });
    scheda.show();
    // The range runs from the day of the job to the day after. The job is dated on the first day
    // itself, so the lower bound has to be included.
    trova<QDateEdit>(scheda, "dal")->setDate(QDate(2026, 12, 14));
    trova<QDateEdit>(scheda, "al")->setDate(QDate(2026, 12, 15));
    premi(scheda, "btAggiorna");
    auto* elenco = trova<QTableWidget>(scheda, "elenco");
    QCOMPARE(elenco->rowCount(), 1);
    QCOMPARE(elenco->item(0, 3)->text(), QStringLiteral("Mario Rossi"));
    QCOMPARE(elenco->item(0, 9)->text(), QStringLiteral("addebitata"));
    auto* totali = trova<QTableWidget>(scheda, "totali");
    QCOMPARE(totali->item(0, 0)->text(), QStringLiteral("14/12/2026"));
    // The total counts sheets over all copies: 3 pages × 2 copies = 6. The export keeps the two
    // numbers apart, as "3;2".
    QCOMPARE(totali->item(0, 2)->text(), QStringLiteral("6"));
    premi(scheda, "btEsporta");
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains(
        "14/12/2026 11:05:00;PC01;0;1;Mario Rossi;modulo.pdf;3;2;no;0,60;addebitata\r\n"));
    scrivi(scheda, "postazione", QStringLiteral("PC02"));
    premi(scheda, "btAggiorna");
    QCOMPARE(elenco->rowCount(), 0);
    // The only message of the whole test is the one about the export: a search that finds nothing
    // leaves the list empty without a word.
    QCOMPARE(m_messaggi.testi(), QStringList{QStringLiteral("Esportate 1 stampe in %1").arg(csv)});
}

void TestSchedeArchivio::immagini() {
    QTemporaryDir temp;
    // Without the variable the pictures go to a folder that is deleted when the test ends. They
    // are still drawn and saved, so a failure there is noticed.
    const QString cartella = qEnvironmentVariable("ZT_IMMAGINI_DIR", temp.path());
    // QVERIFY returns from the lambda only: a picture that cannot be saved marks the test as
    // failed, but the others are still tried.
    const auto salva = [&](QWidget& w, const char* nome) {
        QVERIFY(w.grab().save(cartella + QLatin1Char('/') + QString::fromLatin1(nome), "PNG"));
    };
    RigaUtente mario = test::utente(0, QStringLiteral("mario"), QString(), QStringLiteral("Mario"),
                                    QStringLiteral("Rossi"));
    mario.VisualizzaBarraIndirizzi = mario.VisualizzaMenuIE = mario.AbilitaTastoDestro = true;
    // By the bit order seen in the customer test, A is 1 and D is 8, so the mask is 9.
    mario.DriveAbilitati = Clienti::mascheraDrive(QStringLiteral("A D"));
    // Customers get their codes in the order they are saved: Mario 1, Anna 2, Giulia 3. The calls
    // below use these numbers directly, so a customer added in between would shift them.
    m_clienti->salva(mario, QStringLiteral("rossi"));
    RigaUtente anna = test::utente(0, QStringLiteral("anna"), QString(), QStringLiteral("Anna"),
                                   QStringLiteral("Bianchi"));
    anna.ModalitaPrepagata = true;
    m_clienti->salva(anna, QStringLiteral("bianchi"));
    RigaUtente giulia =
        test::utente(0, QString(), QString(), QStringLiteral("Giulia"), QStringLiteral("Neri"));
    // A smart card customer, saved with neither login nor password.
    giulia.UsaSmartCard = true;
    m_clienti->salva(giulia, QString());
    m_clienti->ricarica(1, 10);
    // Separates Mario's two top-ups by an hour, so that they do not carry the same time.
    m_clock.avanzaSecondi(3600);
    m_clienti->ricarica(1, 5);
    m_clienti->ricarica(2, 2.5);
    {
        Operazione op(*m_archivio);
        const QDateTime ora = m_clock.adesso();
        // Alternates customers 1 and 2, with two sessions today and two the day before, on PC01 to
        // PC04. Each ends 1800 seconds before the reference time of its day, and each starts 600
        // seconds later than the previous one, day aside. With i = 0 it lasts 5400 - 1800 = 3600
        // seconds, with i = 3 it lasts 3600 - 1800 = 1800.
        for (int i = 0; i < 4; ++i) {
            const qint32 id = m_archivio->aggiungiSessione(
                1 + i % 2, ora.addSecs(-86400 * (i / 2) - 5400 + 600 * i),
                QStringLiteral("PC0%1").arg(1 + i));
            m_archivio->chiudiSessione(id, 1 + i % 2, ora.addSecs(-86400 * (i / 2) - 1800),
                                       QString());
        }
        // Left open on purpose to show a customer at a station. It starts 900 seconds ago, after
        // the earlier session on PC02 ended 1800 seconds ago, so the two do not overlap.
        m_archivio->aggiungiSessione(3, ora.addSecs(-900), QStringLiteral("PC02"));
    }
    Programmi programmi(*m_archivio);
    // Code 0 asks for a new program. It becomes number 2, after the one a new archive already
    // holds, and the grants on the next line count on that.
    programmi.salva({0, QStringLiteral("Calcolatrice"), QStringLiteral("/usr/bin/xcalc")});
    programmi.impostaConcessioni(1, {{1, true, true}, {2, true, false}});
    PreferitiGestore preferiti(*m_archivio);
    preferiti.salva(
        {}, {{QStringLiteral("Pagina iniziale"), QStringLiteral("http://127.0.0.1:8080/")},
             {QStringLiteral("Notizie"), QStringLiteral("http://127.0.0.1:8080/notizie.html")},
             {QStringLiteral("Orari"), QStringLiteral("http://127.0.0.1:8080/orari.html")}});
    StoricoSessioni storico(*m_archivio, m_clock);

    SchedaClienti clienti(*m_clienti, m_messaggi);
    SchedaSessioni sessioni(storico, m_messaggi);
    SchedaProgrammi schedaProgrammi(programmi, m_messaggi);
    SchedaPreferiti schedaPreferiti(preferiti, m_messaggi);
    for (QWidget* w :
         std::initializer_list<QWidget*>{&clienti, &sessioni, &schedaProgrammi, &schedaPreferiti}) {
        w->resize(980, 560);
        w->show();
    }
    // The row is not the code: Mario has code 1 but comes third, as he would by surname, after
    // Bianchi and Neri.
    trova<QTableWidget>(clienti, "elenco")->selectRow(2); // Mario Rossi
    salva(clienti, "gestore-clienti.png");
    trova<QTableWidget>(sessioni, "elenco")->selectRow(0);
    salva(sessioni, "gestore-sessioni.png");
    scrivi(schedaProgrammi, "cliente", QStringLiteral("1"));
    premi(schedaProgrammi, "btMostra");
    salva(schedaProgrammi, "gestore-programmi.png");
    salva(schedaPreferiti, "gestore-preferiti.png");
    // A message from any of the tabs would mean that part of the sample data was refused and that
    // the pictures are incomplete.
    QCOMPARE(m_messaggi.testi(), QStringList{});
}

// The "Biglietti" tab: a batch made from the form, saved as PDF, printed on a printer that is a
// PDF file, a ticket cancelled, the list filtered and exported.
// A generated year: the period chosen, the figures shown, the charts drawn, the PDF and the CSV
// written with the same totals; the tab's picture for the README.
void TestSchedeArchivio::statisticheDalModulo() {
    // The PDF is checked by its text, so the external tool is required. The test fails at once
    // with the package name instead of skipping the check.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    QVERIFY2(!pdftotext.isEmpty(), "pdftotext non installato (pacchetto poppler-utils)");
    test::generaAnno(IndirizzoArchivio::sqlite(m_file), 2025);
    Statistiche statistiche(*m_archivio);
    // Collects the file names the tab proposes, in order of export: index 0 is the PDF and index 1
    // the CSV.
    QStringList scelti;
    // The date passed in stands for today, so the first period does not depend on the day the test
    // runs: from 1 June to 18 June 2025.
    SchedaStatistiche scheda(
        statistiche, m_messaggi, QDate(2025, 6, 18),
        [] { return QStringLiteral("Internet Point"); }, nullptr,
        [&](const QString&, const QString& nome, const QString&) {
            scelti << nome;
            return m_dir->filePath(nome);
        });
    scheda.resize(1100, 700);
    scheda.show(); // the month so far, at once
    QCOMPARE(scheda.report().periodo.da, QDate(2025, 6, 1));
    QCOMPARE(scheda.report().periodo.a, QDate(2025, 6, 18));

    trova<QDateEdit>(scheda, "da")->setDate(QDate(2025, 1, 1));
    trova<QDateEdit>(scheda, "a")->setDate(QDate(2025, 12, 31));
    premi(scheda, "btCalcola");
    // The expected figures come from the same Statistiche asked directly for the same period. What
    // is compared is what the tab shows and exports, not the arithmetic behind it.
    const ReportStatistiche atteso = statistiche.calcola({QDate(2025, 1, 1), QDate(2025, 12, 31)});
    QCOMPARE(scheda.report().totale.sessioni, atteso.totale.sessioni);
    const QString totali = trova<QLabel>(scheda, "totali")->text();
    QVERIFY2(totali.contains(QStringLiteral("Incasso totale: ") + euro(atteso.totale.totale())),
             qPrintable(totali));
    QCOMPARE(trova<QTabWidget>(scheda, "grafici")->count(), 5);
    QTableWidget* mesi = trova<QTableWidget>(scheda, "mesi");
    // Twelve months and a row for the total, which is the last one, row 12.
    QCOMPARE(mesi->rowCount(), 13);
    QCOMPARE(mesi->item(12, 5)->text(), euro(atteso.totale.totale()));
    QCOMPARE(trova<QTableWidget>(scheda, "postazioni")->rowCount(), 8);

    premi(scheda, "btEsportaPdf");
    premi(scheda, "btEsportaCsv");
    // The proposed names contain both ends of the period, year first, so they sort by date. The
    // extra parentheses keep the commas of the braces from being read as macro arguments.
    QCOMPARE(scelti, (QStringList{QStringLiteral("statistiche-2025-01-01-2025-12-31.pdf"),
                                  QStringLiteral("statistiche-2025-01-01-2025-12-31.csv")}));
    QProcess p;
    // The "-" makes pdftotext write to standard output, so no text file is needed.
    p.start(pdftotext, {m_dir->filePath(scelti[0]), QStringLiteral("-")});
    // Also false when the program could not start, so the exit code below is read only after a
    // real run.
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const QString testo = QString::fromUtf8(p.readAllStandardOutput());
    // The report formats money with euroRapporto, while the label on screen uses euro. Each check
    // has to use the function of its own output.
    QVERIFY(
        testo.contains(QStringLiteral("Incasso totale: ") + euroRapporto(atteso.totale.totale())));
    QFile csv(m_dir->filePath(scelti[1]));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(csv.readAll())
                .contains(QStringLiteral("Totale;%1;").arg(atteso.totale.sessioni)));
    // One message for each export and none from the calculations before them.
    QVERIFY(m_messaggi.voci.size() == 2);
    QCOMPARE(m_messaggi.voci[0].testo,
             QStringLiteral("Rapporto salvato in ") + m_dir->filePath(scelti[0]));

    // A period the wrong way round is refused in Italian and the figures shown stay.
    trova<QDateEdit>(scheda, "da")->setDate(QDate(2026, 1, 1));
    premi(scheda, "btCalcola");
    QCOMPARE(m_messaggi.voci.size(), size_t(3));
    QVERIFY(m_messaggi.voci[2].testo.startsWith(QStringLiteral("Il periodo scelto non è valido")));
    QCOMPARE(scheda.report().totale.sessioni, atteso.totale.sessioni);

    QTemporaryDir temp;
    const QString cartella = qEnvironmentVariable("ZT_IMMAGINI_DIR", temp.path());
    // Brings back a valid period, since the refused one would otherwise stay in the fields when
    // the picture is taken.
    trova<QDateEdit>(scheda, "da")->setDate(QDate(2025, 1, 1));
    premi(scheda, "btCalcola");
    trova<QTabWidget>(scheda, "grafici")->setCurrentIndex(1);
    QVERIFY(scheda.grab().save(cartella + QStringLiteral("/gestore-statistiche.png"), "PNG"));
}

// The trail of a customer saved and topped up, filtered by action and exported; the picture.
void TestSchedeArchivio::registroDalModulo() {
    // Must be set before the save, because the trail records the operator at the time of the
    // action.
    m_clienti->impostaOperatore(QStringLiteral("banco"));
    const qint32 id =
        m_clienti->salva(test::utente(0, QStringLiteral("mario"), QString()), QStringLiteral("x"));
    // Gives the creation and the top-up different times, so their order in the trail is certain.
    m_clock.avanzaSecondi(60);
    m_clienti->ricarica(id, 5);
    RegistroOperazioni registro(*m_archivio, m_clock, QStringLiteral("BANCO"));
    registro.scrivi(azione::accessoAmministratore);
    const QString file = m_dir->filePath(QStringLiteral("registro.csv"));
    SchedaRegistro scheda(registro, m_messaggi, m_clock.adesso().date(), nullptr,
                          [&] { return file; });
    scheda.resize(1000, 400);
    scheda.show();
    QTableWidget* elenco = trova<QTableWidget>(scheda, "elenco");
    // Three entries, newest first: the administrator's access in row 0, the top-up in row 1, the
    // creation in row 2. The first two have the same clock time, so the one written later must
    // still come first.
    QCOMPARE(elenco->rowCount(), 3);
    QCOMPARE(elenco->item(0, 4)->text(), azione::accessoAmministratore);
    QCOMPARE(elenco->item(2, 4)->text(), azione::clienteCreato);
    QCOMPARE(elenco->item(2, 3)->text(), QStringLiteral("banco"));
    // Changes only the choice in the box; the list is then reloaded with btAggiorna before it is
    // counted.
    trova<QComboBox>(scheda, "azione")->setCurrentText(azione::ricarica);
    premi(scheda, "btAggiorna");
    QCOMPARE(elenco->rowCount(), 1);
    QCOMPARE(elenco->item(0, 5)->text(), QStringLiteral("Cliente %1: € 5,00").arg(id));
    premi(scheda, "btEsporta");
    QFile csv(file);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QVERIFY(
        QString::fromUtf8(csv.readAll()).contains(QStringLiteral("Cliente %1: € 5,00").arg(id)));
    // Goes back to the first choice, so that the picture is not limited to the top-ups.
    trova<QComboBox>(scheda, "azione")->setCurrentIndex(0);
    premi(scheda, "btAggiorna");
    QTemporaryDir temp;
    const QString cartella = qEnvironmentVariable("ZT_IMMAGINI_DIR", temp.path());
    QVERIFY(scheda.grab().save(cartella + QStringLiteral("/gestore-registro.png"), "PNG"));
}

// "Cancella cliente": refused while he is in session, asked first, then he is gone.
void TestSchedeArchivio::clienteCancellatoDalModulo() {
    const qint32 id =
        m_clienti->salva(test::utente(0, QStringLiteral("luca"), QString(), QStringLiteral("Luca"),
                                      QStringLiteral("Verdi")),
                         QStringLiteral("x"));
    // Kept outside the block because the same session has to be closed further down.
    qint32 sessione = 0;
    {
        Operazione op(*m_archivio);
        sessione = m_archivio->aggiungiSessione(id, m_clock.adesso(), QStringLiteral("PC01"));
    }
    SchedaClienti scheda(*m_clienti, m_messaggi);
    scheda.show();
    trova<QTableWidget>(scheda, "elenco")->selectRow(0);
    // The question is answered yes, so the refusal that follows can only be due to the open
    // session.
    m_messaggi.risposte.push_back(mrYes);
    premi(scheda, "btCancella");
    QCOMPARE(m_messaggi.testi().last(),
             QStringLiteral("Il cliente %1 è in sessione: lo si può cancellare solo dopo la fine "
                            "della sessione.")
                 .arg(id));
    QCOMPARE(valore(QStringLiteral("SELECT COUNT(*) FROM Utenti")).toInt(), 1);
    {
        // Removes the one obstacle. From here on only the operator's answer decides.
        Operazione op(*m_archivio);
        m_archivio->chiudiSessione(sessione, id, m_clock.adesso().addSecs(60), QString());
    }
    m_messaggi.risposte.push_back(mrNo);
    // Pressed without selecting again: the tab keeps the customer after a refusal and after a no.
    premi(scheda, "btCancella");
    QCOMPARE(valore(QStringLiteral("SELECT COUNT(*) FROM Utenti")).toInt(), 1);
    m_messaggi.risposte.push_back(mrYes);
    premi(scheda, "btCancella");
    // The question is still the last message, so a successful deletion adds none of its own.
    QVERIFY(m_messaggi.testi().last().startsWith(
        QStringLiteral("Cancellare definitivamente il cliente Luca Verdi (codice %1)?").arg(id)));
    QCOMPARE(valore(QStringLiteral("SELECT COUNT(*) FROM Utenti")).toInt(), 0);
    // The session's customer code reads 0 once he is gone, so it no longer points to a customer
    // who does not exist.
    QCOMPARE(valore(QStringLiteral("SELECT IDUtente FROM Sessioni")).toInt(), 0);
    QCOMPARE(trova<QTableWidget>(scheda, "elenco")->rowCount(), 0);
}

// "Pagine visitate": the selected session's log as a table, a line without its two "*" kept whole.
void TestSchedeArchivio::pagineDellaSessione() {
    const qint32 id = m_clienti->salva(test::utente(0, QStringLiteral("luca"), QStringLiteral("x")),
                                       QStringLiteral("x"));
    {
        Operazione op(*m_archivio);
        const qint32 s = m_archivio->aggiungiSessione(id, m_clock.adesso(), QStringLiteral("PC01"));
        // Each line of the log is date*time*address, ended by "\r\n". The second address contains
        // a "*" itself and the third line has none, which are the two cases the table has to
        // handle.
        m_archivio->chiudiSessione(s, id, m_clock.adesso().addSecs(600),
                                   QStringLiteral("15/12/2026*10:00:01*http://127.0.0.1:8080/\r\n"
                                                  "15/12/2026*10:05:00*http://127.0.0.1:8080/"
                                                  "a*b.html\r\nriga strana\r\n"));
    }
    StoricoSessioni storico(*m_archivio, m_clock);
    SchedaSessioni scheda(storico, m_messaggi);
    scheda.show();
    // Pressed with no row selected: the tab must ask for one instead of showing an empty table.
    premi(scheda, "btPagine");
    QCOMPARE(m_messaggi.testi().last(), QStringLiteral("Selezionare la sessione."));
    trova<QTableWidget>(scheda, "elenco")->selectRow(0);
    premi(scheda, "btPagine");
    QTableWidget* pagine = trova<QTableWidget>(scheda, "pagine");
    // Three rows for three lines: the final "\r\n" does not produce an empty fourth.
    QCOMPARE(pagine->rowCount(), 3);
    QCOMPARE(pagine->item(0, 1)->text(), QStringLiteral("10:00:01"));
    // Only the first two "*" separate columns, so the rest of the line, "*" included, is the
    // address.
    QCOMPARE(pagine->item(1, 2)->text(), QStringLiteral("http://127.0.0.1:8080/a*b.html"));
    // A line that cannot be split goes whole into the last column, so nothing in the log is lost.
    QCOMPARE(pagine->item(2, 2)->text(), QStringLiteral("riga strana"));
}

// Works on its own folder, archive, clock and messages instead of the fixture's. init() still
// runs, but nothing it prepared is used here, so the ticket counts depend only on this function.
void TestSchedeArchivio::bigliettiDalModulo() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QString::fromLatin1(Archivio::nomeFile));
    creaArchivioNuovo(file);
    // The tickets are modelled on this customer. The raw connection lives only inside the lambda
    // and is gone before Archivio is built on the file.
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
    // The save lambda reads it when a button is pressed, so each export needs its path assigned
    // just before.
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
    // The field takes the customer's code, typed as digits, and not the login "modello".
    QTest::keyClicks(trova<QLineEdit>(scheda, "modello"), QString::number(modello));
    premi(scheda, "btCrea");
    QCOMPARE(messaggi.voci.size(), size_t(1));
    QVERIFY2(messaggi.voci.front().testo.startsWith(QStringLiteral("Creato il lotto")),
             qPrintable(messaggi.voci.front().testo));
    auto* elenco = trova<QTableWidget>(scheda, "elenco");
    QCOMPARE(elenco->rowCount(), 3);
    QCOMPARE(elenco->item(0, 2)->text(), statoBiglietto::daVendere);
    QCOMPARE(elenco->item(0, 5)->text(), QStringLiteral("2 giorni dal primo accesso"));
    // One and a half hours at 3.00 an hour make 4.50, the amount the export writes as "4,50".
    QCOMPARE(biglietti.elenco().front().Valore, 4.5); // 90 minutes at 3,00

    // PDF of the batch (the filter names it), then the printer: both mark it printed.
    scelto = dir.filePath(QStringLiteral("lotto.pdf"));
    premi(scheda, "btPdf");
    QVERIFY(QFile::exists(scelto));
    // Read before btStampa is pressed, so the mark is the work of the PDF alone.
    QVERIFY(biglietti.elenco().front().Stampato.isValid());
    premi(scheda, "btStampa");
    QCOMPARE(stampe, 1);
    QVERIFY(QFile(dir.filePath(QStringLiteral("stampante.pdf"))).size() > 0);

    // Cancel the selected ticket (confirmed), then list only the cancelled and export them.
    elenco->selectRow(1);
    // Remembered now because filtering moves the ticket from row 1 to row 0.
    const QString login = elenco->item(1, 1)->text();
    // Drops the message about the new batch. No answer is queued, so the cancellation goes ahead
    // on the fake's own reply.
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
    // Only one ticket is listed, so two line ends mean that the export follows the filter: the
    // other two tickets would bring the count to four.
    QCOMPARE(testo.count(QStringLiteral("\r\n")), 2);
    QVERIFY(testo.contains(login + QStringLiteral(";annullato;4,50;4,50")));
}

// Builds the QApplication the widgets need and runs the slots. The .moc include has to follow,
// since the class with Q_OBJECT is in this .cpp.
QTEST_MAIN(TestSchedeArchivio)
#include "test_schede_archivio.moc"
