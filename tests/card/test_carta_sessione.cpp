// The card login through the session's real login and logout, a real archive, a real pcscd with
// the vpcd reader and our virtual card: what the main window wires, without the window.
#include "DemonePcsc.h"
#include "EmulatoreVpcd.h"
#include "platform/pcsc/LettorePcsc.h"
#include "session/Banco.h"
#include "session/carta/AutenticazioneCarta.h"
#include "session/carta/EventiCarta.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

using namespace zt;
using zt::cardemu::memoriaUtente;
using zt::test::Banco;
using zt::test::DemonePcsc;

namespace {

constexpr int attesa = 60000; // ms: card events pass through the daemon's polling

// A workstation whose session logins by card read the card in the vpcd reader.
struct Postazione {
    // The order of these members matters: carta is built from lettore and from parts of banco, so
    // both must come before it.
    Banco banco;
    LettorePcsc lettore;
    AutenticazioneCarta carta{lettore, *banco.archivio, banco.stato, banco.codePage,
                              QByteArray::fromHex("A5C3E1")};
    QObject finestra;

    // The session is made in the body because its context needs carta, which exists only once the
    // members are built. It is a real SessioneLogin; banco.parti fills the remaining roles around
    // the card login.
    Postazione() {
        banco.sessione = std::make_unique<SessioneLogin>(ContestoSessione{
            banco.statoSessione, *banco.clientConfig, *banco.config, *banco.archivio, banco.clock,
            banco.regionali, banco.messaggi, banco.inattivita, banco.winLock, banco.finestra,
            banco.parti, banco.parti, banco.parti, carta, banco.parti});
        banco.stato.EventiCartaAttivi = false; // until the end of the first show
        preparaLettoreCarte(lettore);
    }
    // Kept apart from the constructor so that a test can insert a card or connect to the reader's
    // signals before the handlers are armed. The false passed to btConfermaClick asks for the
    // login by card instead of the typed one.
    void primaVisualizzazione() {
        armaEventiCarta(
            lettore, banco.stato, &finestra, [this] { banco.sessione->btConfermaClick(false); },
            [this] { banco.sessione->btLogoutClick(); });
    }
    // For the login "mario" the card carries the first name "Nome mario" and the surname
    // "Cognome". They must agree with the names aggiungiUtente gives the row, or a card with the
    // right id would still be refused.
    cardemu::ImpostazioniCarta cartaDi(qint32 id, const QString& login) const {
        cardemu::ImpostazioniCarta c;
        c.memoria = memoriaUtente(QByteArray::number(id),
                                  banco.codePage.codifica(QStringLiteral("Nome ") + login),
                                  QByteArrayLiteral("Cognome"));
        return c;
    }
};

} // namespace

// Only the daemon and the virtual card are shared. Each test builds its own Postazione as a local,
// so its reader is already gone when cleanup() takes the card out.
class TestCartaSessione : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void cartaNelLettoreAllAvvioApreLaSessione();
    void cartaSconosciutaMostraIlMessaggio();
    void estrarreLaCartaChiudeLaSessioneDigitata();
    void accediDuranteLaLetturaNonFaNulla();

private:
    DemonePcsc m_demone;
    // Built from the daemon's port, so it has to follow m_demone.
    cardemu::EmulatoreVpcd m_carta{m_demone.porta()};
};

void TestCartaSessione::initTestCase() {
    const QString motivo = m_demone.avvia();
    QVERIFY2(motivo.isEmpty(), qPrintable(motivo));
}

// Some tests end with the card still in the reader, and a failed check can leave it there too; the
// next test must find the reader empty.
void TestCartaSessione::cleanup() {
    m_carta.rimuovi();
}

void TestCartaSessione::cleanupTestCase() {
    m_carta.rimuovi();
    m_demone.ferma();
}

void TestCartaSessione::cartaNelLettoreAllAvvioApreLaSessione() {
    Postazione p;
    // The id the archive assigned is the one written on the card, so the test does not depend on a
    // fixed number.
    const qint32 id = p.banco.aggiungiUtente("mario", "x", 10, false, true);
    QVERIFY(m_carta.inserisci(p.cartaDi(id, "mario")));
    p.primaVisualizzazione();
    QTRY_VERIFY_WITH_TIMEOUT(p.banco.stato.UtenteConnesso, attesa);
    QCOMPARE(p.banco.clientConfig->IDUtenteCorrente, id);
    QCOMPARE(p.banco.righeSessioni(), 1);
    QCOMPARE(p.banco.messaggi.testi(), QStringList{});
    // Waits for the end of the reading before the card is pulled out, so that the removal arrives
    // while events are being handled again.
    QTRY_VERIFY_WITH_TIMEOUT(p.banco.stato.EventiCartaAttivi, attesa);

    m_carta.rimuovi();
    QTRY_VERIFY_WITH_TIMEOUT(!p.banco.stato.UtenteConnesso, attesa);
    // The row is looked up after the logout: the session must remain in the archive, marked as
    // closed, rather than disappear.
    const auto riga = p.banco.sessione_(p.banco.clientConfig->IDSessioneCorrente);
    QVERIFY(riga);
    QVERIFY(!riga->SessioneAperta);
}

