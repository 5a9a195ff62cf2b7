/*
 * Moves the workstation's settings between an ini file and the public fields of TClientConfig. The
 * tables pair a key with a pointer to its field and a default; Carica loops over all three, while
 * Salva loops over the two for section IE and writes section Varie key by key. CartellaProgramma
 * can settle the folder before an object exists, and the constructor then loads from the folder it
 * is given. A changed field stays in memory until Salva runs, and is lost if Carica runs first.
 */
#include "config/TClientConfig.h"

#include "config/Conversioni.h"
#include "config/IniFile.h"
#include "config/Installazione.h"
#include "platform/sysinfo/ISystemInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <array>
#include <stdexcept>

namespace zt {
namespace {

const QString kVarie = QStringLiteral("Varie");
const QString kIE = QStringLiteral("IE");

// One row of an integer table. The pointer to member lets a loop reach the field as
// this->*c.campo, so key, field and default stay together.
struct CampoIntero {
    // Latin-1 text that k() turns into a QString at each use; a plain pointer lets the tables be
    // constexpr.
    const char* chiave;
    qint32 TClientConfig::*campo;
    // Repeats the field's initial value in the class, such as 145 for NoDriveTypeAutorun, so the
    // two must change together.
    qint32 predefinito;
};
struct CampoTesto {
    const char* chiave;
    QString TClientConfig::*campo;
    // Also Latin-1, since Carica passes it through k() like the key.
    const char* predefinito;
};

// Section "IE" in the order the file is written.
constexpr std::array kInteriIE{
    CampoIntero{"NoFolderOptions", &TClientConfig::NoFolderOptions, 0},
    CampoIntero{"NoNetHood", &TClientConfig::NoNetHood, 0},
    CampoIntero{"NoControlPanel", &TClientConfig::NoControlPanel, 0},
    CampoIntero{"NoViewContextMenu", &TClientConfig::NoViewContextMenu, 0},
    CampoIntero{"NoPlacesBar", &TClientConfig::NoPlacesBar, 0},
    CampoIntero{"NoFileMRU", &TClientConfig::NoFileMRU, 0},
    CampoIntero{"NoDrives", &TClientConfig::NoDrives, 0},
    CampoIntero{"NoViewOnDrive", &TClientConfig::NoViewOnDrive, 0},
    CampoIntero{"NoDriveTypeAutorun", &TClientConfig::NoDriveTypeAutorun, 145},
    CampoIntero{"NoToolBarOptions", &TClientConfig::NoToolBarOptions, 0},
    CampoIntero{"NoAddressBar", &TClientConfig::NoAddressBar, 0},
    CampoIntero{"NoToolBar", &TClientConfig::NoToolBar, 0},
    CampoIntero{"NoLinksBar", &TClientConfig::NoLinksBar, 0},
    CampoIntero{"DisableChangePassword", &TClientConfig::DisableChangePassword, 0},
    CampoIntero{"DisableLockWorkstation", &TClientConfig::DisableLockWorkstation, 0},
    CampoIntero{"DisableTaskMgr", &TClientConfig::DisableTaskMgr, 0},
    CampoIntero{"NoFileUrl", &TClientConfig::NoFileUrl, 0},
    CampoIntero{"NoRun", &TClientConfig::NoRun, 0},
    CampoIntero{"NoClose", &TClientConfig::NoClose, 0},
    CampoIntero{"NoLogOff", &TClientConfig::NoLogOff, 0},
};
constexpr std::array kTestiIE{
    CampoTesto{"StartPage", &TClientConfig::StartPage, TClientConfig::startPagePredefinita},
    CampoTesto{"Favorites", &TClientConfig::Favorites, ""},
    CampoTesto{"LinksFolderName", &TClientConfig::LinksFolderName, ""},
};
// Carica alone walks this table. Salva and elencoCampi name the same fields by hand, so a new row
// here needs a line in both.
constexpr std::array kInteriVarie{
    CampoIntero{"IDUtenteCorrente", &TClientConfig::IDUtenteCorrente, 0},
    CampoIntero{"IDSessioneCorrente", &TClientConfig::IDSessioneCorrente, 0},
    CampoIntero{"MainHandle", &TClientConfig::MainHandle, 0},
};

QString k(const char* s) {
    return QString::fromLatin1(s);
}

} // namespace

TClientConfig::TClientConfig(QString cartellaProgramma)
    : m_cartellaProgramma(std::move(cartellaProgramma)) {
    // Needs m_cartellaProgramma already set, because percorsoFile builds the path from it.
    Carica();
}

QString TClientConfig::percorsoFile() const {
    // A folder that ends in a slash gets no second one: the root "/" gives "/" plus the file name,
    // while "/opt/app" gets the separator added.
    if (m_cartellaProgramma.endsWith(QLatin1Char('/')))
        return m_cartellaProgramma + QLatin1String(nomeFile);
    return m_cartellaProgramma + QLatin1Char('/') + QLatin1String(nomeFile);
}

// Overwrites each field whatever it held before, so calling it again drops changes not yet saved.
// It writes nothing to disk.
void TClientConfig::Carica() {
    const IniFile ini = IniFile::carica(percorsoFile());
    PercorsoArchivi = ini.leggi(kVarie, QStringLiteral("PercorsoArchivi"),
                                QString::fromLatin1(percorsoArchiviPredefinito));
    for (const auto& c : kInteriVarie)
        this->*c.campo = leggiIntero(ini, kVarie, k(c.chiave), c.predefinito);
    DominioCorrente = ini.leggi(kVarie, QStringLiteral("DominioCorrente"));
    for (const auto& c : kInteriIE)
        this->*c.campo = leggiIntero(ini, kIE, k(c.chiave), c.predefinito);
    for (const auto& c : kTestiIE)
        this->*c.campo = ini.leggi(kIE, k(c.chiave), k(c.predefinito));
}

void TClientConfig::Salva() const {
    // Starting from the file's present content, not from an empty IniFile, is what preserves the
    // lines that no field stands for.
    IniFile ini = IniFile::carica(percorsoFile());
    ini.scrivi(kVarie, QStringLiteral("PercorsoArchivi"), PercorsoArchivi);
    ini.scrivi(kVarie, QStringLiteral("DominioCorrente"), DominioCorrente);
    ini.scrivi(kVarie, QStringLiteral("IDUtenteCorrente"), QString::number(IDUtenteCorrente));
    ini.scrivi(kVarie, QStringLiteral("IDSessioneCorrente"), QString::number(IDSessioneCorrente));
    ini.scrivi(kVarie, QStringLiteral("MainHandle"), QString::number(MainHandle));
    for (const auto& c : kInteriIE)
        ini.scrivi(kIE, k(c.chiave), QString::number(this->*c.campo));
    for (const auto& c : kTestiIE)
        ini.scrivi(kIE, k(c.chiave), this->*c.campo);
    // Until this call the changes exist only in the local IniFile, so the file on disk is replaced
    // in one step after all the keys are set.
    ini.salva(percorsoFile());
}

// Changes the current directory of the whole process, so relative paths used anywhere afterwards
// resolve against the returned folder.
QString TClientConfig::CartellaProgramma(const ISystemInfo& sistema,
                                         const QString& cartellaInstallazione) {
    QString cartella = cartellaInstallazione;
    // The executable is looked up only when no installation folder is given; a given folder is
    // used even if the program runs from elsewhere.
    if (cartella.isEmpty()) {
        const QString exe = sistema.percorsoEseguibile();
        if (exe.isEmpty())
            throw std::runtime_error("Impossibile determinare la cartella del programma.");
        // Drops the file name: "/opt/app/client" gives "/opt/app".
        cartella = QFileInfo(exe).absolutePath();
    }
    // Removes one trailing slash, so "/opt/app/" becomes "/opt/app". The size test spares the root
    // "/", which would otherwise become empty.
    if (cartella.size() > 1 && cartella.endsWith(QLatin1Char('/')))
        cartella.chop(1);
    // Doubles as the check that the folder exists and can be entered; on failure the caller gets
    // an exception instead of a path.
    if (!QDir::setCurrent(cartella))
        throw std::runtime_error(
            QStringLiteral("Impossibile entrare nella cartella %1.").arg(cartella).toStdString());
    return cartella;
}

// Codes 0 and 6 are both accepted as they are, while 7 or -3 becomes -1, so callers have a single
// value to test for unknown.
int TClientConfig::VersioneWindows(const Installazione& installazione) {
    const int v = installazione.versioneWindows;
    return (v >= 0 && v <= 6) ? v : -1;
}

// Listed by hand because the tables follow the order of the file, not that of the declarations. A
// new field must be added here as well.
QStringList TClientConfig::elencoCampi() const {
    const auto n = [](qint32 v) { return QString::number(v); };
    return {
        QStringLiteral("DominioCorrente=") + DominioCorrente,
        QStringLiteral("PercorsoArchivi=") + PercorsoArchivi,
        QStringLiteral("MainHandle=") + n(MainHandle),
        QStringLiteral("IDUtenteCorrente=") + n(IDUtenteCorrente),
        QStringLiteral("IDSessioneCorrente=") + n(IDSessioneCorrente),
        QStringLiteral("NoToolBarOptions=") + n(NoToolBarOptions),
        QStringLiteral("NoToolBar=") + n(NoToolBar),
        QStringLiteral("NoLinksBar=") + n(NoLinksBar),
        QStringLiteral("NoAddressBar=") + n(NoAddressBar),
        QStringLiteral("DisableChangePassword=") + n(DisableChangePassword),
        QStringLiteral("DisableLockWorkstation=") + n(DisableLockWorkstation),
        QStringLiteral("DisableTaskMgr=") + n(DisableTaskMgr),
        QStringLiteral("NoClose=") + n(NoClose),
        QStringLiteral("NoLogOff=") + n(NoLogOff),
        QStringLiteral("NoFileUrl=") + n(NoFileUrl),
        QStringLiteral("NoRun=") + n(NoRun),
        QStringLiteral("NoFolderOptions=") + n(NoFolderOptions),
        QStringLiteral("NoNetHood=") + n(NoNetHood),
        QStringLiteral("NoControlPanel=") + n(NoControlPanel),
        QStringLiteral("NoViewContextMenu=") + n(NoViewContextMenu),
        QStringLiteral("NoPlacesBar=") + n(NoPlacesBar),
        QStringLiteral("NoFileMRU=") + n(NoFileMRU),
        QStringLiteral("NoDriveTypeAutorun=") + n(NoDriveTypeAutorun),
        QStringLiteral("NoDrives=") + n(NoDrives),
        QStringLiteral("NoViewOnDrive=") + n(NoViewOnDrive),
        QStringLiteral("StartPage=") + StartPage,
        QStringLiteral("Favorites=") + Favorites,
        QStringLiteral("LinksFolderName=") + LinksFolderName,
    };
}

} // namespace zt
