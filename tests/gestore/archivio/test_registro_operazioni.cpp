/*
 * Exercises the operations' trail through the code that writes it: the customer and session
 * classes, a RegistroOperazioni used directly, and two free functions that record events from the
 * workstations. Each case starts from an archive prepared by preparaCaso, acts through m_archivio
 * under a fake clock, then reads the outcome back with cerca or through a separate raw connection.
 * The raw connection matters because it shows what is stored without going through the classes
 * under test. Times are exact because m_clock moves only when a test advances it.
 */
#include "Archivi.h"
#include "DueMotori.h"
#include "archive/Aggiornamento.h"
#include "archive/Archivio.h"
#include "archive/Registro.h"
#include "finti/FakeClock.h"
#include "gestore/archivio/Clienti.h"
#include "gestore/archivio/Operazione.h"
#include "gestore/archivio/RegistroOperazioni.h"
#include "gestore/archivio/StoricoSessioni.h"

#include <QTest>

using namespace zt;
using namespace zt::gestore;
using zt::test::ConnessioneGrezza;

// The operations' trail on both engines: every desk action writes exactly one row with its
// station and time, a refused action none, and no connection can change or remove a row.
class TestRegistro : public test::DueMotori {
    Q_OBJECT
public:
    TestRegistro() : DueMotori(QStringLiteral("zentorival")) {}

private slots:
    void ogniAzioneUnaRiga();
    void righeImmutabili_data();
    void righeImmutabili();
    void filtri();
    void aggiornamentoLoAggiunge();
    void passwordAllaPostazione_data();
    void passwordAllaPostazione();
    void riavvioDelClient();
    void cleanup();

private:
    void preparaCaso() override;
    // Counts through a new raw connection on each call, so the number comes from the table itself
    // and not from anything m_archivio may hold.
    qint64 righe() {
        return ConnessioneGrezza(m_indirizzo)
            .valore(QStringLiteral("SELECT COUNT(*) FROM Registro"))
            .toLongLong();
    }

    IndirizzoArchivio m_indirizzo;
    FakeClock m_clock{QDateTime(QDate(2026, 12, 15), QTime(18, 30, 0))};
    std::unique_ptr<Archivio> m_archivio;
};

// The clock is set again here because the tests advance the shared m_clock; without this, a case
// would start at the time the previous one left. The address must be assigned before the Archivio
// is built from it.
void TestRegistro::preparaCaso() {
    m_clock.imposta(QDateTime(QDate(2026, 12, 15), QTime(18, 30, 0)));
    m_indirizzo = nuovoArchivio();
    m_archivio = std::make_unique<Archivio>(m_indirizzo);
}

// Qt Test calls this after each test function and each data row, also when a check failed, so the
// archive is let go before the next case replaces it.
void TestRegistro::cleanup() {
    m_archivio.reset();
}

void TestRegistro::ogniAzioneUnaRiga() {
    Clienti clienti(*m_archivio, m_clock, QStringLiteral("BANCO"));
    clienti.impostaOperatore(QStringLiteral("operatore"));
    StoricoSessioni storico(*m_archivio, m_clock, QStringLiteral("BANCO"));
    // Lower case on purpose: the row written through this object must still come back with BANCO,
    // as the loop below checks.
    RegistroOperazioni registro(*m_archivio, m_clock, QStringLiteral("banco"));
    QCOMPARE(righe(), 0);

    RigaUtente mario = test::utente(0, QStringLiteral("Mario"), QString());
    const qint32 id = clienti.salva(mario, QStringLiteral("Segreta1"));
    QCOMPARE(righe(), 1);
    // One minute passes between actions so that each row gets its own time and the order of the
    // results can be checked.
    m_clock.avanzaSecondi(60);
    mario.IDUtente = id;
    clienti.salva(mario, QStringLiteral("Segreta2"));
    QCOMPARE(righe(), 2);
    m_clock.avanzaSecondi(60);
    clienti.ricarica(id, 12.5);
    QCOMPARE(righe(), 3);
    // Refused: nothing written, no row.
    QVERIFY_THROWS_EXCEPTION(ErroreDati, clienti.ricarica(id, 5000));
    QVERIFY_THROWS_EXCEPTION(
        ErroreDati, clienti.salva(test::utente(0, QStringLiteral("mario"), QStringLiteral("x")),
                                  QStringLiteral("x")));
    QCOMPARE(righe(), 3);
    m_clock.avanzaSecondi(60);
    qint32 sessione = 0;
    {
        // The session is added directly on the archive, inside an Operazione that ends with this
        // block, before chiudi runs. Opening it this way adds no row: the count goes from 3 to 4
        // with the closing alone.
        Operazione op(*m_archivio);
        sessione = m_archivio->aggiungiSessione(id, m_clock.adesso().addSecs(-600),
                                                QStringLiteral("PC03"));
    }
    storico.chiudi(sessione);
    QCOMPARE(righe(), 4);
    QVERIFY_THROWS_EXCEPTION(ErroreArchivio, storico.chiudi(sessione)); // already closed
    QCOMPARE(righe(), 4);
    m_clock.avanzaSecondi(60);
    registro.scrivi(azione::impostazioniSalvate, QStringLiteral("ZentorivalExplorer.ini"));
    QCOMPARE(righe(), 5);

    // An empty filter returns the whole trail, newest first, so the expected actions are listed in
    // reverse order of execution.
    const QList<VoceRegistro> voci = registro.cerca({});
    QCOMPARE(voci.size(), 5);
    const QStringList azioni{azione::impostazioniSalvate, azione::sessioneChiusa, azione::ricarica,
                             azione::clienteModificato, azione::clienteCreato};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(voci[i].Azione, azioni[i]);
        QCOMPARE(voci[i].Postazione, QStringLiteral("BANCO"));
        QCOMPARE(voci[i].Programma, QStringLiteral("zentorival-gestore"));
        // Index 0 is the last action, at 18:34, and index 4 the creation, at 18:30.
        QCOMPARE(voci[i].Quando, QDateTime(QDate(2026, 12, 15), QTime(18, 34 - i, 0)));
    }
    QCOMPARE(voci[4].Dettaglio, QStringLiteral("Cliente %1").arg(id));
    QCOMPARE(voci[4].Operatore, QStringLiteral("operatore"));
    // The change of password is mentioned, its value is not.
    QCOMPARE(voci[3].Dettaglio, QStringLiteral("Cliente %1, password cambiata").arg(id));
    QCOMPARE(voci[2].Dettaglio, QStringLiteral("Cliente %1: € 12,50").arg(id));
    QCOMPARE(voci[1].Dettaglio, QStringLiteral("Sessione %1 del cliente %2").arg(sessione).arg(id));
    // A password never reaches the trail.
    ConnessioneGrezza c(m_indirizzo);
    // LOWER makes the one pattern catch both Segreta1 and Segreta2 in any case.
    QCOMPARE(c.valore(QStringLiteral("SELECT COUNT(*) FROM Registro WHERE LOWER(Dettaglio) LIKE "
                                     "'%segreta%'"))
                 .toInt(),
             0);
}

