#pragma once

#include "platform/processes/IProcessi.h"

#include <QStringList>
#include <functional>
#include <optional>

namespace zt {

// Records the calls; starts and ends nothing.
class FakeProcessi final : public IProcessi {
public:
    QStringList avviati;
    QStringList terminati;
    bool avvioRiesce = true;
    std::optional<bool> esitoTermina;
    int ripuliture = 0;
    std::function<void()> allaRipulitura; // sees the other fakes at the moment of the wipe

    bool avvia(const QString& percorso) override {
        avviati << percorso;
        return avvioRiesce;
    }
    std::optional<bool> termina(const QString& nome) override {
        terminati << nome;
        return esitoTermina;
    }
    std::optional<bool> ripulisci() override {
        ++ripuliture;
        if (allaRipulitura)
            allaRipulitura();
        return true;
    }
};

} // namespace zt
