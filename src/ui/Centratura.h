#pragma once

class QWidget;

namespace zt {

// Places a window, frame included, in the middle of its screen. Called when the window is shown,
// once its size is final: Qt's own placement of a dialog without a parent guesses a frame of its
// own and lands off centre where there is none.
void centraSulloSchermo(QWidget& finestra);

} // namespace zt
