#include "Archivi.h"
#include "archive/Archivio.h"
#include "archive/Schema.h"
#include "archive/TurnoArchivio.h"

#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace zt;
using namespace std::chrono_literals;
using Orologio = std::chrono::steady_clock;

// Workstations that meet a busy SQLite archive wait their turn instead of failing: in separate
// processes and threads, behind a write held longer than SQLite's busy timeout alone allowed.
class TestArchivioCoda : public QObject {
    Q_OBJECT
private slots:
    void init();
    void attesaOltreIlVecchioLimite_data();
    void attesaOltreIlVecchioLimite();
    void turniInOrdineDiArrivo();
    void turnoLasciatoDaUnProcessoFinito();
    void oltreLAttesaMassimaLErroreDiSempre_data();
    void oltreLAttesaMassimaLErroreDiSempre();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
};

namespace {

constexpr double saldoIniziale = 100;
constexpr double importo = 0.5;

// A workstation's logout: the settlement's mark, the session closed, the last debit, in one
// transaction of an operation opened and closed around it.
void uscita(const QString& file, qint32 idUtente) {
    Archivio a(file);
    a.apri();
    a.iniziaTransazione();
    a.segnaVoceGiornale(QStringLiteral("uscita-%1").arg(idUtente), QDateTime::currentDateTime());
    if (!a.addebita(idUtente, importo))
        throw ErroreArchivio("utente mancante");
    a.conferma();
    a.chiudi();
}

// Runs `corpo` in a child process: exit code 0 when it returned, 1 (with the error on stderr)
// when it threw.
template <typename F> pid_t inUnProcesso(F corpo) {
    const pid_t figlio = fork();
    if (figlio == 0) {
        int esito = 0;
        try {
            corpo();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "processo %d: %s\n", getpid(), e.what());
            esito = 1;
        }
        _exit(esito);
    }
    return figlio;
}

bool finitoBene(pid_t figlio) {
    int stato = 0;
    return figlio > 0 && waitpid(figlio, &stato, 0) == figlio && WIFEXITED(stato) &&
           WEXITSTATUS(stato) == 0;
}

double saldo(const QString& file, qint32 idUtente) {
    return test::ConnessioneGrezza(file)
        .valore(QStringLiteral("SELECT Saldo FROM Utenti WHERE IDUtente = %1").arg(idUtente))
        .toDouble();
}

} // namespace

void TestArchivioCoda::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_file = m_dir->filePath(QString::fromLatin1(Archivio::nomeFile));
    creaArchivioNuovo(m_file);
    for (qint32 id = 1; id <= 7; ++id)
        inserisciUtente(m_file, test::utente(id, QStringLiteral("u%1").arg(id), QStringLiteral("p"),
                                             {}, {}, saldoIniziale));
}

void TestArchivioCoda::attesaOltreIlVecchioLimite_data() {
    QTest::addColumn<bool>("altroProgramma");
    // The holder waited in the queue itself, as every workstation does.
    QTest::newRow("una postazione tiene il file") << false;
    // The holder knows nothing of the queue (the administrator's tool, another program): the
    // first in the queue waits in SQLite's busy handler, the others behind it.
    QTest::newRow("un altro programma tiene il file") << true;
}

void TestArchivioCoda::attesaOltreIlVecchioLimite() {
    QFETCH(bool, altroProgramma);
    int pronto[2];
    QVERIFY(pipe(pronto) == 0);
    const QString file = m_file;
    const pid_t tiene = inUnProcesso([&] {
        const auto tieni = [&] {
            char c = 'x';
            if (write(pronto[1], &c, 1) != 1)
                throw std::runtime_error("pipe");
            std::this_thread::sleep_for(Motore::attesaBlocco + 3s);
        };
        if (altroProgramma) {
            test::ConnessioneGrezza g(file);
            g.esegui(QStringLiteral("BEGIN IMMEDIATE"));
            g.esegui(QStringLiteral("UPDATE Utenti SET Saldo = Saldo - 0.5 WHERE IDUtente = 1"));
            tieni();
            g.esegui(QStringLiteral("COMMIT"));
            return;
        }
        Archivio a(file);
        a.apri();
        a.iniziaTransazione();
        a.addebita(1, importo);
        tieni();
        a.conferma();
        a.chiudi();
    });
    char c = 0;
    QCOMPARE(read(pronto[0], &c, 1), ssize_t(1));
    close(pronto[0]);
    close(pronto[1]);

    // Three workstations in processes of their own, then three threads of this one (forked
    // before any thread starts).
    std::vector<pid_t> processi;
    for (qint32 id = 2; id <= 4; ++id)
        processi.push_back(inUnProcesso([&file, id] { uscita(file, id); }));
    QMutex guardia;
    QStringList errori;
    std::vector<std::thread> fili;
    for (qint32 id = 5; id <= 7; ++id)
        fili.emplace_back([&, id] {
            try {
                uscita(file, id);
            } catch (const std::exception& e) {
                const QMutexLocker blocco(&guardia);
                errori << QString::fromUtf8(e.what());
            }
        });
    for (std::thread& f : fili)
        f.join();
    bool processiRiusciti = true;
    for (pid_t p : processi)
        processiRiusciti = finitoBene(p) && processiRiusciti;
    QVERIFY(finitoBene(tiene));
    QCOMPARE(errori, QStringList());
    QVERIFY(processiRiusciti);
    // Every charge once: the holder's and each workstation's.
    for (qint32 id = 1; id <= 7; ++id)
        QCOMPARE(saldo(m_file, id), saldoIniziale - importo);
}

