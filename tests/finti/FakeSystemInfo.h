#pragma once

#include "platform/sysinfo/ISystemInfo.h"

#include <QString>

namespace zt {

// A fixed computer name and executable path.
class FakeSystemInfo final : public ISystemInfo {
public:
    QString nome = QStringLiteral("postazione01");
    QString eseguibile = QStringLiteral("/opt/zentorival/zentorival-explorer");
    QString nomeComputer() const override { return nome; }
    QString percorsoEseguibile() const override { return eseguibile; }
};

} // namespace zt
