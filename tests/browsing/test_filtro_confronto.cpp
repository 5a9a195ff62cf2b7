// The indexed page filter against the filter as it first worked (a pass over every favourite),
// on a generated table of addresses: random ones, every start of some favourites, look-alike
// hosts, other ports and schemes, case, trailing slashes, characters beyond ASCII.
#include "Ambiente.h"
#include "FiltroDiRiferimento.h"

#include <QRandomGenerator>
#include <QTest>
#include <memory>

using namespace zt;

namespace {

const QString kPaginaIniziale = QStringLiteral("http://www.Comune.it:8080/home");

// Favourites as the login stores them (upper case), with some in other case as a damaged or
// hand-made list could hold them, duplicates, an empty entry and one past the BMP.
QStringList preferitiGenerati() {
    QRandomGenerator caso(20261215);
    const QStringList schemi = {"HTTP://", "HTTPS://", "FTP://", ""};
    const QStringList domini = {".IT", ".COM", ".ORG", ".CO.UK"};
    QStringList lista;
    for (int i = 0; i < 400; ++i) {
        QString p = schemi[caso.bounded(schemi.size())];
        if (caso.bounded(2))
            p += QStringLiteral("WWW.");
        p += QStringLiteral("SITO%1").arg(caso.bounded(150)) + domini[caso.bounded(domini.size())];
        if (caso.bounded(4) == 0)
            p += QStringLiteral(":%1").arg(caso.bounded(2) ? 8080 : 80);
        for (int s = caso.bounded(4); s > 0; --s)
            p += QStringLiteral("/PAGINA%1").arg(caso.bounded(5));
        if (caso.bounded(6) == 0)
            p += QStringLiteral("?Q=%1").arg(caso.bounded(9));
        lista << p;
    }
    lista << lista[7] << lista[7] << QString() << QStringLiteral("HTTP://CITTà.IT/ù")
          << QStringLiteral("http://minuscolo.it/Pagina")
          << QStringLiteral("HTTP://X.IT/\U0001F600/A");
    return lista;
}

QString casoCasuale(QRandomGenerator& caso, const QString& testo) {
    QString out = testo;
    for (QChar& c : out)
        if (caso.bounded(2))
            c = c.isUpper() ? c.toLower() : c.toUpper();
    return out;
}

// Addresses near the favourites: each start of some of them, with and without a trailing
// slash, in other case; the whole favourite with more after it; look-alike hosts.
QStringList indirizziVicini(const QStringList& preferiti) {
    QRandomGenerator caso(4242);
    QStringList out;
    for (int k = 0; k < 12; ++k) {
        const QString& p = preferiti[caso.bounded(preferiti.size())];
        for (qsizetype n = 0; n <= p.size(); ++n) {
            out << p.left(n) << p.left(n) + QLatin1Char('/');
            out << casoCasuale(caso, p.left(n));
        }
        out << p + QStringLiteral("/ALTRO") << p + QStringLiteral("X") << p + QStringLiteral("//");
    }
    for (const QString& p : {preferiti[0], preferiti[1], preferiti[2], preferiti[399]}) {
        for (qsizetype i = 0; i < p.size(); i += 3) {
            out << QString(p).insert(i, QLatin1Char('1'));
            out << QString(p).remove(i, 1);
            out << QString(p).replace(i, 1, QChar(0x0455)); // Cyrillic dze, a look-alike "s"
        }
        out << QString(p).replace(QStringLiteral(".IT"), QStringLiteral(".IT.ALTROVE.COM"));
        out << QString(p).replace(QStringLiteral("HTTP://"), QStringLiteral("HTTPS://"));
        out << QString(p).replace(QStringLiteral("SITO"), QStringLiteral("SITO1"));
    }
    for (const char* sito : {"HTTP://SITO1.IT", "HTTP://SITO10.IT", "HTTP://SITO100.IT",
                             "http://sito1.it:8080", "HTTP://SITO1.IT:80", "HTTP://SITO1.IT:8",
                             "HTTP://WWW.SITO1", "HTTP://WWW.", "HTTP:", "H"})
        out << QString::fromLatin1(sito) << QString::fromLatin1(sito) + QLatin1Char('/');
    return out;
}

// Anything at all, from an alphabet where separators and letters of both cases are common.
QStringList indirizziCasuali() {
    QRandomGenerator caso(777);
    const QString alfabeto = QStringLiteral("aAsSiItToO129:/.\\?#=-_wW hHpPàÀ\u0455");
    QStringList out;
    for (int i = 0; i < 600; ++i) {
        QString s;
        for (int n = caso.bounded(30); n > 0; --n)
            s += alfabeto[caso.bounded(alfabeto.size())];
        out << s;
    }
    return out;
}

QStringList indirizziSpeciali() {
    QStringList out = {QString(),
                       QStringLiteral(""),
                       QStringLiteral("/"),
                       QStringLiteral("//"),
                       QStringLiteral("about:blank"),
                       QStringLiteral("ABOUT:BLANK#x"),
                       QStringLiteral("About:Blan"),
                       QStringLiteral("javascript:void(0)"),
                       QStringLiteral("http://x.it/?JavaScript"),
                       QStringLiteral("http://www.negozio.it/catalogo"),
                       QStringLiteral("http://cerca.com/?q=Negozio.It"),
                       QStringLiteral("http://negozio.i"),
                       QStringLiteral("\U0001F600"),
                       QStringLiteral("HTTP://X.IT/\U0001F600"),
                       QString(QStringLiteral("HTTP://X.IT/\U0001F600")).chopped(1)};
    for (qsizetype n = 0; n <= kPaginaIniziale.size(); ++n)
        out << kPaginaIniziale.left(n) << kPaginaIniziale.left(n).toUpper()
            << kPaginaIniziale.left(n) + QLatin1Char('/');
    return out;
}

} // namespace

