#include "Banco.h"

#include "platform/stampa/CodaCups.h"
#include "session/StampeSessione.h"
#include "support/PdfProva.h"
#include "support/ProcessoLegato.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace zt;
using namespace zt::test;

namespace {

const QString kClienti = QStringLiteral("zentorival-clienti");
const QString kAttesa = QStringLiteral("Attesa");
const QString kNegozio = QStringLiteral("Negozio");

// A CUPS server of the test's own: its configuration and spool in a temporary folder, on a
// loopback port, in the foreground, stopped with the test. Two raw queues: `Attesa`, where every
// job is held (as the package installs it), and `Negozio`, whose file device collects what is
// printed.
class CupsPrivato {
public:
    CupsPrivato() {
        if (!m_dir.isValid())
            throw std::runtime_error("cartella temporanea non creata");
        // The printing processes run as CUPS' own account: they pass through the folder to the
        // file device's output.
        QFile::setPermissions(m_dir.path(), QFileDevice::Permissions(0x7755));
        for (const char* c : {"etc/ppd", "spool/tmp", "cache", "state/certs", "log", "uscita"})
            QDir().mkpath(percorso(QLatin1String(c)));
        QFile::setPermissions(percorso(QStringLiteral("uscita")), QFileDevice::Permissions(0x7777));
        QTcpServer libera;
        if (!libera.listen(QHostAddress::LocalHost, 0))
            throw std::runtime_error("nessuna porta libera su 127.0.0.1");
        m_porta = libera.serverPort();
        libera.close();
        scrivi(QStringLiteral("etc/cups-files.conf"),
               QStringLiteral("ServerRoot %1/etc\nRequestRoot %1/spool\nTempDir %1/spool/tmp\n"
                              "CacheDir %1/cache\nStateDir %1/state\nErrorLog %1/log/error_log\n"
                              "AccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
                              "FileDevice Yes\nSystemGroup root\n")
                   .arg(m_dir.path()));
        scrivi(QStringLiteral("etc/cupsd.conf"),
               QStringLiteral("Listen 127.0.0.1:%1\nLogLevel info\nBrowsing No\nWebInterface No\n"
                              "DefaultAuthType None\n<Location />\n  Order allow,deny\n"
                              "  Allow localhost\n</Location>\n<Policy default>\n"
                              "  JobPrivateAccess all\n  JobPrivateValues none\n"
                              "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
                              "  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                   .arg(m_porta));
        legaAlTest(m_cupsd, SIGTERM);
        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        m_cupsd.start(QStringLiteral("/usr/sbin/cupsd"),
                      {QStringLiteral("-f"), QStringLiteral("-c"), percorso("etc/cupsd.conf"),
                       QStringLiteral("-s"), percorso("etc/cups-files.conf")});
        if (!m_cupsd.waitForStarted())
            throw std::runtime_error("cupsd non avviato (pacchetto cups-daemon)");
    }
    ~CupsPrivato() {
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(30000))
            m_cupsd.kill();
        m_cupsd.waitForFinished();
    }
    // True once the server answers on its port.
    bool pronto() {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, m_porta);
        return s.waitForConnected(1000);
    }
    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(m_porta); }
    QString percorso(const QString& relativo) const { return m_dir.filePath(relativo); }
    QString uscita() const { return percorso(QStringLiteral("uscita/negozio.prn")); }

    // A CUPS command against this server; its output, or an exception with it.
    QString comando(const QString& programma, QStringList argomenti) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        argomenti.prepend(server());
        argomenti.prepend(QStringLiteral("-h"));
        p.start(programma, argomenti);
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0)
            throw std::runtime_error((programma + QLatin1Char(' ') + argomenti.join(' ') + ": " +
                                      QString::fromLocal8Bit(p.readAll()))
                                         .toStdString());
        return QString::fromLocal8Bit(p.readAll());
    }
    void preparaCode() {
        comando(QStringLiteral("lpadmin"),
                {QStringLiteral("-p"), kAttesa, QStringLiteral("-E"), QStringLiteral("-v"),
                 QStringLiteral("file:///dev/null"), QStringLiteral("-o"),
                 QStringLiteral("job-hold-until-default=indefinite")});
        comando(QStringLiteral("lpadmin"),
                {QStringLiteral("-p"), kNegozio, QStringLiteral("-E"), QStringLiteral("-v"),
                 QStringLiteral("file://") + uscita()});
    }
    // A document printed as `utente` on the held queue, as a program of the customers prints
    // it; the job's id.
    int stampa(const QString& utente, const QByteArray& documento, int copie) {
        const QString file = percorso(QStringLiteral("documento-%1").arg(++m_documenti));
        scrivi(file, documento);
        const QString risposta = comando(
            QStringLiteral("lp"), {QStringLiteral("-d"), kAttesa, QStringLiteral("-U"), utente,
                                   QStringLiteral("-n"), QString::number(copie),
                                   QStringLiteral("-t"), QStringLiteral("carta d'imbarco"), file});
        // "request id is Attesa-7 (1 file(s))"
        const QString id = risposta.section(QLatin1Char('-'), 1).section(QLatin1Char(' '), 0, 0);
        return id.toInt();
    }
    // The jobs the shop's printer has finished.
    int completateAlNegozio() {
        const QString elenco =
            comando(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("completed"),
                                               QStringLiteral("-o"), kNegozio});
        return int(elenco.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
    }

    // What the server's page log says was printed: "queue account" per job.
    QStringList registroPagine() {
        QFile f(percorso(QStringLiteral("log/page_log")));
        QStringList righe;
        if (!f.open(QIODevice::ReadOnly))
            return righe;
        for (const QByteArray& r : f.readAll().split('\n'))
            if (!r.isEmpty())
                righe << QString::fromUtf8(r).section(QLatin1Char(' '), 0, 1);
        return righe;
    }

