#pragma once

#include <QString>

namespace zt {

class ISystemInfo;
struct Installazione;

// The workstation's own settings, "ClientZentorivalExplorer.ini" in the program folder: where the
// archive is, the current session, and the system values captured before the lock-down.
class TClientConfig {
public:
    static constexpr const char* nomeFile = "ClientZentorivalExplorer.ini";
    static constexpr const char* percorsoArchiviPredefinito =
        "/srv/zentorival/shared/Archivi Zentorival Explorer";
    static constexpr const char* startPagePredefinita = "about:blank";

    // Loads at once from `cartellaProgramma` (the folder fixed at start-up).
    explicit TClientConfig(QString cartellaProgramma);

    QString DominioCorrente;
    QString PercorsoArchivi = QString::fromLatin1(percorsoArchiviPredefinito);
    qint32 MainHandle = 0;
    qint32 IDUtenteCorrente = 0;
    qint32 IDSessioneCorrente = 0;
    qint32 NoToolBarOptions = 0;
    qint32 NoToolBar = 0;
    qint32 NoLinksBar = 0;
    qint32 NoAddressBar = 0;
    qint32 DisableChangePassword = 0;
    qint32 DisableLockWorkstation = 0;
    qint32 DisableTaskMgr = 0;
    qint32 NoClose = 0;
    qint32 NoLogOff = 0;
    qint32 NoFileUrl = 0;
    qint32 NoRun = 0;
    qint32 NoFolderOptions = 0;
    qint32 NoNetHood = 0;
    qint32 NoControlPanel = 0;
    qint32 NoViewContextMenu = 0;
    qint32 NoPlacesBar = 0;
    qint32 NoFileMRU = 0;
    qint32 NoDriveTypeAutorun = 145;
    qint32 NoDrives = 0;
    qint32 NoViewOnDrive = 0;
    QString StartPage = QString::fromLatin1(startPagePredefinita);
    QString Favorites;
    QString LinksFolderName;

    // Every field from the file; a missing file or value gives the default.
    void Carica();
    // Every field to the file, other lines kept. Throws ErroreScrittura.
    void Salva() const;
    QString percorsoFile() const;
    const QString& cartellaProgramma() const { return m_cartellaProgramma; }

    // Folder of the running executable, made the current directory. Throws std::runtime_error
    // when it cannot be determined or entered.
    // `cartellaInstallazione` (the installation's CartellaProgramma) when set, otherwise the
    // executable's folder.
    static QString CartellaProgramma(const ISystemInfo& sistema,
                                     const QString& cartellaInstallazione = {});
    // The installation's version code (0..6), or -1 for any other value.
    static int VersioneWindows(const Installazione& installazione);

    // Every field as "<name>=<value>" in declaration order (support output).
    QStringList elencoCampi() const;

private:
    QString m_cartellaProgramma;
};

} // namespace zt