class TestFiltroConfronto : public QObject {
    Q_OBJECT

    std::unique_ptr<AmbienteNavigazione> m_a;
    std::unique_ptr<AmbienteNavigazione> m_dominio; // works out the domains the reference sets

    // One decision of the filter, compared with the reference's on the same state.
    void confronta(const QString& url, bool limitato, const QString& dominio) {
        m_a->messaggi.voci.clear();
        m_a->portateInPrimoPiano = 0;
        m_a->stato.LinkEsterniDisabilitati = limitato;
        m_a->stato.DominioCorrenteSessione = dominio;
        const test::DecisioneFiltro attesa =
            test::filtroDiRiferimento(url, limitato, dominio, m_a->stato.UrlPreferiti,
                                      m_a->config.HomePage, [this](const QString& a) {
                                          m_dominio->navigazione.ImpostaDominiocorrente(a);
                                          return m_dominio->stato.DominioCorrenteSessione;
                                      });
        QCOMPARE(m_a->navigazione.PaginaAccettata(url), attesa.accettata);
        QCOMPARE(m_a->stato.DominioCorrenteSessione, attesa.dominioDopo);
        if (attesa.rifiuto) {
            QCOMPARE(m_a->messaggi.testi(),
                     QStringList{Navigazione::kTestoRifiuto.arg(*attesa.rifiuto)});
            QCOMPARE(m_a->portateInPrimoPiano, 1);
        } else {
            QCOMPARE(m_a->messaggi.testi(), QStringList());
        }
    }

private slots:
    void initTestCase() {
        m_a = std::make_unique<AmbienteNavigazione>();
        m_dominio = std::make_unique<AmbienteNavigazione>();
        m_a->config.HomePage = kPaginaIniziale;
    }

