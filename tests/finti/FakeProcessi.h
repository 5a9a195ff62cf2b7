#pragma once

#include "platform/processes/IProcessi.h"

#include <QStringList>
#include <optional>

namespace zt {

// Records the calls; starts and ends nothing.
class FakeProcessi final : public IProcessi {
public:
    QStringList avviati;
    QStringList terminati;
    bool avvioRiesce = true;
    std::optional<bool> esitoTermina;

    bool avvia(const QString& percorso) override {
        avviati << percorso;
        return avvioRiesce;
    }
    std::optional<bool> termina(const QString& nome) override {
        terminati << nome;
        return esitoTermina;
    }
};

} // namespace zt