void TestRegistro::righeImmutabili_data() {
    QTest::addColumn<QString>("istruzione");
    QTest::newRow("modifica") << QStringLiteral("UPDATE Registro SET Dettaglio = 'altro'");
    QTest::newRow("cancellazione") << QStringLiteral("DELETE FROM Registro");
    QTest::newRow("cancellazione di una riga")
        << QStringLiteral("DELETE FROM Registro WHERE Azione = 'Ricarica'");
}

// The workstations' and the desk's own connection (the archive's role) cannot change or remove
// a row; adding one stays possible.
void TestRegistro::righeImmutabili() {
    QFETCH(QString, istruzione);
    RegistroOperazioni registro(*m_archivio, m_clock, QStringLiteral("BANCO"));
    registro.scrivi(azione::ricarica, QStringLiteral("Cliente 1: € 1,00"));
    registro.scrivi(azione::accessoAmministratore);
    ConnessioneGrezza c(m_indirizzo);
    QVERIFY(!c.prova(istruzione));
    // TRUNCATE empties a table without being a DELETE, so a refused DELETE proves nothing about it
    // and the server needs this check of its own.
    if (server())
        QVERIFY(!c.prova(QStringLiteral("TRUNCATE Registro")));
    QCOMPARE(righe(), 2);
    // The count alone would not reveal an UPDATE, which leaves the number of rows as it was; the
    // text has to be compared too.
    QCOMPARE(c.valore(QStringLiteral("SELECT Dettaglio FROM Registro WHERE Azione = 'Ricarica'"))
                 .toString(),
             QStringLiteral("Cliente 1: € 1,00"));
    registro.scrivi(azione::passwordRifiutata);
    QCOMPARE(righe(), 3);
}

void TestRegistro::filtri() {
    RegistroOperazioni banco(*m_archivio, m_clock, QStringLiteral("BANCO"));
    RegistroOperazioni cassa(*m_archivio, m_clock, QStringLiteral("CASSA"));
    banco.scrivi(azione::ricarica, QStringLiteral("Cliente 7: € 3,00"));
    // A full day, so the first row stays on 15 December and the next two fall on 16 December.
    m_clock.avanzaSecondi(86400);
    cassa.scrivi(azione::ricarica, QStringLiteral("Cliente 8: € 100%"));
    cassa.scrivi(azione::accessoAmministratore);
    QCOMPARE(banco.cerca({}).size(), 3);
    // The station is matched whatever its case: "cassa" finds the two rows of CASSA.
    QCOMPARE(banco.cerca({{}, {}, QStringLiteral("cassa"), {}, {}}).size(), 2);
    QCOMPARE(banco.cerca({{}, {}, {}, azione::ricarica, {}}).size(), 2);
    // Both dates are inclusive and cover the whole day: the same date twice finds the rows written
    // at 18:30.
    QCOMPARE(banco.cerca({QDate(2026, 12, 16), QDate(2026, 12, 16), {}, {}, {}}).size(), 2);
    QCOMPARE(banco.cerca({QDate(2026, 12, 15), QDate(2026, 12, 15), {}, {}, {}}).size(), 1);
    const QList<VoceRegistro> cento = banco.cerca({{}, {}, {}, {}, QStringLiteral("100%")});
    QCOMPARE(cento.size(), 1);
    QCOMPARE(cento[0].Postazione, QStringLiteral("CASSA"));
    // Read as a LIKE pattern, this would match the "100%" of customer 8, with the underscore
    // standing for the second zero.
    QCOMPARE(banco.cerca({{}, {}, {}, {}, QStringLiteral("10_%")}).size(), 0); // no wildcard
    QVERIFY(RegistroOperazioni::csv(cento).contains(QStringLiteral("Cliente 8: € 100%")));
}

