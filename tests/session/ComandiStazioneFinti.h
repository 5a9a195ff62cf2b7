#pragma once

#include "session/IComandiStazione.h"

#include <QList>
#include <QPair>
#include <QString>

namespace zt::test {

// Records the station's newer commands as the link delivers them.
struct ComandiStazioneFinti final : IComandiStazione {
    QList<QPair<QString, int>> avvisi;
    bool fuori = false;
    QList<bool> spegnimenti; // true for a restart
    void mostraAvviso(const QString& testo, int secondi) override {
        avvisi << qMakePair(testo, secondi);
    }
    void impostaFuoriServizio(bool f) override { fuori = f; }
    bool fuoriServizio() const override { return fuori; }
    void spegni(bool riavvio) override { spegnimenti << riavvio; }
};

} // namespace zt::test
