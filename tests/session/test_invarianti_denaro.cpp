// Money invariants over many simulated sessions with random durations, fees, rates and
// customers, archive faults at login, periodic debit and logout, and stops while a settlement
// left in the journal is being applied. For every session the balance ends at start − (fee +
// duration × rate) within the rounding of the writes (a prepaid balance, when the setting says
// so, never below 0), the charge is taken once, and no session row stays open.
//
// ZT_SESSIONI_INVARIANTI sets the number of sessions (default 100), ZT_SEME the random seed.
#include "Banco.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTest>

using namespace zt;
using namespace zt::test;

namespace {

enum class Guasto { Nessuno, AlLogin, DuranteAddebiti, AlLogout, AlLogoutConArresto };

const char* const passiGiornale[] = {"transazione", "registrazione", "sessione",
                                     "addebito",    "conferma",      "riscrittura"};

qint64 righeAperte(Banco& b) {
    b.archivio->apri();
    QSqlQuery q(QStringLiteral("SELECT COUNT(*) FROM Sessioni WHERE SessioneAperta"),
                QSqlDatabase::database(b.archivio->nomeConnessione(), false));
    const qint64 n = q.next() ? q.value(0).toLongLong() : -1;
    q.finish();
    b.archivio->chiudi();
    return n;
}

} // namespace

class TestInvariantiDenaro : public QObject {
    Q_OBJECT
private slots:
    void sessioniCasuali();
};

void TestInvariantiDenaro::sessioniCasuali() {
    const int sessioni = qEnvironmentVariableIntValue("ZT_SESSIONI_INVARIANTI") > 0
                             ? qEnvironmentVariableIntValue("ZT_SESSIONI_INVARIANTI")
                             : 100;
    const quint32 seme = qEnvironmentVariableIsSet("ZT_SEME")
                             ? qgetenv("ZT_SEME").toUInt()
                             : QRandomGenerator::global()->generate();
    qInfo("seme %u, %d sessioni", seme, sessioni);
    QRandomGenerator caso(seme);
    const auto importo = [&](int centesimiMassimi) {
        return double(caso.bounded(centesimiMassimi + 1)) / 100.0;
    };

    Banco b;
    int aperte = 0, rifiutate = 0, esaurite = 0, inGiornale = 0, arresti = 0;
    for (int i = 0; i < sessioni; ++i) {
        const QString login = QStringLiteral("cliente%1").arg(i);
        b.config->CostoOrario = 0.5 + importo(950);
        b.config->AddebitoAllaConnessione = importo(100);
        b.config->DisconnessioneCreditoEsaurito = caso.bounded(2) == 0;
        const bool prepagato = caso.bounded(2) == 0;
        const double saldoIniziale = importo(500);
        const qint64 durata = caso.bounded(25 * 60'000);
        const auto guasto = static_cast<Guasto>(caso.bounded(5));
        const qint32 id = b.aggiungiUtente(login, QStringLiteral("pw"), saldoIniziale, prepagato);
        const qint64 righePrima = b.righeSessioni();
        const QString contesto = QStringLiteral("seme %1, sessione %2").arg(seme).arg(i);

        if (guasto == Guasto::AlLogin)
            b.archivioRaggiungibile(false);
        b.accedi(login, QStringLiteral("pw"));
        if (guasto == Guasto::AlLogin)
            b.archivioRaggiungibile(true);
        if (!b.stato.UtenteConnesso) {
            // Refused (archive down, or prepaid credit too low): nothing written.
            ++rifiutate;
            QVERIFY2(guasto == Guasto::AlLogin ||
                         (prepagato && b.config->AddebitoAllaConnessione + 0.01 >= saldoIniziale),
                     qPrintable(contesto));
            QCOMPARE(b.saldo(id), saldoIniziale);
            QCOMPARE(b.righeSessioni(), righePrima);
            continue;
        }
        ++aperte;
        const qint32 idSessione = b.clientConfig->IDSessioneCorrente;
        const qsizetype addebitiPrima = b.addebitiPeriodici;
        if (guasto == Guasto::DuranteAddebiti) {
            // The archive is away for a stretch in the middle of the session.
            const qint64 primo = caso.bounded(durata + 1);
            const qint64 secondo = caso.bounded(durata - primo + 1);
            b.avanza(primo);
            b.archivioRaggiungibile(false);
            b.avanza(secondo);
            b.archivioRaggiungibile(true);
            b.avanza(durata - primo - secondo);
        } else {
            b.avanza(durata);
        }
        const bool esaurita = !b.stato.UtenteConnesso;
        const bool guastoAlLogout =
            guasto == Guasto::AlLogout || guasto == Guasto::AlLogoutConArresto;
        if (esaurita) {
            ++esaurite;
            QVERIFY2(prepagato && b.config->DisconnessioneCreditoEsaurito, qPrintable(contesto));
        } else {
            if (guastoAlLogout)
                b.archivioRaggiungibile(false);
            b.sessione->btLogoutClick();
            if (guastoAlLogout) {
                b.archivioRaggiungibile(true);
                ++inGiornale;
                QCOMPARE(b.sessione->giornale().voci().size(), 1);
                if (guasto == Guasto::AlLogoutConArresto) {
                    ++arresti;
                    QVERIFY(b.applicaGiornaleFermandosiDopo(passiGiornale[caso.bounded(6)]));
                }
            }
        }
        // The next start settles what a logout during an outage left in the journal.
        b.sessione->applicaGiornale();
        QVERIFY2(!b.stato.UtenteConnesso, qPrintable(contesto));
        QVERIFY2(
            b.sessione->giornale().vuoto(),
            qPrintable(contesto +
                       QStringLiteral(", guasto %1, esaurita %2").arg(int(guasto)).arg(esaurita)));
        // Applying again (another start) charges nothing more.
        b.sessione->applicaGiornale();

        const double saldo = b.saldo(id);
        const auto riga = b.sessione_(idSessione);
        QVERIFY2(riga && !riga->SessioneAperta, qPrintable(contesto));
        QCOMPARE(righeAperte(b), 0);
        // Each write rounds to 4 decimals: at most half a ten-thousandth per write.
        const double tolleranza = 0.00005 * double(b.addebitiPeriodici - addebitiPrima + 2) + 1e-9;
        if (esaurita) {
            // Credit ran out: nothing left but the rounding of the writes, never below 0.
            QVERIFY2(saldo >= 0 && saldo <= tolleranza,
                     qPrintable(contesto + QStringLiteral(": saldo %1").arg(saldo, 0, 'f', 6)));
            continue;
        }
        const double totale = b.config->AddebitoAllaConnessione +
                              double(durata) / 3'600'000.0 * b.config->CostoOrario;
        double atteso = saldoIniziale - totale;
        if (prepagato && b.config->DisconnessioneCreditoEsaurito && atteso < 0)
            atteso = 0;
        QVERIFY2(qAbs(saldo - atteso) <= tolleranza,
                 qPrintable(contesto + QStringLiteral(": saldo %1, atteso %2")
                                           .arg(saldo, 0, 'f', 6)
                                           .arg(atteso, 0, 'f', 6)));
    }
    qInfo("%d aperte, %d rifiutate, %d a credito esaurito, %d dal giornale (%d con arresto)",
          aperte, rifiutate, esaurite, inGiornale, arresti);
}

QTEST_GUILESS_MAIN(TestInvariantiDenaro)
#include "test_invarianti_denaro.moc"
