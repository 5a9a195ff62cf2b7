#pragma once

#include "config/Installazione.h"
#include "config/TClientConfig.h"
#include "config/TConfig.h"
#include "platform/codepage/CodePage.h"

#include <QStringList>
#include <memory>
#include <optional>

namespace zt {

class IMessaggi;
class IRegionalSettings;
class ISystemInfo;

// The three settings loaded as at start-up: installation, workstation, shared (from the archive
// folder the workstation settings name). Owns them for the life of the process.
struct Impostazioni {
    Installazione installazione;
    std::unique_ptr<CodePage> codePage;
    QString cartellaProgramma;
    std::unique_ptr<TClientConfig> client;
    std::unique_ptr<TConfig> config;

    // Throws ErroreInstallazione when the installation file is missing or unusable.
    static Impostazioni carica(const ISystemInfo& sistema, const IRegionalSettings& regionali);
    // carica() as a program's start-up uses it: when it fails the reason goes to the standard
    // error and, when there is a screen to read it on (`avviso` given), to the operator; the
    // caller then ends. Empty when it failed.
    static std::optional<Impostazioni> caricaOAvvisa(const ISystemInfo& sistema,
                                                     const IRegionalSettings& regionali,
                                                     IMessaggi* avviso);

    // The support listing of every effective value (no secret in it).
    QStringList elenco() const;
};

} // namespace zt