private:
    void scrivi(const QString& relativo, const QString& testo) { scrivi(relativo, testo.toUtf8()); }
    void scrivi(const QString& file, const QByteArray& dati) {
        QFile f(QDir::isAbsolutePath(file) ? file : percorso(file));
        if (!f.open(QIODevice::WriteOnly) || f.write(dati) != dati.size())
            throw std::runtime_error("file di prova non scritto");
    }

    QTemporaryDir m_dir;
    QProcess m_cupsd;
    quint16 m_porta = 0;
    int m_documenti = 0;
};

} // namespace

// The held queue through libcups against a real CUPS server of the test's own: the jobs listed
// with their pages counted from the document, a paid job moved to the shop's printer and
// printed once, cancellations; and the workstation's print logic over it end to end.
class TestStampeCups : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void codaElencaContaRilasciaAnnulla();
    void rilascioDopoLoSpostamento();
    void sessioneAddebitaUnaVoltaEStampaUnaVolta();
    void noEAnnullamentoAlLogout();

private:
    std::unique_ptr<CupsPrivato> m_cups;
};

void TestStampeCups::init() {
    try {
        m_cups = std::make_unique<CupsPrivato>();
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_cups->pronto(), 60000);
    try {
        m_cups->preparaCode();
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
}

void TestStampeCups::cleanup() {
    m_cups.reset();
}

void TestStampeCups::codaElencaContaRilasciaAnnulla() {
    const int nostro = m_cups->stampa(kClienti, pdfDiProva(3), 2);
    const int altro = m_cups->stampa(QStringLiteral("operatore"), pdfDiProva(1), 1);
    const int illeggibile = m_cups->stampa(kClienti, "non è un documento\n", 1);
    CodaCups coda(kAttesa, m_cups->server());
    QList<LavoroStampa> lavori = coda.inAttesa();
    QCOMPARE(lavori.size(), 3);
    QCOMPARE(lavori[0].id, nostro);
    QCOMPARE(lavori[0].utente, kClienti);
    QCOMPARE(lavori[0].coda, kAttesa);
    QCOMPARE(lavori[0].pagine, std::optional<int>(3)); // the document's pages, not × copies
    QCOMPARE(lavori[0].copie, 2);
    QCOMPARE(lavori[0].titolo, QStringLiteral("carta d'imbarco"));
    QVERIFY(lavori[0].creato > 0);
    QCOMPARE(lavori[1].id, altro);
    QCOMPARE(lavori[1].utente, QStringLiteral("operatore"));
    QCOMPARE(lavori[1].pagine, std::optional<int>(1));
    QCOMPARE(lavori[2].id, illeggibile);
    QCOMPARE(lavori[2].pagine, std::nullopt);

    QCOMPARE(coda.rilascia(lavori[0], kNegozio), ICodaStampa::Rilascio::Rilasciato);
    QTRY_COMPARE_WITH_TIMEOUT(m_cups->completateAlNegozio(), 1, 60000);
    QCOMPARE(m_cups->registroPagine(), QStringList{kNegozio + QLatin1Char(' ') + kClienti});
    // Already on its way: never sent twice.
    QCOMPARE(coda.rilascia(lavori[0], kNegozio), ICodaStampa::Rilascio::GiaRilasciato);
    // A job of the same number but another creation time is not this one.
    LavoroStampa falso = lavori[1];
    falso.creato += 1;
    QCOMPARE(coda.rilascia(falso, kNegozio), ICodaStampa::Rilascio::Perso);

    coda.annulla(lavori[2]);
    coda.annulla(lavori[2]); // already cancelled: no error
    QCOMPARE(coda.rilascia(lavori[2], kNegozio), ICodaStampa::Rilascio::Perso);
    lavori = coda.inAttesa();
    QCOMPARE(lavori.size(), 1);
    QCOMPARE(lavori[0].id, altro);
    QCOMPARE(m_cups->completateAlNegozio(), 1);
}

// A client stopped between moving a paid job to the shop's printer and letting it go: the job
// waits held there, and the next release only lets it go, once.
void TestStampeCups::rilascioDopoLoSpostamento() {
    const int id = m_cups->stampa(kClienti, pdfDiProva(2), 1);
    CodaCups coda(kAttesa, m_cups->server());
    const QList<LavoroStampa> lavori = coda.inAttesa();
    QCOMPARE(lavori.size(), 1);
    try {
        m_cups->comando(QStringLiteral("lpmove"),
                        {QStringLiteral("%1-%2").arg(kAttesa).arg(id), kNegozio});
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    QVERIFY(coda.inAttesa().isEmpty()); // no longer on the held queue, still held
    QCOMPARE(m_cups->completateAlNegozio(), 0);
    QCOMPARE(coda.rilascia(lavori[0], kNegozio), ICodaStampa::Rilascio::Rilasciato);
    QTRY_COMPARE_WITH_TIMEOUT(m_cups->completateAlNegozio(), 1, 60000);
    QCOMPARE(coda.rilascia(lavori[0], kNegozio), ICodaStampa::Rilascio::GiaRilasciato);
    QCOMPARE(m_cups->registroPagine(), QStringList{kNegozio + QLatin1Char(' ') + kClienti});
}

// The customer prints a 3-page PDF in 2 copies: asked about 6 pages, charged 6 × the price once,
// and the shop's printer gets one job, however often the queue is looked at and even when the
// client is restarted after the release.
void TestStampeCups::sessioneAddebitaUnaVoltaEStampaUnaVolta() {
    Banco b;
    b.config->PrezzoPagina = 0.15;
    b.config->StampanteNegozio = kNegozio;
    const qint32 cliente =
        b.aggiungiUtente(QStringLiteral("mario"), QStringLiteral("pw"), 5.0, true);
    b.accedi(QStringLiteral("mario"), QStringLiteral("pw"));
    QVERIFY(b.stato.UtenteConnesso);
    b.messaggi.svuota();
    CodaCups coda(kAttesa, m_cups->server());
    const auto logica = [&] {
        return std::make_unique<StampeSessione>(StampeSessione::Contesto{
            coda, *b.archivio, b.statoSessione, *b.config, b.messaggi, b.clock, b.regionali,
            kClienti, QStringLiteral("POSTAZIONE1")});
    };
    m_cups->stampa(kClienti, pdfDiProva(3), 2);
    logica()->controlla();
    logica()->controlla(); // a restarted client
    QCOMPARE(b.messaggi.testi(), QStringList{"Stampa di 6 pagine: € 0,90. Confermare?"});
    QCOMPARE(b.saldo(cliente), 4.1);
    QTRY_COMPARE_WITH_TIMEOUT(m_cups->completateAlNegozio(), 1, 60000);
    QCOMPARE(m_cups->registroPagine(), QStringList{kNegozio + QLatin1Char(' ') + kClienti});
    logica()->controlla();
    QCOMPARE(m_cups->completateAlNegozio(), 1);
    QCOMPARE(b.saldo(cliente), 4.1);
    QVERIFY(coda.inAttesa().isEmpty());
}

// No cancels the job without a charge; at logout what still waits is cancelled; another
// account's job stays held.
void TestStampeCups::noEAnnullamentoAlLogout() {
    Banco b;
    b.config->StampanteNegozio = kNegozio;
    const qint32 cliente =
        b.aggiungiUtente(QStringLiteral("mario"), QStringLiteral("pw"), 5.0, true);
    b.accedi(QStringLiteral("mario"), QStringLiteral("pw"));
    QVERIFY(b.stato.UtenteConnesso);
    CodaCups coda(kAttesa, m_cups->server());
    StampeSessione logica(StampeSessione::Contesto{coda, *b.archivio, b.statoSessione, *b.config,
                                                   b.messaggi, b.clock, b.regionali, kClienti,
                                                   QStringLiteral("POSTAZIONE1")});
    m_cups->stampa(kClienti, pdfDiProva(2), 1);
    b.messaggi.risposte.push_back(mrNo);
    logica.controlla();
    QVERIFY(coda.inAttesa().isEmpty());
    QCOMPARE(b.saldo(cliente), 5.0);

    m_cups->stampa(kClienti, pdfDiProva(2), 1);
    const int altro = m_cups->stampa(QStringLiteral("operatore"), pdfDiProva(2), 1);
    b.sessione->btLogoutClick();
    logica.logout();
    const QList<LavoroStampa> rimasti = coda.inAttesa();
    QCOMPARE(rimasti.size(), 1);
    QCOMPARE(rimasti[0].id, altro);
    QCOMPARE(b.saldo(cliente), 5.0);
    QCOMPARE(m_cups->completateAlNegozio(), 0);
}

QTEST_GUILESS_MAIN(TestStampeCups)
#include "test_stampe_cups.moc"
