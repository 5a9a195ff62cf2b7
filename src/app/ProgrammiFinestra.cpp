/*
 * Keeps the window's pop-up menu in step with the model of permitted programs. Loading refreshes
 * the model first and then rebuilds the menu from it; without a menu only the model is loaded.
 */
#include "app/ProgrammiFinestra.h"

#include "lockdown/MenuProgrammi.h"

#include <QIcon>
#include <QMenu>

namespace zt {

ProgrammiFinestra::ProgrammiFinestra(MenuProgrammi& modello, std::function<QMenu*()> menu)
    : m_modello(modello), m_menu(std::move(menu)) {}

void ProgrammiFinestra::CaricaListaProgrammi() {
    m_modello.CaricaListaProgrammi();
    QMenu* menu = m_menu ? m_menu() : nullptr;
    if (!menu)
        return;
    menu->clear();
    const QStringList& immagini = m_modello.immagini();
    for (const MenuProgrammi::Voce& voce : m_modello.voci()) {
        // An index outside the image list gives an entry without an icon.
        const QString icona = voce.indiceImmagine >= 0 && voce.indiceImmagine < immagini.size()
                                  ? immagini[voce.indiceImmagine]
                                  : QString();
        QAction* azione =
            menu->addAction(icona.isEmpty() ? QIcon() : QIcon::fromTheme(icona), voce.caption);
        // The tag is copied because the click comes long after voce, a reference into the model's
        // list, has gone.
        const int tag = voce.tag;
        QObject::connect(azione, &QAction::triggered, menu,
                         [this, tag] { m_modello.PopupMenuitemclick(tag); });
    }
}

bool ProgrammiFinestra::TerminaProcesso(const QString& nomeFile) {
    return m_modello.TerminaProcesso(nomeFile);
}

void ProgrammiFinestra::RipulisciClienti() {
    m_modello.RipulisciClienti();
}

} // namespace zt
