#pragma once

#include "platform/network/ISchedaRete.h"

namespace zt {

// The cards as the system lists them (QNetworkInterface).
class SchedaReteQt final : public ISchedaRete {
public:
    QString indirizzoFisico(const QString& indirizzoLocale) const override;
};

} // namespace zt
