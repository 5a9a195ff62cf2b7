/*
 * Centres a window from its outer frame size and its screen's full geometry, falling back to the
 * primary screen.
 */
#include "ui/Centratura.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace zt {

void centraSulloSchermo(QWidget& finestra) {
    const QScreen* schermo = finestra.screen();
    if (!schermo)
        schermo = QGuiApplication::primaryScreen();
    if (!schermo)
        return;
    const QRect area = schermo->geometry();
    const QSize esterno = finestra.frameGeometry().size();
    // On a 1920-wide screen starting at x 1920, a 400-wide window lands at 1920 + 760 = 2680.
    finestra.move(area.x() + (area.width() - esterno.width()) / 2,
                  area.y() + (area.height() - esterno.height()) / 2);
}

} // namespace zt
