// The operator station as its program wires it (StazioneGestore, which avviaGestore starts) on a
// demo SQLite archive made by zentorival-archivio, with a workstation's own link connected over
// loopback and its customer in session. A top-up from either tab is recorded once among the
// top-ups with the station's name, raises the balance once and reaches the workstation once.
#include "Archivi.h"
#include "archive/Archivio.h"
#include "config/TConfig.h"
#include "finti/FakeMessaggi.h"
#include "finti/FakeRegionalSettings.h"
#include "finti/FakeSystemInfo.h"
#include "gestore/postazioni/ModelloPostazioni.h"
#include "gestore/postazioni/NomiComputer.h"
#include "platform/clock/IClock.h"
#include "platform/codepage/CodePage.h"
#include "platform/network/RisveglioUdp.h"
#include "session/CollegamentoGestore.h"
#include "session/ComandiFinti.h"
#include "support/Supporto.h"
#include "tools/gestore/SchedaPostazioni.h"
#include "tools/gestore/StazioneGestore.h"
#include "tools/gestore/schede/SchedaClienti.h"

#include <QHostInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace zt;
using zt::test::ComandiFinti;

namespace {

constexpr int attesa = 30000; // generous: the machine may be loaded
const QString kStazione = QStringLiteral("BANCO");

// The customers' tab: finds Mario (IDUtente 1) and tops him up with the amount.
void ricaricaDaClienti(FinestraGestore& finestra, const QString& importo) {
    auto* clienti = finestra.findChild<gestore::SchedaClienti*>();
    QVERIFY(clienti);
    finestra.schede()->setCurrentWidget(clienti);
    clienti->findChild<QLineEdit*>(QStringLiteral("cerca"))->setText(QStringLiteral("mario"));
    clienti->findChild<QPushButton*>(QStringLiteral("btCerca"))->click();
    auto* elenco = clienti->findChild<QTableWidget*>(QStringLiteral("elenco"));
    int riga = -1;
    for (int r = 0; r < elenco->rowCount(); ++r) {
        if (elenco->item(r, 0)->text() == QLatin1String("1"))
            riga = r;
    }
    QVERIFY2(riga >= 0, "Mario non trovato nella scheda Clienti");
    elenco->selectRow(riga);
    clienti->findChild<QLineEdit*>(QStringLiteral("importo"))->setText(importo);
    clienti->findChild<QPushButton*>(QStringLiteral("btRicarica"))->click();
}

} // namespace

class TestAvvioGestore : public QObject {
    Q_OBJECT
private slots:
    void ricaricaDaOgniScheda_data();
    void ricaricaDaOgniScheda();
};

void TestAvvioGestore::ricaricaDaOgniScheda_data() {
    QTest::addColumn<QString>("scheda");
    QTest::newRow("Aggiungi credito in Postazioni") << QStringLiteral("Postazioni");
    QTest::newRow("Ricarica in Clienti") << QStringLiteral("Clienti");
}

