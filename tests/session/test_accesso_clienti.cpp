// The customers' display authorisation over the sessions: one per session, revoked at its
// logout before the logout goes on, a failed renewal survived.
#include "finti/FakeAccessoDisplay.h"
#include "session/AccessoClientiSessione.h"

#include <QtTest>

using namespace zt;

namespace {

// Records what reaches the next receiver, with the authorisations in force at that moment.
class NotificheRegistrate final : public INotifiche {
public:
    explicit NotificheRegistrate(const FakeAccessoDisplay& accesso) : m_accesso(accesso) {}
    QStringList arrivate;
    void NotificaConnessione(bool connesso) override {
        arrivate << QStringLiteral("%1 con %2 autorizzazioni in corso")
                        .arg(connesso ? QStringLiteral("login") : QStringLiteral("logout"))
                        .arg(m_accesso.attive);
    }

private:
    const FakeAccessoDisplay& m_accesso;
};

} // namespace

class TestAccessoClienti : public QObject {
    Q_OBJECT

private slots:
    void sessioni_data() {
        QTest::addColumn<bool>("riesce");
        QTest::addColumn<QStringList>("chiamateAttese");
        QTest::addColumn<int>("attiveAllaFine");
        QTest::addRow("display che concede")
            << true
            << QStringList{QStringLiteral("rinnova"), QStringLiteral("revoca"),
                           QStringLiteral("rinnova"), QStringLiteral("revoca"),
                           QStringLiteral("rinnova")}
            << 1;
        QTest::addRow("display che rifiuta")
            << false
            << QStringList{QStringLiteral("rinnova"), QStringLiteral("rinnova"),
                           QStringLiteral("rinnova")}
            << 0;
    }

    // Start, two customer sessions: a new authorisation at the start and at each logout, the
    // old one revoked first; the login and the logout always reach the next receiver, after.
    void sessioni() {
        QFETCH(bool, riesce);
        QFETCH(QStringList, chiamateAttese);
        QFETCH(int, attiveAllaFine);
        FakeAccessoDisplay accesso;
        accesso.riesce = riesce;
        NotificheRegistrate avanti(accesso);
        AccessoClientiSessione sessioni(avanti, accesso);
        QCOMPARE(sessioni.apri(), riesce);
        for (int i = 0; i < 2; ++i) {
            sessioni.NotificaConnessione(true);
            QCOMPARE(accesso.chiamate.size(), 1 + i * (riesce ? 2 : 1));
            sessioni.NotificaConnessione(false);
        }
        QCOMPARE(accesso.chiamate, chiamateAttese);
        QCOMPARE(accesso.attive, attiveAllaFine);
        const QString attive = QString::number(attiveAllaFine);
        QCOMPARE(
            avanti.arrivate,
            (QStringList{QStringLiteral("login con %1 autorizzazioni in corso").arg(attive),
                         QStringLiteral("logout con %1 autorizzazioni in corso").arg(attive),
                         QStringLiteral("login con %1 autorizzazioni in corso").arg(attive),
                         QStringLiteral("logout con %1 autorizzazioni in corso").arg(attive)}));
    }
};

QTEST_GUILESS_MAIN(TestAccessoClienti)
#include "test_accesso_clienti.moc"
