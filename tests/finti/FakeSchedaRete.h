#pragma once

#include "platform/network/ISchedaRete.h"

#include <QString>

namespace zt {

// One fixed card address, whatever the local address; records the address it was asked about.
class FakeSchedaRete final : public ISchedaRete {
public:
    QString mac = QStringLiteral("52:54:00:12:34:56");
    mutable QString chiesto;
    QString indirizzoFisico(const QString& indirizzoLocale) const override {
        chiesto = indirizzoLocale;
        return mac;
    }
};

} // namespace zt
