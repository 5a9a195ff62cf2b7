// The check made at start that Chromium's managed policies are in force: the package's own file
// passes; a missing, unreadable, malformed or weakened one makes the operator's notice (exact
// text), one log line and the station's text.
#include "finti/FakeMessaggi.h"
#include "platform/chromium/PoliticheChromium.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace zt;

namespace {

// Gives an empty object when the file can't be opened, doesn't parse or isn't a JSON object, so
// one isEmpty() covers every failure.
QJsonObject politicheDelPacchetto() {
    QFile file(QStringLiteral(ZT_DIST_DIR "/chromium/zentorival.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

// The rows describe a policy file, an opener and the expected reason; controllo() builds that
// situation in a temporary folder and runs the check on it.
class TestPoliticheChromium : public QObject {
    Q_OBJECT
private slots:
    void controllo_data();
    void controllo();
};

// The browser's opener the check finds.
enum class Apritore { delPacchetto, mancante, nonEseguibile };

// The weakened rows start from the package's real policies and alter only what they name, so the
// reason reported can come only from that change. The first row uses them unaltered, so a package
// file that no longer satisfies the check fails here.
void TestPoliticheChromium::controllo_data() {
    QTest::addColumn<QByteArray>("contenuto"); // empty: no file at all
    QTest::addColumn<QString>("perche");       // empty: in force
    QTest::addColumn<int>("apritore");         // the browser's opener: Apritore

    const QJsonObject pacchetto = politicheDelPacchetto();
    // Stops before any row is made: built from an empty object, the rows below would report many
    // missing policies instead of the one each is about.
    QVERIFY2(!pacchetto.isEmpty(), "le politiche del pacchetto non si leggono");
    // Works on a copy, so one row's change doesn't reach the next. insert() replaces the value of
    // a key that is already there.
    const auto con = [&](const char* chiave, const QJsonValue& valore) {
        QJsonObject o = pacchetto;
        o.insert(QString::fromLatin1(chiave), valore);
        return QJsonDocument(o).toJson();
    };
    const auto senza = [&](const char* chiave) {
        QJsonObject o = pacchetto;
        o.remove(QString::fromLatin1(chiave));
        return QJsonDocument(o).toJson();
    };
    QJsonArray senzaFile = pacchetto.value(QStringLiteral("URLBlocklist")).toArray();
    // QJsonArray has no search of its own, hence the detour through a variant list. Only this
    // entry goes; the others stay, so the check must look for the entry itself and not just for a
    // list that isn't empty.
    senzaFile.removeAt(senzaFile.toVariantList().indexOf(QStringLiteral("file://*")));

    QTest::newRow("il file del pacchetto")
        << QJsonDocument(pacchetto).toJson() << QString() << int(Apritore::delPacchetto);
    // %1 stays in the expected text until controllo() knows the temporary path.
    QTest::newRow("nessun file") << QByteArray() << QStringLiteral("manca il file %1")
                                 << int(Apritore::delPacchetto);
    QTest::newRow("non JSON") << QByteArray("{\"AllowFileSelectionDialogs\": false,")
                              << QStringLiteral("il file %1 non è un elenco di politiche valido")
                              << int(Apritore::delPacchetto);
    // Valid JSON, but not an object: it gets the same reason as text that doesn't parse.
    QTest::newRow("un elenco invece di un oggetto")
        << QByteArray("[]") << QStringLiteral("il file %1 non è un elenco di politiche valido")
        << int(Apritore::delPacchetto);
    QTest::newRow("selettori di file permessi")
        << con("AllowFileSelectionDialogs", true)
        << QStringLiteral("AllowFileSelectionDialogs non è false") << int(Apritore::delPacchetto);
    // An absent policy counts as a weakened one and gives the same reason as true.
    QTest::newRow("selettori di file non detti") << senza("AllowFileSelectionDialogs")
                                                 << QStringLiteral("AllowFileSelectionDialogs non "
                                                                   "è false")
                                                 << int(Apritore::delPacchetto);
    // The type counts too: the text "false" is not the boolean false.
    QTest::newRow("falso scritto come testo")
        << con("AllowFileSelectionDialogs", QStringLiteral("false"))
        << QStringLiteral("AllowFileSelectionDialogs non è false") << int(Apritore::delPacchetto);
    QTest::newRow("file: non bloccati")
        << con("URLBlocklist", senzaFile) << QStringLiteral("URLBlocklist non contiene file://*")
        << int(Apritore::delPacchetto);
    QTest::newRow("anonimo permesso")
        << con("IncognitoModeAvailability", 0)
        << QStringLiteral("IncognitoModeAvailability non è 1") << int(Apritore::delPacchetto);
    // Two faults give both reasons in one text, joined by "; ". Their order is the check's own: by
    // key name PrinterTypeDenyList would come first. An empty deny list fails because it lacks
    // pdf.
    QTest::newRow("stampa su PDF permessa e domanda dove scaricare")
        <<
        [&] {
            QJsonObject o = pacchetto;
            o.insert(QStringLiteral("PrinterTypeDenyList"), QJsonArray{});
            o.insert(QStringLiteral("PromptForDownloadLocation"), true);
            return QJsonDocument(o).toJson();
        }()
        << QStringLiteral("PromptForDownloadLocation non è false; PrinterTypeDenyList non "
                          "contiene pdf")
        << int(Apritore::delPacchetto);
    // %2 stands for the opener's folder, filled in by controllo() like %1.
    const QString senzaApritore =
        QStringLiteral("manca il programma %2/xdg-open, che tiene chiusi i file scaricati");
    QTest::newRow("nessun apritore del browser")
        << QJsonDocument(pacchetto).toJson() << senzaApritore << int(Apritore::mancante);
    QTest::newRow("apritore non eseguibile")
        << QJsonDocument(pacchetto).toJson() << senzaApritore << int(Apritore::nonEseguibile);
    // A missing file doesn't end the check: the opener is still looked at, and its reason follows
    // the file's.
    QTest::newRow("nessun file e nessun apritore")
        << QByteArray() << QStringLiteral("manca il file %1; ") + senzaApritore
        << int(Apritore::mancante);
}

void TestPoliticheChromium::controllo() {
    QFETCH(QByteArray, contenuto);
    QFETCH(QString, perche);
    QFETCH(int, apritore);
    QTemporaryDir cartella;
    QVERIFY(cartella.isValid());
    QString cartellaApritore = QStringLiteral(ZT_DIST_DIR "/chromium/browser");
    if (apritore != int(Apritore::delPacchetto)) {
        // For the other two cases the folder exists but starts empty, which is already the
        // "mancante" case.
        cartellaApritore = cartella.filePath(QStringLiteral("browser"));
        QVERIFY(QDir().mkpath(cartellaApritore));
    }
    if (apritore == int(Apritore::nonEseguibile)) {
        // QFile creates files without the execute permission, so this script is present but can't
        // be run. It is closed at the end of the block, before the check looks at it.
        QFile finto(cartellaApritore + QStringLiteral("/xdg-open"));
        QVERIFY(finto.open(QIODevice::WriteOnly));
        finto.write("#!/bin/sh\nexit 1\n");
    }
    const QString percorso = cartella.filePath(QStringLiteral("zentorival.json"));
    // No contents means no file is created. Otherwise the block's end closes the file, so the
    // check finds it complete on disk.
    if (!contenuto.isEmpty()) {
        QFile file(percorso);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contenuto);
    }
    FakeMessaggi messaggi;
    QStringList registro;
    const QString stazione =
        politicheChromium::controlla(percorso, cartellaApritore, messaggi,
                                     [&registro](const QString& riga) { registro << riga; });
    // Policies in force must leave no trace: no station text, no notice and no log line.
    if (perche.isEmpty()) {
        QCOMPARE(stazione, QString());
        QVERIFY(messaggi.voci.empty());
        QCOMPARE(registro, QStringList{});
        return;
    }
    QString motivo = perche;
    // replace() leaves a text without the marker alone. arg() would fill the lowest marker
    // present, putting the file's path in place of %2 in the rows that have only that one.
    motivo.replace(QStringLiteral("%1"), percorso).replace(QStringLiteral("%2"), cartellaApritore);
    QCOMPARE(stazione, QStringLiteral("Politiche di Chromium non in vigore"));
    QCOMPARE(messaggi.voci.size(), std::size_t{1});
    const FakeMessaggi::Voce& voce = messaggi.voci.front();
    QCOMPARE(voce.via, FakeMessaggi::Via::Avviso);
    QCOMPARE(voce.titolo, QStringLiteral("Politiche di Chromium"));
    QCOMPARE(voce.testo,
             QStringLiteral("Le politiche di Chromium non sono in vigore: %1. I clienti possono "
                            "aprire i file della postazione dal browser. Reinstallare il "
                            "pacchetto della postazione.")
                 .arg(motivo));
    // Only a positive display time is required; its length is left open.
    QVERIFY(voce.secondi > 0);
    // Comparing the whole list proves there is exactly one line, with the same reason as the
    // notice.
    QCOMPARE(registro,
             QStringList{QStringLiteral("politiche di Chromium non in vigore: ") + motivo});
}

QTEST_GUILESS_MAIN(TestPoliticheChromium)
#include "test_politiche_chromium.moc"