    void stesseDecisioni_data() {
        QTest::addColumn<QStringList>("preferiti");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("limitato");
        QTest::addColumn<QString>("dominio");
        const QStringList tutti = preferitiGenerati();
        const QList<QPair<const char*, QStringList>> liste = {
            {"nessun preferito", {}},
            {"un preferito", {tutti[0]}},
            {"406 preferiti", tutti},
        };
        const QList<QPair<const char*, QStringList>> gruppi = {
            {"vicino", indirizziVicini(tutti)},
            {"casuale", indirizziCasuali()},
            {"speciale", indirizziSpeciali()},
        };
        const QStringList domini = {QString(), QStringLiteral("NEGOZIO.IT"),
                                    QStringLiteral("sito1.it"), QStringLiteral("/")};
        int n = 0;
        for (const auto& [nomeLista, preferiti] : liste)
            for (const auto& [nomeGruppo, indirizzi] : gruppi)
                for (const QString& url : indirizzi) {
                    const QString& dominio = domini[n % domini.size()];
                    // A few free users: the filter lets them go anywhere.
                    const bool limitato = n % 17 != 0;
                    QTest::addRow("%s, %s %d: %s", nomeLista, nomeGruppo, n++, qPrintable(url))
                        << preferiti << url << limitato << dominio;
                }
    }
    void stesseDecisioni() {
        QFETCH(QStringList, preferiti);
        QFETCH(QString, url);
        QFETCH(bool, limitato);
        QFETCH(QString, dominio);
        m_a->stato.UrlPreferiti = preferiti;
        confronta(url, limitato, dominio);
    }

    // The list changed in place, as a login, a logout or a part of the program might change
    // it: the filter decides on the list as it is now, never on the one it sorted before.
    void seguiLaListaCambiata() {
        const QStringList tutti = preferitiGenerati();
        const QString nuovo = QStringLiteral("HTTP://NUOVO.IT/PAGINA");
        QStringList& lista = m_a->stato.UrlPreferiti;
        lista = tutti;
        confronta(QStringLiteral("http://nuovo.it"), true, QString());
        lista << nuovo;
        confronta(QStringLiteral("http://nuovo.it"), true, QString());
        lista.last() = QStringLiteral("HTTP://ALTRO.IT");
        confronta(QStringLiteral("http://nuovo.it"), true, QString());
        confronta(QStringLiteral("http://altro.it/"), true, QString());
        lista[0] = nuovo;
        confronta(QStringLiteral("http://nuovo.it/pagina"), true, QString());
        lista.removeFirst();
        confronta(QStringLiteral("http://nuovo.it/pagina"), true, QString());
        lista.clear();
        confronta(QStringLiteral("http://altro.it"), true, QString());
        lista = tutti;
        confronta(tutti[5], true, QString());
        lista = QStringList();
        confronta(tutti[5], true, QString());
    }

    // The favourites written at login are the list the filter follows.
    void preferitiDelLogin() {
        AmbienteNavigazione a;
        a.config.HomePage = kPaginaIniziale;
        a.righe = {{QStringLiteral("Uno"), QStringLiteral("http://www.uno.it/a/b")},
                   {QStringLiteral("Due"), QStringLiteral("https://due.org")}};
        a.stato.LinkEsterniDisabilitati = true;
        a.stato.UrlPreferiti = {QStringLiteral("HTTP://PRIMA.IT")};
        QVERIFY(a.navigazione.PaginaAccettata(QStringLiteral("http://prima.it")));
        a.navigazione.CreaPreferiti();
        a.stato.DominioCorrenteSessione.clear();
        QVERIFY(!a.navigazione.PaginaAccettata(QStringLiteral("http://prima.it")));
        QVERIFY(a.navigazione.PaginaAccettata(QStringLiteral("HTTP://www.uno.it/a/")));
        a.stato.DominioCorrenteSessione.clear();
        QVERIFY(a.navigazione.PaginaAccettata(QStringLiteral("https://due.org/")));
    }
};

QTEST_GUILESS_MAIN(TestFiltroConfronto)
#include "test_filtro_confronto.moc"
