/*
 * Loads the installation, workstation and shared settings in the order they depend on each other,
 * and lists the values in effect. carica builds each object from the ones before it: the
 * installation gives the code page and the program folder, the folder gives the workstation
 * settings, and these give the archive folder for the shared ones. caricaOAvvisa wraps it for
 * start-up and turns an exception into a message and an empty result.
 */
#include "config/Impostazioni.h"

#include "platform/messages/IMessaggi.h"
#include "platform/regional/IRegionalSettings.h"
#include "platform/sysinfo/ISystemInfo.h"

#include <QDir>
#include <cstdio>

namespace zt {
namespace {

// Uses "." whatever the regional separator is, so the listing reads the same on every station.
QString numero(double v) {
    return QString::number(v, 'g', 15);
}
QString flag(bool v) {
    return v ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

Impostazioni Impostazioni::carica(const ISystemInfo& sistema, const IRegionalSettings& regionali) {
    Impostazioni imp;
    imp.installazione = Installazione::carica();
    imp.codePage = std::make_unique<CodePage>(imp.installazione.codePage);
    try {
        imp.cartellaProgramma =
            TClientConfig::CartellaProgramma(sistema, imp.installazione.cartellaProgramma);
    } catch (const std::exception&) {
        // A program folder that cannot be determined does not stop the start: the current
        // directory takes its place.
        imp.cartellaProgramma = QStringLiteral(".");
    }
    imp.client = std::make_unique<TClientConfig>(imp.cartellaProgramma);
    // Must follow the creation of `client`, whose PercorsoArchivi says where the shared settings
    // are. The code page is held through a pointer, so its address stays the same when `imp` is
    // moved to the caller.
    imp.config = std::make_unique<TConfig>(
        imp.client->PercorsoArchivi, imp.installazione.passwordPredefinita,
        imp.installazione.chiaveCodifica, *imp.codePage, regionali, sistema);
    return imp;
}

std::optional<Impostazioni> Impostazioni::caricaOAvvisa(const ISystemInfo& sistema,
                                                        const IRegionalSettings& regionali,
                                                        IMessaggi* avviso) {
    try {
        return carica(sistema, regionali);
    } catch (const std::exception& e) {
        // Written before the message box, so the reason is already on the standard error while the
        // box waits, and is there also without a screen.
        std::fprintf(stderr, "%s\n", e.what());
        if (avviso)
            avviso->messageBox(QString::fromLocal8Bit(e.what()));
        return std::nullopt;
    }
}

// Needs an object filled by carica: `client` and `config` are dereferenced without a test and are
// null in a default-made one. AdminPassword is shown only as a marker telling whether it equals
// the predefined one.
QStringList Impostazioni::elenco() const {
    QStringList out;
    for (const QString& campo : client->elencoCampi())
        out << QStringLiteral("TClientConfig.") + campo;
    const TConfig& c = *config;
    out << QStringLiteral("TConfig.DisconnessioneCreditoEsaurito=") +
               flag(c.DisconnessioneCreditoEsaurito)
        << QStringLiteral("TConfig.NavigazioneGratis=") + flag(c.NavigazioneGratis)
        << QStringLiteral("TConfig.CostoOrario=") + numero(c.CostoOrario)
        << QStringLiteral("TConfig.AddebitoAllaConnessione=") + numero(c.AddebitoAllaConnessione)
        << QStringLiteral("TConfig.CartellaArchivi=") + c.CartellaArchivi
        << QStringLiteral("TConfig.HomePage=") + c.HomePage
        << QStringLiteral("TConfig.AdminPassword=") + (c.AdminPassword == c.PasswordPredefinita()
                                                           ? QStringLiteral("<predefinita>")
                                                           : QStringLiteral("<impostata>"))
        << QStringLiteral("TConfig.NomeHostServer=") + c.NomeHostServer
        << QStringLiteral("TConfig.DisconnectMinutes=") + QString::number(c.DisconnectMinutes)
        << QStringLiteral("TConfig.MinutiAvvisoCredito=") + QString::number(c.MinutiAvvisoCredito)
        << QStringLiteral("CartellaProgramma=") + cartellaProgramma
        << QStringLiteral("VersioneWindows=") +
               QString::number(TClientConfig::VersioneWindows(installazione));
    return out;
}

} // namespace zt
