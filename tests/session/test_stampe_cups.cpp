#include "Banco.h"

#include "platform/stampa/CodaStampaPigra.h"
#include "session/StampeSessione.h"
#include "support/CupsPrivato.h"
#include "support/PdfProva.h"

#include <QTest>
#include <memory>

using namespace zt;
using namespace zt::test;

namespace {

const QString kClienti = QStringLiteral("zentorival-clienti");
const QString kAttesa = kCodaAttesa;
const QString kNegozio = kCodaNegozio;

// The print modules of this build, as the installation file names them for the client.
QString moduli() {
    return qEnvironmentVariable("ZT_BIN_DIR") + QStringLiteral("/../lib/zentorival");
}

} // namespace

// The held queue through libcups (from the client's print modules) against a real CUPS server of
// the test's own: the jobs listed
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
    void moduliAssenti();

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

// Without its modules the queue fails as a print server that cannot be reached (tried again at
// the next look), never as a crash or an empty queue.
void TestStampeCups::moduliAssenti() {
    CodaStampaPigra coda(QStringLiteral("/nessuna-cartella"), kAttesa, m_cups->server());
    QVERIFY(!coda.caricata());
    try {
        coda.inAttesa();
        QFAIL("nessun errore senza moduli");
    } catch (const ErroreStampa& e) {
        QVERIFY2(QString::fromUtf8(e.what()).startsWith(
                     QStringLiteral("Modulo di stampa non caricato: ")),
                 e.what());
    }
    QVERIFY(!coda.caricata());
}

void TestStampeCups::codaElencaContaRilasciaAnnulla() {
    // Straight to the shop's queue, unpaid: refused.
    QVERIFY_THROWS_EXCEPTION(
        std::runtime_error,
        m_cups->comando(QStringLiteral("lp"), {QStringLiteral("-d"), kNegozio, QStringLiteral("-U"),
                                               kClienti, QStringLiteral("/etc/hostname")}));
    const int nostro = m_cups->stampa(kClienti, pdfDiProva(3), 2);
    const int altro = m_cups->stampa(QStringLiteral("operatore"), pdfDiProva(1), 1);
    const int illeggibile = m_cups->stampa(kClienti, "non è un documento\n", 1);
    CodaStampaPigra coda(moduli(), kAttesa, m_cups->server());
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
    CodaStampaPigra coda(moduli(), kAttesa, m_cups->server());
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
    CodaStampaPigra coda(moduli(), kAttesa, m_cups->server());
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
    CodaStampaPigra coda(moduli(), kAttesa, m_cups->server());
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
