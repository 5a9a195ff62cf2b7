#pragma once

#include "platform/display/IAccessoDisplay.h"

#include <QStringList>

namespace zt {

// Records renewals and revocations in order ("rinnova", "revoca"); `riesce` makes renewals fail.
class FakeAccessoDisplay final : public IAccessoDisplay {
public:
    bool riesce = true;
    QStringList chiamate;
    int attive = 0; // authorisations made and not revoked

    bool rinnova() override {
        revoca();
        chiamate << QStringLiteral("rinnova");
        if (riesce)
            ++attive;
        return riesce;
    }
    void revoca() override {
        if (attive == 0)
            return;
        chiamate << QStringLiteral("revoca");
        --attive;
    }
    QString file() const override { return QStringLiteral("/finto/accesso-display"); }
};

} // namespace zt