void TestAvvioGestore::ricaricaDaOgniScheda() {
    QFETCH(QString, scheda);
    QTemporaryDir cartella;
    QVERIFY(cartella.isValid());
    const QString archivi = cartella.filePath(QStringLiteral("archivi"));
    QProcess demo;
    demo.start(qEnvironmentVariable("ZT_BIN_DIR") + QStringLiteral("/zentorival-archivio"),
               {QStringLiteral("demo"), archivi});
    QVERIFY2(demo.waitForFinished(60000) && demo.exitCode() == 0,
             "zentorival-archivio demo non riuscito");
    const QString file = archivi + QLatin1Char('/') + QString::fromLatin1(Archivio::nomeFile);

    SystemClock clock;
    FakeMessaggi messaggi; // answers every confirmation with yes
    FakeRegionalSettings regionali;
    FakeSystemInfo sistema;
    CodePage codePage;
    NomiComputerDns nomi;
    TConfig config = test::configDiProva(archivi, codePage, regionali, sistema);
    RisveglioUdp risveglio(QHostAddress(QStringLiteral("127.0.0.1")), 9);
    StazioneGestore stazione({clock, messaggi, regionali, nomi, risveglio, codePage, kStazione},
                             config, IndirizzoArchivio::sqlite(file));
    QVERIFY(stazione.ascolta(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    stazione.impostaOperatore(QStringLiteral("cassiere"));
    FinestraGestore& finestra = stazione.finestra();
    finestra.show();
    auto* postazioni = finestra.findChild<SchedaPostazioni*>();
    QVERIFY(postazioni);
    const auto cella = [&](int colonna) {
        return postazioni->tabella()->model()->index(0, colonna).data().toString();
    };

    // The workstation's own link, connected and known by its computer name, as the client on
    // this machine writes it into its sessions...
    const QString nomeComputer =
        QHostInfo::localHostName().section(QLatin1Char('.'), 0, 0).left(15).toUpper();
    FakeMessaggi messaggiPostazione;
    ComandiFinti comandi;
    CollegamentoGestore link(QStringLiteral("127.0.0.1"), messaggiPostazione, regionali, codePage,
                             stazione.porta());
    link.impostaDestinatario(&comandi);
    link.AllocaSocket();
    link.apri();
    QTRY_COMPARE_WITH_TIMEOUT(cella(ModelloPostazioni::Computer), nomeComputer, attesa);
    // ...then Mario logs in there: his session row first, then the notice.
    {
        Archivio postazione(file);
        postazione.apri();
        postazione.aggiungiSessione(1, clock.adesso(), nomeComputer);
        postazione.chiudi();
    }
    link.NotificaConnessione(true);
    QTRY_COMPARE_WITH_TIMEOUT(cella(ModelloPostazioni::Stato), QStringLiteral("Occupata"), attesa);

    test::ConnessioneGrezza db(file);
    const auto saldo = [&] {
        return db.valore(QStringLiteral("select Saldo from Utenti where IDUtente = 1")).toDouble();
    };
    const auto ricariche = [&] {
        return db.valore(QStringLiteral("select count(*) from Ricariche where IDUtente = 1"))
            .toInt();
    };
    const double saldoPrima = saldo();
    const int ricarichePrima = ricariche();
    messaggi.svuota();

    if (scheda == QLatin1String("Postazioni")) {
        postazioni->tabella()->selectRow(0);
        postazioni->importo()->setText(QStringLiteral("2,50"));
        postazioni->findChild<QPushButton*>(QStringLiteral("btAggiungiCredito"))->click();
    } else {
        ricaricaDaClienti(finestra, QStringLiteral("2,50"));
        if (QTest::currentTestFailed())
            return;
    }
    // The confirmation only: no error came after it.
    QCOMPARE(messaggi.voci.size(), size_t(1));
    QCOMPARE(messaggi.voci.at(0).tipo, int(mtConfirmation));
    QCOMPARE(ricariche(), ricarichePrima + 1);
    QCOMPARE(db.valore(QStringLiteral("select Postazione from Ricariche where IDUtente = 1 "
                                      "order by IDRicarica desc"))
                 .toString(),
             kStazione);
    QCOMPARE(saldo(), saldoPrima + 2.5);
    // One row of the operations' trail, with the desk's name and operator, from either tab.
    QCOMPARE(db.valore(QStringLiteral("select count(*) || '/' || max(Postazione) || '/' || "
                                      "max(Operatore) || '/' || max(Dettaglio) from Registro "
                                      "where Azione = 'Ricarica'"))
                 .toString(),
             QStringLiteral("1/%1/cassiere/Cliente 1: € 2,50").arg(kStazione));
    // The administrator's login after two wrong passwords: three rows.
    stazione.registraAccesso(2);
    QCOMPARE(db.valore(QStringLiteral("select count(*) from Registro where Azione = "
                                      "'Password amministratore rifiutata'"))
                 .toInt(),
             2);
    QCOMPARE(db.valore(QStringLiteral("select count(*) from Registro where Azione = "
                                      "'Accesso amministratore'"))
                 .toInt(),
             1);

    // The workstation got the credit once: a close sent after it arrives after anything before.
    finestra.schede()->setCurrentWidget(postazioni);
    postazioni->tabella()->selectRow(0);
    postazioni->findChild<QPushButton*>(QStringLiteral("btChiudiSessione"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(comandi.chiusure, 1, attesa);
    QCOMPARE(comandi.crediti, QList<double>{2.5});
}

QTEST_MAIN(TestAvvioGestore)
#include "test_avvio_gestore.moc"
