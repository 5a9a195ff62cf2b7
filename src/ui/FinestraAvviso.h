#pragma once

#include <QWidget>

namespace zt {

// A small notice over every other window: it never takes the keyboard focus from the window the
// customer works in, and closes on OK or by itself after the given seconds. It deletes itself
// when closed.
class FinestraAvviso final : public QWidget {
    Q_OBJECT
public:
    FinestraAvviso(const QString& titolo, const QString& testo, int secondi);

protected:
    void showEvent(QShowEvent* evento) override;
};

} // namespace zt
