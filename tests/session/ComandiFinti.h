#pragma once

#include "session/IComandiGestore.h"

#include <QList>
#include <functional>

namespace zt::test {

// Records the manager's commands as the link delivers them.
struct ComandiFinti final : IComandiGestore {
    int chiusure = 0;
    QList<double> crediti;
    std::function<void()> allaChiusura; // e.g. the modal message box after a close
    void ChiudiSessione() override {
        ++chiusure;
        if (allaChiusura)
            std::exchange(allaChiusura, nullptr)();
    }
    void aggiungiCredito(double importo) override { crediti << importo; }
};

} // namespace zt::test