// An archive from before the trail gets it, guards included, from the upgrade.
void TestRegistro::aggiornamentoLoAggiunge() {
    {
        ConnessioneGrezza c(m_indirizzo);
        c.esegui(QStringLiteral("DROP TABLE Registro"));
    }
    // The raw connection has closed with its block and the archive is released here, so neither is
    // held by the test while the upgrade runs. The archive is then built anew on the upgraded
    // structure.
    m_archivio.reset();
    AggiornamentoArchivio(m_indirizzo).VerificaPresenzaCampi();
    m_archivio = std::make_unique<Archivio>(m_indirizzo);
    RegistroOperazioni(*m_archivio, m_clock, QStringLiteral("BANCO")).scrivi(azione::ricarica);
    QCOMPARE(righe(), 1);
    ConnessioneGrezza c(m_indirizzo);
    QVERIFY(!c.prova(QStringLiteral("DELETE FROM Registro")));
    QCOMPARE(righe(), 1);
}

void TestRegistro::passwordAllaPostazione_data() {
    QTest::addColumn<bool>("accettata");
    QTest::addColumn<int>("rifiutate");
    QTest::addColumn<bool>("aperto"); // the workstation's connection already open
    QTest::newRow("al primo colpo") << true << 0 << false;
    QTest::newRow("dopo due errori") << true << 2 << false;
    QTest::newRow("rinuncia dopo un errore") << false << 1 << true;
    QTest::newRow("annullata subito") << false << 0 << false;
}

// The workstation's administrator dialog: its own program and computer name, one row each.
void TestRegistro::passwordAllaPostazione() {
    QFETCH(bool, accettata);
    QFETCH(int, rifiutate);
    QFETCH(bool, aperto);
    if (aperto)
        m_archivio->apri();
    registraPasswordAmministratore(*m_archivio, m_clock.adesso(),
                                   QStringLiteral("zentorival-explorer"), QStringLiteral("pc07"),
                                   accettata, rifiutate);
    // The call leaves the connection as it found it: still open if the workstation had it open,
    // closed otherwise.
    QCOMPARE(m_archivio->aperto(), aperto);
    m_archivio->chiudi();
    const QList<VoceRegistro> voci =
        RegistroOperazioni(*m_archivio, m_clock, QStringLiteral("BANCO")).cerca({});
    // One row per refused attempt plus one if access was granted: two errors and then the right
    // password give 3, a dialog cancelled at once gives 0.
    QCOMPARE(voci.size(), rifiutate + (accettata ? 1 : 0));
    for (const VoceRegistro& v : voci) {
        QCOMPARE(v.Programma, QStringLiteral("zentorival-explorer"));
        QCOMPARE(v.Postazione, QStringLiteral("PC07"));
        QCOMPARE(v.Quando, m_clock.adesso());
    }
    // These rows all carry the same time, so Quando cannot order them; the granted access must
    // still come out first, as the latest written, and the refusals after it.
    if (accettata)
        QCOMPARE(voci.first().Azione, azione::accessoAmministratore);
    if (rifiutate > 0)
        QCOMPARE(voci.last().Azione, azione::passwordRifiutata);
}

// Starts with the archive closed and expects it closed again afterwards. The caller passes only
// how the client ended; the program name and the opening words of the sentence are added by the
// function, and pc03 is stored in upper case.
void TestRegistro::riavvioDelClient() {
    registraRiavvioClient(*m_archivio, m_clock.adesso(), QStringLiteral("pc03"),
                          QStringLiteral("terminato dal segnale 9"));
    QVERIFY(!m_archivio->aperto());
    const QList<VoceRegistro> voci =
        RegistroOperazioni(*m_archivio, m_clock, QStringLiteral("BANCO")).cerca({});
    QCOMPARE(voci.size(), 1);
    QCOMPARE(voci[0].Programma, QStringLiteral("zentorival-supervisore"));
    QCOMPARE(voci[0].Postazione, QStringLiteral("PC03"));
    QCOMPARE(voci[0].Azione, azione::riavvioClient);
    QCOMPARE(voci[0].Dettaglio, QStringLiteral("Il client precedente è terminato dal segnale 9"));
}

// Runs the tests on a QCoreApplication, without a display. The moc file is included below because
// the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestRegistro)
#include "test_registro_operazioni.moc"
