/*
 * Builds the menu of programs a user may run, starts the chosen ones, and ends them or cleans up
 * afterwards. Loading turns each archive row into a path in the session's ProgrammiAvviati and an
 * entry whose tag is that path's index; a click follows the tag back to the path. A path that
 * mentions iexplore.exe opens the configured browser instead of a file. Tags hold only until the
 * next load, which empties and refills the lists.
 */
#include "lockdown/MenuProgrammi.h"

#include "config/Installazione.h"
#include "config/TClientConfig.h"
#include "config/TConfig.h"
#include "core/StatoFinestra.h"
#include "platform/browser/IBrowser.h"
#include "platform/messages/IMessaggi.h"
#include "platform/processes/IProcessi.h"
#include "platform/registry/IRegistro.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMimeDatabase>

namespace zt {

const QString MenuProgrammi::kIconaBrowser = QStringLiteral("web-browser");
// Ends with a backslash so that a program's file name can be appended directly.
const QString MenuProgrammi::kAppPaths =
    QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\");

namespace {
// Must stay lower case: contieneIExplore lowers only the path before searching for it.
const QString kIExplore = QStringLiteral("iexplore.exe");
const QString kSegnaposto = QStringLiteral("%PROGRAMFILES%");

bool contieneIExplore(const QString& percorso) {
    return percorso.toLower().contains(kIExplore);
}

// Paths are joined with "/" here; what is left of the Windows separators becomes "/" too.
QString barreLinux(QString percorso) {
    return percorso.replace(QLatin1Char('\\'), QLatin1Char('/'));
}
} // namespace

MenuProgrammi::MenuProgrammi(Servizi servizi) : m_s(std::move(servizi)) {}

QString MenuProgrammi::parteNomeFile(const QString& percorso) {
    // Stays -1 when no separator is found, so mid(0) returns the whole text. The rightmost of the
    // three separators wins: "C:prog.exe" gives "prog.exe", and a path ending in a separator gives
    // an empty name.
    qsizetype ultimo = -1;
    for (const QChar c : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')})
        ultimo = std::max(ultimo, percorso.lastIndexOf(c));
    return percorso.mid(ultimo + 1);
}

void MenuProgrammi::SostituisciTesto(const QString& trova, const QString& sostituto,
                                     QString& testo) {
    // An empty search text would match at every position, and with an empty replacement the loop
    // would never advance.
    if (trova.isEmpty() || trova.compare(sostituto, Qt::CaseInsensitive) == 0)
        return;
    qsizetype da = 0;
    while ((da = testo.indexOf(trova, da, Qt::CaseInsensitive)) >= 0) {
        testo.replace(da, trova.size(), sostituto);
        // Continues after the inserted text, so a replacement that contains the search text is not
        // replaced again: "A" to "AA" turns "AB" into "AAB" and stops.
        da += sostituto.size();
    }
}

QString MenuProgrammi::CartellaSpeciale(int csidl) const {
    if (csidl == CSIDL_WINDOWS)
        return m_s.installazione.cartellaWindows;
    if (csidl == CSIDL_PROGRAM_FILES)
        return m_s.installazione.cartellaProgrammi;
    return {};
}

// Tries the key's "Path" folder first, then its default value, which holds the whole file path. An
// empty result tells CaricaListaProgrammi to fall back on the archive's own path.
QString MenuProgrammi::PercorsoDaAppPaths(const QString& nome) {
    const QString chiave = kAppPaths + nome;
    if (!m_s.registro.puoAprire(RadiceRegistro::HKEY_LOCAL_MACHINE, chiave, false))
        return {};
    QString testo =
        m_s.registro.leggiTesto(RadiceRegistro::HKEY_LOCAL_MACHINE, chiave, QStringLiteral("Path"))
            .value_or(QString());
    SostituisciTesto(kSegnaposto, CartellaSpeciale(CSIDL_PROGRAM_FILES), testo);
    SostituisciTesto(QStringLiteral(";"), QString(), testo);
    // With a programs folder of /srv/prog, "%ProgramFiles%\Foo;" and foo.exe give
    // /srv/prog/Foo/foo.exe.
    if (!testo.isEmpty())
        return barreLinux(testo + QLatin1Char('/') + nome);
    // Upper-casing comes before the substitution, so the inserted programs folder keeps its own
    // case.
    testo = m_s.registro.leggiTesto(RadiceRegistro::HKEY_LOCAL_MACHINE, chiave, QString())
                .value_or(QString())
                .toUpper();
    SostituisciTesto(kSegnaposto, CartellaSpeciale(CSIDL_PROGRAM_FILES), testo);
    SostituisciTesto(QStringLiteral("\""), QString(), testo);
    return barreLinux(testo);
}

// With a Windows folder of /srv/win, "c:\windows\notepad.exe" becomes /srv/win/NOTEPAD.EXE. A path
// with neither folder is still upper-cased and gets forward slashes.
QString MenuProgrammi::PercorsoCartellaWindows(const QString& percorso) {
    QString testo = percorso.toUpper();
    if (testo.contains(QLatin1String("C:\\WINNT")))
        SostituisciTesto(QStringLiteral("C:\\WINNT"), CartellaSpeciale(CSIDL_WINDOWS), testo);
    else if (testo.contains(QLatin1String("C:\\WINDOWS")))
        SostituisciTesto(QStringLiteral("C:\\WINDOWS"), CartellaSpeciale(CSIDL_WINDOWS), testo);
    return barreLinux(testo);
}

void MenuProgrammi::DeallocaIcone() {
    m_voci.clear();
    m_immagini.clear();
}

// The entry's tag must be set and its path already in ProgrammiAvviati, since the path is looked
// up through the tag.
void MenuProgrammi::AggiungiIconaProgramma(Voce& voce) {
    const QString percorso = m_s.stato.ProgrammiAvviati.value(voce.tag);
    voce.indiceImmagine = static_cast<int>(m_immagini.size());
    QString icona;
    if (contieneIExplore(percorso))
        icona = kIconaBrowser;
    else if (QFileInfo(percorso).isFile())
        icona = QMimeDatabase().mimeTypeForFile(percorso).iconName();
    // An empty name is added too, which keeps the pictures in step with the entries: if the third
    // entry has none, the fourth still gets index 3.
    m_immagini << icona;
    if (icona.isEmpty())
        voce.indiceImmagine = -1;
}

void MenuProgrammi::CaricaListaProgrammi() {
    // The rows are fetched before anything is cleared, so if the query throws, the previous menu
    // is still intact.
    const QList<RigaProgramma> righe = m_s.programmi(m_s.stato.IDUtenteCorrente);
    DeallocaIcone();
    m_s.stato.ProgrammiAvviati.clear();
    for (const RigaProgramma& riga : righe) {
        Voce voce;
        voce.caption = riga.Descrizione;
        QString percorso = PercorsoDaAppPaths(parteNomeFile(riga.ExeName));
        if (percorso.isEmpty())
            percorso = PercorsoCartellaWindows(riga.ExeName);
        m_s.stato.ProgrammiAvviati << percorso;
        voce.tag = static_cast<int>(m_s.stato.ProgrammiAvviati.size() - 1);
        AggiungiIconaProgramma(voce);
        m_voci << voce;
        // Runs once the path and the entry are in their lists, because the click handler finds the
        // program by its tag.
        if (riga.Autorun)
            PopupMenuitemclick(voce.tag);
    }
}

void MenuProgrammi::PopupMenuitemclick(int tag) {
    if (tag < 0 || tag >= m_s.stato.ProgrammiAvviati.size())
        return;
    const QString percorso = m_s.stato.ProgrammiAvviati.at(tag);
    // Tested before the file check, as the archive's browser path need not exist on this computer.
    if (contieneIExplore(percorso))
        AvviaChromium(m_s.stato.VisualizzaMenuIEUtente);
    else if (QFileInfo(percorso).isFile())
        m_s.processi.avvia(percorso); // a failed start is not reported
    else
        m_s.messaggi.messageBox(
            QCoreApplication::translate("Cliente", "%1 non è installato su questo computer.")
                .arg(parteNomeFile(percorso)));
}

void MenuProgrammi::AvviaChromium(bool mostraMenu) {
    // The callback captures this object, which must still exist when the browser reports its
    // window.
    m_s.browser.apriFinestra(
        mostraMenu, m_s.config.HomePage, [this](std::optional<qint64> finestra) {
            if (!finestra) {
                m_s.messaggi.messageBox(QCoreApplication::translate(
                    "Cliente", "Errore durante l'avvio di Internet Explorer."));
                return;
            }
            m_s.client.MainHandle = static_cast<qint32>(*finestra);
            m_s.client.Salva();
        });
}

// Accepts the archive's name or the configured browser's, comparing whole names: /usr/bin/chromium
// matches "chromium".
bool MenuProgrammi::eBrowser(const QString& nome) const {
    return nome.compare(kIExplore, Qt::CaseInsensitive) == 0 ||
           nome.compare(parteNomeFile(m_s.installazione.browser), Qt::CaseInsensitive) == 0;
}

bool MenuProgrammi::TerminaProcesso(const QString& nomeFile) {
    if (!eBrowser(nomeFile))
        return m_s.processi.termina(nomeFile).value_or(false);
    // The browser ends cleanly first (its profile goes with it); what is left of it by name.
    const bool chiuso = m_s.browser.chiudi();
    // Uses the configured browser's file name even if the caller passed iexplore.exe; the result
    // of the clean close counts only when termina gives no value.
    return m_s.processi.termina(parteNomeFile(m_s.installazione.browser)).value_or(chiuso);
}

void MenuProgrammi::RipulisciClienti() {
    // A session without programs may still have run the browser, which writes its downloads
    // and caches: the wipe runs whatever was started, once the browser has closed.
    m_s.browser.chiudi();
    // The result of the close is not checked, so the wipe also follows a close that reported
    // false.
    m_s.processi.ripulisci();
}

} // namespace zt
