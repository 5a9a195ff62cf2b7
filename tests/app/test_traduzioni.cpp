/*
 * Runs lupdate over the sources to get the current texts, then compares them with the .ts file of
 * each language and with what QCoreApplication::translate gives at run time. initTestCase fills
 * m_sorgenti, and the data-driven test goes through that list once per language code, so the
 * extraction comes first. leggiTs serves both sides: the keys of the fresh extraction and the
 * entries of the translation files. A last test covers codes that are not a known language.
 */
#include "core/Lingue.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <algorithm>

using namespace zt;

namespace {

// One translation element; its source text is the key it is stored under, not a member.
struct Voce {
    QString traduzione;
    bool finita = false;
};

// The messages of the customer's context in a Qt Linguist file: source -> translation.
QHash<QString, Voce> leggiTs(const QString& percorso) {
    QHash<QString, Voce> voci;
    QFile file(percorso);
    // An unreadable file gives an empty result, not an error: the tests then see its texts as
    // missing.
    if (!file.open(QIODevice::ReadOnly))
        return voci;
    QXmlStreamReader xml(&file);
    QString contesto, sorgente;
    while (!xml.atEnd()) {
        // False means an end tag or the end of the document here, so the loop goes on and meets
        // the elements at every depth, one after the other.
        if (!xml.readNextStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            contesto = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            sorgente = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation") &&
                   contesto == QLatin1String(contestoCliente)) {
            // Taken before readElementText, which moves the reader on to the end tag, where the
            // attributes are gone.
            const QString tipo = xml.attributes().value(QLatin1String("type")).toString();
            Voce v;
            // Qt Linguist marks open entries with type="unfinished" and dropped ones with
            // "vanished" or "obsolete"; a finished one has no type.
            v.finita = tipo.isEmpty();
            v.traduzione = xml.readElementText();
            voci.insert(sorgente, v);
        }
    }
    return voci;
}

// The placeholders of a text, sorted: a translation may move them, never change them.
QStringList segnaposto(const QString& testo) {
    QStringList trovati;
    static const QRegularExpression re(QStringLiteral("%\\d+"));
    for (auto it = re.globalMatch(testo); it.hasNext();)
        trovati << it.next().captured();
    // "%2 di %1" and "%1 di %2" both give %1, %2 and compare equal; "%1 %1" and "%1" differ, as
    // repeats are kept.
    std::sort(trovati.begin(), trovati.end());
    return trovati;
}

QString cartellaSorgenti() {
    return qEnvironmentVariable("ZT_SOURCE_DIR", QStringLiteral(ZT_SOURCE_DIR));
}

} // namespace

// Every customer's text of the program, as lupdate finds it in the sources now, has a finished
// translation in every language, with the same placeholders, and the embedded translation the
// program loads gives it.
class TestTraduzioni : public QObject {
    Q_OBJECT

    QStringList m_sorgenti; // the customer's texts in the sources

private slots:
    void initTestCase() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString estratto = dir.filePath(QStringLiteral("estratto.ts"));
        QProcess lupdate;
        lupdate.start(QStringLiteral(ZT_LUPDATE),
                      {QStringLiteral("-silent"), QStringLiteral("-locations"),
                       QStringLiteral("none"), cartellaSorgenti() + QStringLiteral("/src"),
                       QStringLiteral("-ts"), estratto});
        // Also false when lupdate could not be started; the limit is two minutes.
        QVERIFY2(lupdate.waitForFinished(120000), "lupdate did not finish");
        QCOMPARE(lupdate.exitCode(), 0);
        // Only the keys count: the file is new, so its entries have no translation yet. The hash
        // has no order, hence the sort.
        m_sorgenti = leggiTs(estratto).keys();
        std::sort(m_sorgenti.begin(), m_sorgenti.end());
        // The login window's and the session's texts at least.
        for (const char* noto :
             {"Accedi", "Uscita", "Credito in esaurimento", "Il biglietto è scaduto.",
              "Impossibile accedere, il credito prepagato è insufficiente."})
            QVERIFY2(m_sorgenti.contains(QString::fromUtf8(noto)), noto);
    }

    void ogniTestoTradotto_data() {
        QTest::addColumn<QString>("codice");
        // Italian is the language of the source texts, so it gets no row.
        for (const LinguaCliente& l : lingueCliente())
            if (l.codice != QLatin1String("it"))
                QTest::newRow(qPrintable(l.codice)) << l.codice;
    }
    void ogniTestoTradotto() {
        QFETCH(QString, codice);
        const auto voci = leggiTs(cartellaSorgenti() +
                                  QStringLiteral("/translations/zentorival_%1.ts").arg(codice));
        // Gathered first, so that one run names every defective text of the language instead of
        // stopping at the first.
        QStringList difetti;
        for (const QString& s : m_sorgenti) {
            const auto v = voci.find(s);
            if (v == voci.end())
                difetti << QStringLiteral("missing: ") + s;
            else if (!v->finita || v->traduzione.trimmed().isEmpty())
                difetti << QStringLiteral("unfinished: ") + s;
            else if (segnaposto(v->traduzione) != segnaposto(s))
                difetti << QStringLiteral("placeholders differ: ") + s;
        }
        QVERIFY2(difetti.isEmpty(), qPrintable(difetti.join(QLatin1Char('\n'))));

        // What the program shows once the customer chose the language.
        LinguaSessione lingua;
        QVERIFY(lingua.imposta(codice));
        QCOMPARE(lingua.corrente(), codice);
        for (const QString& s : m_sorgenti)
            QCOMPARE(QCoreApplication::translate(contestoCliente, s.toUtf8().constData()),
                     voci.value(s).traduzione);
        lingua.ripristina();
        QCOMPARE(lingua.corrente(), QStringLiteral("it"));
        // Without a translator that knows the text, translate returns it as written in the
        // sources.
        for (const QString& s : m_sorgenti)
            QCOMPARE(QCoreApplication::translate(contestoCliente, s.toUtf8().constData()), s);
    }

    void linguaSconosciuta() {
        LinguaSessione lingua(QStringLiteral("xx"));
        QCOMPARE(lingua.corrente(), QStringLiteral("it"));
        QVERIFY(lingua.imposta(QStringLiteral("de")));
        // A refused code must leave the language set before it in place, here "de".
        QVERIFY(!lingua.imposta(QStringLiteral("../de")));
        QCOMPARE(lingua.corrente(), QStringLiteral("de"));
        QCOMPARE(QCoreApplication::translate(contestoCliente, "Accedi"),
                 QStringLiteral("Anmelden"));
        LinguaSessione predefinita(QStringLiteral("ar"));
        QVERIFY(predefinita.destraSinistra());
    }
};

QTEST_GUILESS_MAIN(TestTraduzioni)
#include "test_traduzioni.moc"