void TestCartaSessione::cartaSconosciutaMostraIlMessaggio() {
    Postazione p;
    p.banco.aggiungiUtente("mario", "x", 10, false, true);
    p.primaVisualizzazione();
    QSignalSpy estratta(&p.lettore, &ILettoreCarte::OnCardRemoved);
    // The names are those of an existing user and only the id 999 is unknown, so a match by name
    // alone would wrongly open a session.
    QVERIFY(m_carta.inserisci(p.cartaDi(999, "mario")));
    QTRY_COMPARE_WITH_TIMEOUT(p.banco.messaggi.voci.size(), std::size_t{1}, attesa);
    const auto& voce = p.banco.messaggi.voci.front();
    QCOMPARE(voce.testo, QStringLiteral("La Smart Card non è stata riconosciuta !"));
    QCOMPARE(voce.tipo, int{mtWarning});
    QCOMPARE(voce.pulsanti, unsigned{mbOK});
    // No reading of its own: after the removal has arrived, still one message.
    m_carta.rimuovi();
    QTRY_COMPARE_WITH_TIMEOUT(estratta.count(), 1, attesa);
    QCOMPARE(p.banco.messaggi.voci.size(), std::size_t{1});
    QCOMPARE(p.banco.righeSessioni(), 0);
}

void TestCartaSessione::estrarreLaCartaChiudeLaSessioneDigitata() {
    Postazione p;
    // Two users, so that the checks can tell the owner of the card from the one who typed the
    // login.
    const qint32 carta = p.banco.aggiungiUtente("mario", "x", 10, false, true);
    const qint32 digitato = p.banco.aggiungiUtente("lucia", "segreta", 10);
    p.primaVisualizzazione();
    QSignalSpy inserita(&p.lettore, &ILettoreCarte::OnCardInserted);
    p.banco.accedi("lucia", "segreta");
    QVERIFY(p.banco.stato.UtenteConnesso);
    QCOMPARE(p.banco.clientConfig->IDUtenteCorrente, digitato);

    QVERIFY(m_carta.inserisci(p.cartaDi(carta, "mario")));
    QTRY_COMPARE_WITH_TIMEOUT(inserita.count(), 1, attesa);
    QCOMPARE(p.banco.clientConfig->IDUtenteCorrente, digitato); // insertion changes nothing
    // Still the single row opened by the typed login: the inserted card has not begun a second
    // session.
    QCOMPARE(p.banco.righeSessioni(), 1);

    m_carta.rimuovi();
    QTRY_VERIFY_WITH_TIMEOUT(!p.banco.stato.UtenteConnesso, attesa);
    QCOMPARE(p.banco.messaggi.testi(), QStringList{});
}

void TestCartaSessione::accediDuranteLaLetturaNonFaNulla() {
    Postazione p;
    const qint32 carta = p.banco.aggiungiUtente("mario", "x", 10, false, true);
    p.banco.aggiungiUtente("lucia", "segreta", 10);
    // The click on "Accedi" waits in the queue while the card is read.
    QObject pulsante;
    // Connected before primaVisualizzazione(), so that the click enters the queue ahead of the
    // card's handler; its delivery then falls during or after the reading.
    connect(&p.lettore, &ILettoreCarte::OnCardInserted, &pulsante, [&p] {
        QMetaObject::invokeMethod(
            &p.finestra, [&p] { p.banco.accedi("lucia", "segreta"); }, Qt::QueuedConnection);
    });
    p.primaVisualizzazione();
    QVERIFY(m_carta.inserisci(p.cartaDi(carta, "mario")));
    QTRY_VERIFY_WITH_TIMEOUT(p.banco.stato.UtenteConnesso, attesa);
    QCOMPARE(p.banco.clientConfig->IDUtenteCorrente, carta);
    // A second login let through by the waiting click would have added another row.
    QCOMPARE(p.banco.righeSessioni(), 1);
    QCOMPARE(p.banco.messaggi.testi(), QStringList{});
}

QTEST_GUILESS_MAIN(TestCartaSessione)
#include "test_carta_sessione.moc"
