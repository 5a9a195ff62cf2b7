#pragma once

#include "core/Parti.h"

#include <functional>

class QMenu;

namespace zt {

class MenuProgrammi;

// The permitted-programs model shown in the window's pop-up menu `MenuProgrammi`: after every
// load the menu's entries are rebuilt from the model; a click starts the entry's program.
class ProgrammiFinestra final : public IProgrammi {
public:
    ProgrammiFinestra(MenuProgrammi& modello, std::function<QMenu*()> menu);

    void CaricaListaProgrammi() override;
    bool TerminaProcesso(const QString& nomeFile) override;
    void RipulisciClienti() override;

private:
    MenuProgrammi& m_modello;
    std::function<QMenu*()> m_menu;
};

} // namespace zt
