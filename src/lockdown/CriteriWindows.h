#pragma once

#include "core/Parti.h"
#include "platform/registry/IRegistro.h"

#include <QString>
#include <initializer_list>
#include <utility>

namespace zt {

class IBrowser;
class TClientConfig;
class TConfig;

// The account's policy values and browser settings in the registry store: captured once, the
// logged-out restrictions at every start, the user's browser and drive values at every login,
// and the workstation's own values written back at the close and at the end. The browser
// does not read the store: the look the login grants reaches it as an AspettoBrowser.
// Keys that cannot be opened are skipped; a write that fails on an opened key throws
// ErroreRegistro to the caller.
class CriteriWindows final : public IRestrizioniUtente, public ICriteriSistema {
public:
    static const QString kExplorer;
    static const QString kSistema;
    static const QString kDialoghiFile;
    static const QString kRestrizioniBarre;
    static const QString kBrowserMain;
    static const QString kBrowserBarre;
    static const QString kCartelleShell;
    static const QString kEstensioni; // under HKEY_LOCAL_MACHINE
    static const QStringList kPulsantiBarra;

    // `versioneWindows`: TClientConfig::VersioneWindows of the installation.
    CriteriWindows(IRegistro& registro, TClientConfig& client, const TConfig& config,
                   int versioneWindows);

    // The browser that gets the look ApplicaRestrizioniBrowser grants; without one only the
    // store is written.
    void collega(IBrowser& browser) { m_browser = &browser; }

    void SalvaImpostazioniWindows() override;
    void ApplicaRestrizioniSistema() override;
    void ApplicaRestrizioniBrowser(bool visualizzaBarraIndirizzi) override;
    void ImpostaDriveAbilitati(qint32 driveAbilitati) override;
    void RipristinaImpostazioniBrowser() override;
    void RipristinaImpostazioniSistema() override;

    // A number of a key under HKEY_CURRENT_USER; a missing value or one of another type is
    // replaced by the default.
    qint32 LeggiValoreIntero(const QString& chiave, const QString& nome, qint32 predefinito);
    // A text of a key under HKEY_CURRENT_USER, unexpanded; a missing value reads as empty and
    // is left missing, a value of another type is replaced by the default.
    QString LeggiValoreTesto(const QString& chiave, const QString& nome,
                             const QString& predefinito);

    // The drives' bits complemented: a set bit hides and blocks that drive.
    static qint32 mascheraDrive(qint32 driveAbilitati);

private:
    using Numeri = std::initializer_list<std::pair<const char*, qint32>>;
    // Writes the numbers in order when the key opens; false when it does not.
    bool scriviNumeri(const QString& chiave, Numeri numeri);
    void scriviTesto(const QString& chiave, const QString& nome, const QString& valore);
    // The extensions' subkeys, full paths; empty when the extensions key does not open.
    QStringList estensioni();

    IRegistro& m_registro;
    TClientConfig& m_client;
    const TConfig& m_config;
    int m_versioneWindows;
    IBrowser* m_browser = nullptr;
};

} // namespace zt
