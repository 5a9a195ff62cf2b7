#pragma once

#include <QAbstractButton>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

class QHBoxLayout;

namespace zt {

// Our bottom bar, standing in for the taskbar: no links, no notification area, no start
// button of its own; while a user is logged in it holds the "Programmi" button copied from the
// main window's start button.
class BarraProgrammi : public QWidget {
    Q_OBJECT
public:
    explicit BarraProgrammi(QWidget* parent = nullptr);

    // Places the bar along the bottom edge of the primary screen.
    void posiziona();
    // Makes a new button from the model's caption, font, glyph, glyph size and style sheet
    // (which carries margin and spacing), in the place of a start button. Without a model the
    // button shows "Programmi" alone.
    void creaPulsante(QAbstractButton* modello);
    void rimuoviPulsante();
    void impostaMenu(QMenu* menu) { m_menu = menu; }
    QToolButton* pulsante() const { return m_pulsante; }

private:
    void apriMenu();

    QHBoxLayout* m_disposizione;
    QPointer<QToolButton> m_pulsante;
    QPointer<QAbstractButton> m_modello;
    QPointer<QMenu> m_menu;
};

// Where the menu opens: left-aligned with the button, above it when the bar is in the lower
// half of the screen, below it otherwise; kept inside the screen.
QPoint posizioneMenu(const QRect& pulsante, const QSize& menu, const QRect& schermo);

} // namespace zt