void TestArchivioCoda::turniInOrdineDiArrivo() {
    const auto scadenza = Orologio::now() + 60s;
    TurnoArchivio primo(m_file);
    QVERIFY(primo.prendi(scadenza));
    // Tickets taken in this order; the waits then start in the opposite one.
    constexpr int quanti = 5;
    std::vector<std::unique_ptr<TurnoArchivio>> turni;
    for (int i = 0; i < quanti; ++i) {
        turni.push_back(std::make_unique<TurnoArchivio>(m_file));
        QVERIFY(turni.back()->mettitiInCoda(scadenza));
    }
    QMutex guardia;
    QList<int> ordine;
    QStringList errori;
    std::vector<std::thread> fili;
    for (int i = quanti - 1; i >= 0; --i)
        fili.emplace_back([&, i] {
            try {
                turni[static_cast<size_t>(i)]->aspetta(scadenza);
                {
                    const QMutexLocker blocco(&guardia);
                    ordine << i;
                }
                turni[static_cast<size_t>(i)]->lascia();
            } catch (const std::exception& e) {
                const QMutexLocker blocco(&guardia);
                errori << QString::fromUtf8(e.what());
            }
        });
    primo.lascia();
    for (std::thread& f : fili)
        f.join();
    QCOMPARE(errori, QStringList());
    QCOMPARE(ordine, QList<int>({0, 1, 2, 3, 4}));
}

void TestArchivioCoda::turnoLasciatoDaUnProcessoFinito() {
    // A workstation that dies holding its turn (power cut, crash) does not stop the queue.
    int pronto[2];
    QVERIFY(pipe(pronto) == 0);
    const QString file = m_file;
    const pid_t tiene = fork();
    if (tiene == 0) {
        TurnoArchivio t(file);
        char c = t.prendi(Orologio::now() + 60s) ? 'x' : '-';
        if (write(pronto[1], &c, 1) == 1)
            pause();
        _exit(1);
    }
    char c = 0;
    QCOMPARE(read(pronto[0], &c, 1), ssize_t(1));
    close(pronto[0]);
    close(pronto[1]);
    QCOMPARE(c, 'x');
    TurnoArchivio dopo(m_file);
    QVERIFY(dopo.mettitiInCoda(Orologio::now() + 60s));
    kill(tiene, SIGKILL);
    int stato = 0;
    QCOMPARE(waitpid(tiene, &stato, 0), tiene);
    dopo.aspetta(Orologio::now() + 60s);
    dopo.lascia();
    uscita(m_file, 2);
    QCOMPARE(saldo(m_file, 2), saldoIniziale - importo);
}

void TestArchivioCoda::oltreLAttesaMassimaLErroreDiSempre_data() {
    QTest::addColumn<bool>("altroProgramma");
    QTest::newRow("una postazione bloccata nel file") << false;
    QTest::newRow("un altro programma bloccato nel file") << true;
}

void TestArchivioCoda::oltreLAttesaMassimaLErroreDiSempre() {
    QFETCH(bool, altroProgramma);
    // A holder that never ends: past the bound the operation fails as a busy file always made
    // it fail, and leaves the queue usable.
    std::optional<TurnoArchivio> bloccato;
    std::optional<test::ConnessioneGrezza> grezza;
    if (altroProgramma) {
        grezza.emplace(m_file);
        grezza->esegui(QStringLiteral("BEGIN IMMEDIATE"));
    } else {
        // Queued as another workstation would be: not through prendi(), whose turn this
        // thread's own connections would share.
        bloccato.emplace(m_file);
        QVERIFY(bloccato->mettitiInCoda(Orologio::now() + 60s));
        bloccato->aspetta(Orologio::now() + 60s);
    }
    Archivio a(m_file);
    a.impostaAttesaMassima(1500ms);
    QString errore;
    try {
        a.apri();
        a.iniziaTransazione();
        a.addebita(2, importo);
        a.conferma();
    } catch (const ErroreArchivio& e) {
        errore = QString::fromUtf8(e.what());
    }
    a.chiudi();
    QVERIFY2(errore.contains(QLatin1String("database is locked")), qPrintable(errore));
    if (altroProgramma)
        grezza->esegui(QStringLiteral("ROLLBACK"));
    bloccato.reset();
    grezza.reset();
    uscita(m_file, 2);
    QCOMPARE(saldo(m_file, 2), saldoIniziale - importo);
}

QTEST_GUILESS_MAIN(TestArchivioCoda)
#include "test_archivio_coda.moc"
