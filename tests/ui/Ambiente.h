#pragma once

#include "config/TConfig.h"
#include "finti/FakeRegionalSettings.h"
#include "finti/FakeSystemInfo.h"
#include "platform/codepage/CodePage.h"

#include <QTemporaryDir>
#include <memory>

namespace zt::test {

// Shared settings read from a temporary archive folder, with the shipped default password.
struct AmbienteConfig {
    QTemporaryDir cartella;
    CodePage codePage;
    FakeRegionalSettings regionali;
    FakeSystemInfo sistema;
    std::unique_ptr<TConfig> config;

    AmbienteConfig()
        : config(std::make_unique<TConfig>(cartella.path(), QStringLiteral("pelorinx"),
                                           QStringLiteral("whFrGHOvIO7iWo1eJqfIscpTJXgP"), codePage,
                                           regionali, sistema)) {}
};

} // namespace zt::test
