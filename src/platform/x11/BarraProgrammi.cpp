/*
 * A frameless strip that stays on top along the bottom of the primary screen and holds at most one
 * button, which opens a menu set from outside. creaPulsante copies the model's look once, so later
 * changes to the model show only after another call. Button, model and menu are held by QPointer:
 * one destroyed elsewhere reads as null and is passed over.
 */
#include "platform/x11/BarraProgrammi.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QScreen>
#include <QToolButton>
#include <algorithm>

namespace zt {

namespace {
constexpr int altezzaMinima = 30;
constexpr int bordo = 2;
} // namespace

QPoint posizioneMenu(const QRect& pulsante, const QSize& menu, const QRect& schermo) {
    const bool sopra = pulsante.center().y() > schermo.center().y();
    // With a button whose top is at 1052 in the lower half and a menu 300 high, y is 752. QRect's
    // bottom() is the last row inside, hence the + 1 below the button.
    int y = sopra ? pulsante.top() - menu.height() : pulsante.bottom() + 1;
    // The inner max keeps the upper bound from falling under the lower one, which std::clamp does
    // not allow; a menu taller than the screen starts at its top.
    y = std::clamp(y, schermo.top(), std::max(schermo.top(), schermo.bottom() + 1 - menu.height()));
    int x = std::clamp(pulsante.left(), schermo.left(),
                       std::max(schermo.left(), schermo.right() + 1 - menu.width()));
    return {x, y};
}

BarraProgrammi::BarraProgrammi(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus),
      m_disposizione(new QHBoxLayout(this)) {
    setObjectName(QStringLiteral("barraProgrammi"));
    setWindowTitle(QStringLiteral("Zentorival Explorer"));
    setAutoFillBackground(true);
    m_disposizione->setContentsMargins(bordo, bordo, bordo, bordo);
    m_disposizione->addStretch(1);
}

void BarraProgrammi::posiziona() {
    const QScreen* schermo = QGuiApplication::primaryScreen();
    if (!schermo)
        return;
    const QRect area = schermo->geometry();
    int altezza = altezzaMinima;
    if (m_pulsante)
        altezza = std::max(altezza, m_pulsante->height() + 2 * bordo);
    // On a screen 1080 high, bottom() is 1079 and a bar of 30 starts at 1050.
    setGeometry(area.left(), area.bottom() + 1 - altezza, area.width(), altezza);
}

void BarraProgrammi::creaPulsante(QAbstractButton* modello) {
    rimuoviPulsante();
    m_modello = modello;
    auto* p = new QToolButton(this);
    p->setObjectName(QStringLiteral("pulsanteProgrammi"));
    p->setFocusPolicy(Qt::NoFocus);
    p->setAutoRaise(false);
    if (modello) {
        p->setText(modello->text());
        p->setFont(modello->font());
        p->setIcon(modello->icon());
        p->setIconSize(modello->iconSize());
        p->setStyleSheet(modello->styleSheet());
        // A model with no usable size yet lends its size hint.
        p->setFixedSize(modello->size().isValid() && !modello->size().isEmpty()
                            ? modello->size()
                            : modello->sizeHint());
    } else {
        p->setText(QStringLiteral("Programmi"));
    }
    p->setToolButtonStyle(p->icon().isNull() ? Qt::ToolButtonTextOnly
                                             : Qt::ToolButtonTextBesideIcon);
    connect(p, &QToolButton::clicked, this, &BarraProgrammi::apriMenu);
    // Index 0 puts the button before the stretch, which keeps it at the left.
    m_disposizione->insertWidget(0, p);
    m_pulsante = p;
    // Only after m_pulsante is set, since the bar's height depends on the button.
    posiziona();
    p->show();
}

void BarraProgrammi::rimuoviPulsante() {
    if (!m_pulsante)
        return;
    m_pulsante->hide();
    m_disposizione->removeWidget(m_pulsante);
    // Later: the button may be the one whose click is being handled.
    m_pulsante->deleteLater();
    m_pulsante = nullptr;
}

void BarraProgrammi::apriMenu() {
    if (m_modello) {
        QWidget* finestra = m_modello->window();
        finestra->raise();
        finestra->activateWindow();
    }
    if (!m_menu || !m_pulsante)
        return;
    const QRect pulsante(m_pulsante->mapToGlobal(QPoint(0, 0)), m_pulsante->size());
    const QScreen* schermo = m_pulsante->screen();
    const QRect area = schermo ? schermo->geometry() : QRect(pulsante.topLeft(), QSize(1, 1));
    m_menu->popup(posizioneMenu(pulsante, m_menu->sizeHint(), area));
}

} // namespace zt
