#pragma once

#include "session/IComandiGestore.h"

#include <QList>

namespace zt::test {

// Records the manager's commands as the link delivers them.
struct ComandiFinti final : IComandiGestore {
    int chiusure = 0;
    QList<double> crediti;
    void ChiudiSessione() override { ++chiusure; }
    void AggiungiCredito(double importo) override { crediti << importo; }
};

} // namespace zt::test
