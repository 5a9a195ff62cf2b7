#pragma once

#include "platform/network/IVicinatoRete.h"

#include <QStringList>

namespace zt {

// For tests: a given list, or a failure.
class FakeVicinatoRete final : public IVicinatoRete {
public:
    QStringList voci;
    bool fallisci = false;
    int chiamate = 0;
    QStringList elencaComputer() override {
        ++chiamate;
        if (fallisci)
            throw ErroreRete("Impossibile leggere l'elenco dei computer della rete");
        return voci;
    }
};

} // namespace zt
