/*
 * Checks that a JSON policy file holds the settings and list entries the program counts on, and
 * that a folder has an executable xdg-open. Each check returns its shortfalls as Italian phrases,
 * an empty list meaning that all is in place. controlla runs both, joins the phrases into one
 * operator notice and one log line, and returns a short status text, empty when nothing is
 * missing. Nothing is kept between calls, so each one reads the disk again.
 */
#include "platform/chromium/PoliticheChromium.h"

#include "platform/messages/IMessaggi.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zt::politicheChromium {

namespace {

// Longest file read: the package's is about 1 KB.
constexpr qint64 massimoByte = 1024 * 1024;
// How long the operator's notice stays on screen at most.
constexpr int secondiAvviso = 300;

// A value that must be exactly `atteso`.
struct Valore {
    const char* chiave;
    QJsonValue atteso;
};

// Entries a list must hold.
struct Lista {
    const char* chiave;
    QStringList voci;
};

// Whole numbers are assumed: toInteger gives 0 for a fractional value, so an expected 1.5 would be
// reported as 0.
QString testoValore(const QJsonValue& v) {
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isDouble())
        return QString::number(v.toInteger());
    return QStringLiteral("\"%1\"").arg(v.toString());
}

} // namespace

// A file that is absent, unreadable or not a JSON object ends the check with that single phrase;
// otherwise every mismatch is collected, so one notice can name them all.
QStringList mancanze(const QString& percorso) {
    QFile file(percorso);
    if (!QFileInfo(percorso).isFile())
        return {QStringLiteral("manca il file %1").arg(percorso)};
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("il file %1 non si può leggere").arg(percorso)};
    QJsonParseError errore{};
    // A file longer than the limit is cut there, and the cut text normally fails to parse, so it
    // is reported as invalid.
    const QJsonDocument documento = QJsonDocument::fromJson(file.read(massimoByte), &errore);
    if (errore.error != QJsonParseError::NoError || !documento.isObject())
        return {QStringLiteral("il file %1 non è un elenco di politiche valido").arg(percorso)};
    const QJsonObject politiche = documento.object();

    // The doors that open onto the workstation's disk and out of the kiosk.
    const Valore valori[] = {
        {"AllowFileSelectionDialogs", false}, {"PromptForDownloadLocation", false},
        {"IncognitoModeAvailability", 1},     {"BrowserSignin", 0},
        {"AlwaysOpenPdfExternally", false},
    };
    const Lista liste[] = {
        {"URLBlocklist",
         {QStringLiteral("file://*"), QStringLiteral("chrome://*"), QStringLiteral("devtools://*"),
          QStringLiteral("view-source:*")}},
        {"PrinterTypeDenyList", {QStringLiteral("pdf")}},
    };
    QStringList esito;
    for (const Valore& v : valori) {
        const QString chiave = QString::fromLatin1(v.chiave);
        const QJsonValue letto = politiche.value(chiave);
        // The type is tested before the value because toBool on a missing key gives false: without
        // isBool, an absent AllowFileSelectionDialogs would pass as the expected false.
        const bool uguale = v.atteso.isBool()
                                ? letto.isBool() && letto.toBool() == v.atteso.toBool()
                                : letto.isDouble() && letto.toDouble() == v.atteso.toDouble();
        if (!uguale)
            esito << QStringLiteral("%1 non è %2").arg(chiave, testoValore(v.atteso));
    }
    for (const Lista& l : liste) {
        const QString chiave = QString::fromLatin1(l.chiave);
        QStringList presenti;
        // A missing key or a value that is not an array gives an empty array, so each required
        // entry is then reported.
        for (const QJsonValue& voce : politiche.value(chiave).toArray())
            presenti << voce.toString();
        for (const QString& voce : l.voci) {
            if (!presenti.contains(voce))
                esito << QStringLiteral("%1 non contiene %2").arg(chiave, voce);
        }
    }
    return esito;
}

QString testoStazione() {
    return QStringLiteral("Politiche di Chromium non in vigore");
}

QStringList mancanzeApritore(const QString& cartella) {
    const QFileInfo apritore(cartella + QStringLiteral("/xdg-open"));
    if (apritore.isFile() && apritore.isExecutable())
        return {};
    return {QStringLiteral("manca il programma %1, che tiene chiusi i file scaricati")
                .arg(apritore.filePath())};
}

QString controlla(const QString& percorso, const QString& cartellaApritore, IMessaggi& messaggi,
                  const std::function<void(const QString&)>& registro) {
    const QStringList mancano = mancanze(percorso) + mancanzeApritore(cartellaApritore);
    if (mancano.isEmpty())
        return {};
    const QString perche = mancano.join(QStringLiteral("; "));
    messaggi.avviso(QStringLiteral("Politiche di Chromium"),
                    QStringLiteral("Le politiche di Chromium non sono in vigore: %1. I clienti "
                                   "possono aprire i file della postazione dal browser. "
                                   "Reinstallare il pacchetto della postazione.")
                        .arg(perche),
                    secondiAvviso);
    // An empty registro is allowed: the notice is shown and the status returned without a log
    // line.
    if (registro)
        registro(QStringLiteral("politiche di Chromium non in vigore: %1").arg(perche));
    return testoStazione();
}

} // namespace zt::politicheChromium
