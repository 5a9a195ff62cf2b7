/*
 * Moves policy and browser values between the registry store, the client settings and their ini
 * file. The capture copies the current HKEY_CURRENT_USER values into TClientConfig fields and the
 * extensions' visibility into the ini file; the restricting methods then overwrite the store, and
 * the restoring ones write the settings' values back. The capture has to come before the first
 * restriction, otherwise the restrictions would be recorded as the account's own values. Values
 * that a restriction writes and a restore returns are paired by name only, so the lists on both
 * sides must be kept in step.
 */
#include "lockdown/CriteriWindows.h"

#include "config/IniFile.h"
#include "config/TClientConfig.h"
#include "config/TConfig.h"
#include "platform/browser/IBrowser.h"

namespace zt {

namespace {
constexpr auto HKCU = RadiceRegistro::HKEY_CURRENT_USER;
constexpr auto HKLM = RadiceRegistro::HKEY_LOCAL_MACHINE;
// Section of the settings' ini file that holds one entry per browser extension, named after its
// subkey.
const QString kSezioneIE = QStringLiteral("IE");
const QString kDefaultVisible = QStringLiteral("Default Visible");
} // namespace

// Shared by the system policies, the drive masks and the toolbar buttons, so several methods write
// different values of this one key.
const QString CriteriWindows::kExplorer =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer");
const QString CriteriWindows::kSistema =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System");
const QString CriteriWindows::kDialoghiFile =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\ComDlg32");
const QString CriteriWindows::kRestrizioniBarre =
    QStringLiteral("Software\\Policies\\Microsoft\\Internet Explorer\\Toolbars\\Restrictions");
const QString CriteriWindows::kBrowserMain =
    QStringLiteral("Software\\Microsoft\\Internet Explorer\\Main");
const QString CriteriWindows::kBrowserBarre =
    QStringLiteral("Software\\Microsoft\\Internet Explorer\\ToolBar");
// Values under this key are commonly expandable text, such as a path starting with %USERPROFILE%,
// which is why LeggiValoreTesto accepts that type as well as plain text.
const QString CriteriWindows::kCartelleShell =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders");
const QString CriteriWindows::kEstensioni =
    QStringLiteral("SOFTWARE\\Microsoft\\Internet Explorer\\Extensions");
// These values count only while SpecifyDefaultButtons is 1. The restore therefore resets that one
// value to 0 and leaves the buttons' own values as they are.
const QStringList CriteriWindows::kPulsantiBarra = {
    QStringLiteral("Btn_Search"),    QStringLiteral("Btn_Folders"),
    QStringLiteral("Btn_Favorites"), QStringLiteral("Btn_Media"),
    QStringLiteral("Btn_History"),   QStringLiteral("Btn_Fullscreen"),
    QStringLiteral("Btn_Tools"),     QStringLiteral("Btn_MailNews"),
    QStringLiteral("Btn_Size"),      QStringLiteral("Btn_Print"),
    QStringLiteral("Btn_Edit"),      QStringLiteral("Btn_Discussions"),
    QStringLiteral("Btn_Encoding"),  QStringLiteral("Btn_PrintPreview")};

// The registry, the settings and the configuration are kept as references, so they must outlive
// this object.
CriteriWindows::CriteriWindows(IRegistro& registro, TClientConfig& client, const TConfig& config,
                               int versioneWindows)
    : m_registro(registro), m_client(client), m_config(config), m_versioneWindows(versioneWindows) {
}

// The complement is taken on the unsigned type, so it is a plain flip of all 32 bits. With only
// bit 2 enabled, 4 becomes 0xFFFFFFFB, which is -5 as a qint32; with nothing enabled, 0 becomes
// -1, every bit set.
qint32 CriteriWindows::mascheraDrive(qint32 driveAbilitati) {
    return static_cast<qint32>(~static_cast<quint32>(driveAbilitati));
}

bool CriteriWindows::scriviNumeri(const QString& chiave, Numeri numeri) {
    if (!m_registro.puoAprire(HKCU, chiave, true))
        return false;
    // The cast keeps the bit pattern of negative numbers: a drive mask of -5 is stored as
    // 0xFFFFFFFB.
    for (const auto& [nome, valore] : numeri)
        m_registro.scriviDword(HKCU, chiave, QString::fromLatin1(nome),
                               static_cast<quint32>(valore));
    return true;
}

// Unlike scriviNumeri, this gives the caller no sign that the key did not open and nothing was
// written.
void CriteriWindows::scriviTesto(const QString& chiave, const QString& nome,
                                 const QString& valore) {
    if (m_registro.puoAprire(HKCU, chiave, true))
        m_registro.scriviTesto(HKCU, chiave, nome, valore);
}

// Callers put kEstensioni and a backslash in front of each result to reach the extension's key,
// and use the result alone as the entry name in the ini file.
QStringList CriteriWindows::estensioni() {
    if (!m_registro.puoAprire(HKLM, kEstensioni, true))
        return {};
    return m_registro.sottochiavi(HKLM, kEstensioni);
}

// Reading can also write: when the key opens but gives no number, the default is stored, so the
// value exists afterwards. A key that does not open gives the default and stores nothing.
qint32 CriteriWindows::LeggiValoreIntero(const QString& chiave, const QString& nome,
                                         qint32 predefinito) {
    if (!m_registro.puoAprire(HKCU, chiave, true))
        return predefinito;
    // A stored number above 0x7FFFFFFF comes back negative, for example 0xFFFFFFFF as -1;
    // scriviNumeri casts it back to the same bits on restore.
    if (const auto letto = m_registro.leggiDword(HKCU, chiave, nome))
        return static_cast<qint32>(*letto);
    m_registro.scriviDword(HKCU, chiave, nome, static_cast<quint32>(predefinito));
    return predefinito;
}

QString CriteriWindows::LeggiValoreTesto(const QString& chiave, const QString& nome,
                                         const QString& predefinito) {
    if (!m_registro.puoAprire(HKCU, chiave, true))
        return predefinito;
    // The type is asked first because a missing value and one of the wrong type are handled
    // differently: only the latter is overwritten.
    switch (m_registro.tipo(HKCU, chiave, nome)) {
    case TipoValore::Nessuno:
        // The default is deliberately not used here: it is returned only when the key does not
        // open or the value is not text.
        return {};
    case TipoValore::Testo:
    case TipoValore::TestoEspandibile:
        return m_registro.leggiTesto(HKCU, chiave, nome).value_or(QString());
    case TipoValore::Dword:
    case TipoValore::Altro:
        break;
    }
    m_registro.scriviTesto(HKCU, chiave, nome, predefinito);
    return predefinito;
}

// Works in two stages: account values go into the fields of m_client in memory, then the
// machine-wide extensions go straight to the ini file. The method does not call m_client.Salva()
// for the fields.
void CriteriWindows::SalvaImpostazioniWindows() {
    struct Lettura {
        const QString& chiave;
        const char* nome;
        qint32 TClientConfig::*campo;
    };
    // Each row ties a registry value to the field that receives it. NoClose and NoLogOff are
    // captured whatever the Windows version, although they are restricted and restored only on
    // version 5.
    const Lettura numeri[] = {
        {kExplorer, "NoFileUrl", &TClientConfig::NoFileUrl},
        {kExplorer, "NoRun", &TClientConfig::NoRun},
        {kSistema, "DisableChangePassword", &TClientConfig::DisableChangePassword},
        {kSistema, "DisableLockWorkstation", &TClientConfig::DisableLockWorkstation},
        {kSistema, "DisableTaskMgr", &TClientConfig::DisableTaskMgr},
        {kExplorer, "NoClose", &TClientConfig::NoClose},
        {kExplorer, "NoLogOff", &TClientConfig::NoLogOff},
        {kExplorer, "NoViewContextMenu", &TClientConfig::NoViewContextMenu},
        {kExplorer, "NoControlPanel", &TClientConfig::NoControlPanel},
        {kRestrizioniBarre, "NoToolBarOptions", &TClientConfig::NoToolBarOptions},
        {kRestrizioniBarre, "NoLinksBar", &TClientConfig::NoLinksBar},
        {kRestrizioniBarre, "NoAddressBar", &TClientConfig::NoAddressBar},
    };
    // A value missing is written with its default: one save for all of them.
    GruppoRegistro gruppo(m_registro);
    for (const auto& l : numeri)
        m_client.*l.campo = LeggiValoreIntero(l.chiave, QString::fromLatin1(l.nome), 0);

    m_client.StartPage = LeggiValoreTesto(kBrowserMain, QStringLiteral("Start Page"), {});
    m_client.LinksFolderName =
        LeggiValoreTesto(kBrowserBarre, QStringLiteral("LinksFolderName"), {});
    m_client.Favorites = LeggiValoreTesto(kCartelleShell, QStringLiteral("Favorites"), {});
    gruppo.concludi();

    const QStringList nomi = estensioni();
    if (nomi.isEmpty())
        return;
    // Loading the file first and saving it to the same path adds the extension entries to what it
    // already holds.
    IniFile ini = IniFile::carica(m_client.percorsoFile());
    for (const QString& nome : nomi) {
        const QString chiave = kEstensioni + QLatin1Char('\\') + nome;
        if (!m_registro.puoAprire(HKLM, chiave, true))
            continue;
        const TipoValore tipo = m_registro.tipo(HKLM, chiave, kDefaultVisible);
        // A value that is not text has no text to give back: the extension gets no entry, so
        // the close makes it visible, as a newly installed one.
        if (tipo == TipoValore::Dword || tipo == TipoValore::Altro)
            continue;
        // A missing value passes the type test above and gets an entry with empty text, whereas a
        // number gets no entry.
        ini.scrivi(kSezioneIE, nome,
                   m_registro.leggiTesto(HKLM, chiave, kDefaultVisible).value_or(QString()));
    }
    ini.salva(m_client.percorsoFile());
}

// Each name written here is written back from m_client by RipristinaImpostazioniSistema; a policy
// added to one method needs its counterpart in the other.
void CriteriWindows::ApplicaRestrizioniSistema() {
    GruppoRegistro gruppo(m_registro); // one save for the whole run
    // The restore makes the same version test, so on other versions neither method touches these
    // two values.
    if (m_versioneWindows == 5)
        scriviNumeri(kExplorer, {{"NoClose", 1}, {"NoLogOff", 1}});
    scriviNumeri(kExplorer, {{"NoFileUrl", 1},
                             {"NoRun", 1},
                             {"NoFolderOptions", 1},
                             {"NoNetHood", 1},
                             {"NoViewContextMenu", 1},
                             {"NoControlPanel", 1},
                             {"NoDriveTypeAutorun", 253}});
    scriviNumeri(kDialoghiFile, {{"NoPlacesBar", 1}, {"NoFileMRU", 1}});
    scriviNumeri(
        kSistema,
        {{"DisableChangePassword", 1}, {"DisableLockWorkstation", 1}, {"DisableTaskMgr", 1}});
    gruppo.concludi();
}

void CriteriWindows::ApplicaRestrizioniBrowser(bool visualizzaBarraIndirizzi) {
    // The same look the values below give the policies: the bookmarks bar shown, the address
    // bar (and with it the menus) as the user's rights say, the shared home page.
    if (m_browser)
        m_browser->impostaAspetto({.paginaIniziale = m_config.HomePage,
                                   .barraPreferiti = true,
                                   .barraIndirizzi = visualizzaBarraIndirizzi});
    GruppoRegistro gruppo(m_registro);
    // The policy is a negative one, so the flag is inverted: showing the address bar writes 0,
    // hiding it writes 1.
    scriviNumeri(kRestrizioniBarre, {{"NoToolBarOptions", 1},
                                     {"NoLinksBar", 0},
                                     {"NoAddressBar", visualizzaBarraIndirizzi ? 0 : 1}});
    // The key is opened directly instead of through scriviNumeri because the button names come
    // from a list of QString, not from pairs fixed in the source.
    if (m_registro.puoAprire(HKCU, kExplorer, true)) {
        m_registro.scriviDword(HKCU, kExplorer, QStringLiteral("SpecifyDefaultButtons"), 1);
        for (const QString& pulsante : kPulsantiBarra)
            m_registro.scriviDword(HKCU, kExplorer, pulsante, 2);
    }
    scriviTesto(kBrowserMain, QStringLiteral("Start Page"), m_config.HomePage);
    scriviTesto(kBrowserBarre, QStringLiteral("LinksFolderName"), QStringLiteral("Preferiti"));
    // Points the favourites at a folder under the program's own: with a program folder of /opt/zt
    // the value is /opt/zt/Preferiti.
    scriviTesto(kCartelleShell, QStringLiteral("Favorites"),
                m_client.cartellaProgramma() + QStringLiteral("/Preferiti"));
    // The extensions are listed afresh, so one installed since the capture is hidden too; having
    // no ini entry, it gets "Yes" at the restore.
    for (const QString& nome : estensioni()) {
        const QString chiave = kEstensioni + QLatin1Char('\\') + nome;
        if (m_registro.puoAprire(HKLM, chiave, true))
            m_registro.scriviTesto(HKLM, chiave, kDefaultVisible, QStringLiteral("No"));
    }
    gruppo.concludi();
}

// Both values take the same mask, one to hide a drive and the other to block it.
// RipristinaImpostazioniSistema puts them back, not the browser restore.
void CriteriWindows::ImpostaDriveAbilitati(qint32 driveAbilitati) {
    GruppoRegistro gruppo(m_registro); // one save for the whole run
    const qint32 maschera = mascheraDrive(driveAbilitati);
    scriviNumeri(kExplorer, {{"NoDrives", maschera}, {"NoViewOnDrive", maschera}});
    gruppo.concludi();
}

void CriteriWindows::RipristinaImpostazioniBrowser() {
    GruppoRegistro gruppo(m_registro);
    // The settings are saved only if the toolbar key opened; the remaining values are written in
    // either case.
    if (scriviNumeri(kRestrizioniBarre, {{"NoToolBarOptions", m_client.NoToolBarOptions},
                                         {"NoLinksBar", m_client.NoLinksBar},
                                         {"NoAddressBar", m_client.NoAddressBar}}))
        m_client.Salva();
    scriviNumeri(kExplorer, {{"SpecifyDefaultButtons", 0}});
    // Written even when empty, unlike the two folder texts that follow.
    scriviTesto(kBrowserMain, QStringLiteral("Start Page"), m_client.StartPage);
    // An empty folder name or favourites folder would leave the account without favourites
    // (the settings hold empty texts when no capture ever ran): the current value stays.
    if (!m_client.LinksFolderName.isEmpty())
        scriviTesto(kBrowserBarre, QStringLiteral("LinksFolderName"), m_client.LinksFolderName);
    if (!m_client.Favorites.isEmpty())
        scriviTesto(kCartelleShell, QStringLiteral("Favorites"), m_client.Favorites);
    const QStringList nomi = estensioni();
    if (!nomi.isEmpty()) {
        const IniFile ini = IniFile::carica(m_client.percorsoFile());
        for (const QString& nome : nomi) {
            const QString chiave = kEstensioni + QLatin1Char('\\') + nome;
            // An extension captured as "No" goes back to "No"; "Yes" is only the default for a
            // name without an entry.
            if (m_registro.puoAprire(HKLM, chiave, true))
                m_registro.scriviTesto(HKLM, chiave, kDefaultVisible,
                                       ini.leggi(kSezioneIE, nome, QStringLiteral("Yes")));
        }
    }
    gruppo.concludi();
}

void CriteriWindows::RipristinaImpostazioniSistema() {
    GruppoRegistro gruppo(m_registro); // one save for the whole run
    const TClientConfig& c = m_client;
    if (m_versioneWindows == 5)
        scriviNumeri(kExplorer, {{"NoClose", c.NoClose}, {"NoLogOff", c.NoLogOff}});
    // The drive masks set by ImpostaDriveAbilitati are undone here as well, together with the
    // fixed system policies.
    scriviNumeri(kExplorer, {{"NoFileUrl", c.NoFileUrl},
                             {"NoRun", c.NoRun},
                             {"NoFolderOptions", c.NoFolderOptions},
                             {"NoNetHood", c.NoNetHood},
                             {"NoViewContextMenu", c.NoViewContextMenu},
                             {"NoControlPanel", c.NoControlPanel},
                             {"NoDrives", c.NoDrives},
                             {"NoViewOnDrive", c.NoViewOnDrive},
                             {"NoDriveTypeAutorun", c.NoDriveTypeAutorun}});
    scriviNumeri(kDialoghiFile, {{"NoPlacesBar", c.NoPlacesBar}, {"NoFileMRU", c.NoFileMRU}});
    scriviNumeri(kSistema, {{"DisableChangePassword", c.DisableChangePassword},
                            {"DisableLockWorkstation", c.DisableLockWorkstation},
                            {"DisableTaskMgr", c.DisableTaskMgr}});
    gruppo.concludi();
}

} // namespace zt
