/*
 * Builds the on-disk profile Chromium starts from: a uniquely named temporary folder holding two
 * JSON files, an empty marker file and a download folder. The constructor does all of it in order,
 * so an object that exists has a complete folder, and any step that fails leaves as ErroreBrowser.
 * The static builders only turn settings into bytes and touch no disk. Two paths run through the
 * class: m_cartella is where the files are written, m_inUso is the path the browser sees, and the
 * download setting is built from the second.
 */
#include "platform/chromium/ProfiloChromium.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace zt {

namespace {

// QSaveFile writes beside the target and renames on commit, so a short or failed write never shows
// up under the final name.
void scrivi(const QString& percorso, const QByteArray& contenuto) {
    QSaveFile file(percorso);
    if (!file.open(QIODevice::WriteOnly) || file.write(contenuto) != contenuto.size() ||
        !file.commit())
        throw ErroreBrowser(QStringLiteral("Impossibile scrivere %1: %2")
                                .arg(percorso, file.errorString())
                                .toStdString());
}

// Dates and ids are strings, not numbers. An omitted figli still gives an empty "children" array,
// so the key is present in every folder.
QJsonObject cartellaSegnalibri(const QString& id, const QString& nome, QJsonArray figli = {}) {
    return {{QStringLiteral("type"), QStringLiteral("folder")},
            {QStringLiteral("id"), id},
            {QStringLiteral("name"), nome},
            {QStringLiteral("date_added"), QStringLiteral("0")},
            {QStringLiteral("date_modified"), QStringLiteral("0")},
            {QStringLiteral("children"), figli}};
}

} // namespace

// If the body throws, the destructor below does not run, but m_cartella is already constructed and
// its own destructor deletes the half-filled folder.
ProfiloChromium::ProfiloChromium(const QString& cartellaBase,
                                 const QList<IBrowser::Preferito>& preferiti,
                                 const AspettoBrowser& aspetto, const QString& baseInUso)
    : m_cartella(QDir(cartellaBase).filePath(QStringLiteral("zentorival-chromium-XXXXXX"))) {
    // Only the last path component is carried over: with baseInUso "/b", a folder
    // "/a/zentorival-chromium-Ab12Cd" gives "/b/zentorival-chromium-Ab12Cd".
    m_inUso = baseInUso.isEmpty()
                  ? m_cartella.path()
                  : QDir(baseInUso).filePath(QFileInfo(m_cartella.path()).fileName());
    // Both folders must exist before the writes below, because QSaveFile does not create missing
    // folders.
    if (!m_cartella.isValid() || !QDir(m_cartella.path()).mkpath(QStringLiteral("Default")) ||
        !QDir(m_cartella.path()).mkpath(QStringLiteral("Scaricati")))
        throw ErroreBrowser(QStringLiteral("Impossibile creare il profilo del browser in %1")
                                .arg(cartellaBase)
                                .toStdString());
    const QDir dir(m_cartella.path());
    scrivi(dir.filePath(QStringLiteral("Default/Bookmarks")), segnalibri(preferiti));
    // The download path goes through m_inUso because the browser resolves it, even though the
    // folder itself was made under m_cartella.
    scrivi(dir.filePath(QStringLiteral("Default/Preferences")),
           preferenze(aspetto, QDir(m_inUso).filePath(QStringLiteral("Scaricati"))));
    // Marks the first run as done, so no welcome page opens over the customer's window.
    scrivi(dir.filePath(QStringLiteral("First Run")), {});
}

ProfiloChromium::~ProfiloChromium() {
    rimuovi();
}

bool ProfiloChromium::rimuovi() {
    return m_cartella.remove();
}

// Matches by name alone, so a profile still in use in the same base would go too: call it before
// making a new one there.
int ProfiloChromium::rimuoviRimasti(const QString& cartellaBase) {
    int rimossi = 0;
    const QDir base(cartellaBase);
    for (const QString& nome : base.entryList({QStringLiteral("zentorival-chromium-*")},
                                              QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // A folder that cannot be fully deleted is not counted, and the loop goes on with the
        // others.
        if (QDir(base.filePath(nome)).removeRecursively())
            ++rimossi;
    }
    return rimossi;
}

QByteArray ProfiloChromium::segnalibri(const QList<IBrowser::Preferito>& preferiti) {
    QJsonArray barra;
    // Ids 1 to 3 belong to the root folders below, so two favourites get "4" and "5".
    int id = 4;
    for (const auto& p : preferiti) {
        barra.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("url")},
                                 {QStringLiteral("id"), QString::number(id++)},
                                 {QStringLiteral("name"), p.nome},
                                 {QStringLiteral("url"), p.url},
                                 {QStringLiteral("date_added"), QStringLiteral("0")}});
    }
    const QJsonObject radici{
        {QStringLiteral("bookmark_bar"),
         cartellaSegnalibri(QStringLiteral("1"), QStringLiteral("Preferiti"), barra)},
        {QStringLiteral("other"),
         cartellaSegnalibri(QStringLiteral("2"), QStringLiteral("Altri preferiti"))},
        {QStringLiteral("synced"),
         cartellaSegnalibri(QStringLiteral("3"), QStringLiteral("Preferiti su dispositivi"))}};
    return QJsonDocument(
               QJsonObject{{QStringLiteral("roots"), radici}, {QStringLiteral("version"), 1}})
        .toJson();
}

QByteArray ProfiloChromium::preferenze(const AspettoBrowser& aspetto,
                                       const QString& cartellaScaricati) {
    QJsonObject preferenze{
        {QStringLiteral("bookmark_bar"),
         QJsonObject{{QStringLiteral("show_on_all_tabs"), aspetto.barraPreferiti}}},
        {QStringLiteral("browser"),
         QJsonObject{{QStringLiteral("show_home_button"), !aspetto.paginaIniziale.isEmpty()},
                     {QStringLiteral("check_default_browser"), false}}}};
    // Without a start page neither key is written and the home button stays hidden. With one, the
    // second key makes the button open that address instead of the new tab page.
    if (!aspetto.paginaIniziale.isEmpty()) {
        preferenze.insert(QStringLiteral("homepage"), aspetto.paginaIniziale);
        preferenze.insert(QStringLiteral("homepage_is_newtabpage"), false);
    }
    if (!cartellaScaricati.isEmpty()) {
        // No file chooser asks where: the session's folder, removed with the profile.
        preferenze.insert(QStringLiteral("download"),
                          QJsonObject{{QStringLiteral("default_directory"), cartellaScaricati},
                                      {QStringLiteral("prompt_for_download"), false},
                                      {QStringLiteral("directory_upgrade"), true}});
        // Saving a page reads its folder from this key, apart from the one for downloads.
        preferenze.insert(QStringLiteral("savefile"),
                          QJsonObject{{QStringLiteral("default_directory"), cartellaScaricati}});
    }
    // Nothing the customer types is kept for the next one.
    preferenze.insert(QStringLiteral("credentials_enable_service"), false);
    preferenze.insert(QStringLiteral("autofill"),
                      QJsonObject{{QStringLiteral("profile_enabled"), false},
                                  {QStringLiteral("credit_card_enabled"), false}});
    return QJsonDocument(preferenze).toJson();
}

} // namespace zt
