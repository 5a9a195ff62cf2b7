#pragma once

#include <QMainWindow>

class QTabWidget;

namespace zt {

// The operator station's main window: one tab per job of the desk. The tabs are made by the
// composition root and handed over, so that each form knows only its own logic.
class FinestraGestore final : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char* titolo = "Zentorival Gestore";

    explicit FinestraGestore(QWidget* parent = nullptr);

    // Appends a tab; the window takes ownership of the form.
    void aggiungiScheda(QWidget* scheda, const QString& titoloScheda);
    QTabWidget* schede() const { return m_schede; }

private:
    QTabWidget* m_schede;
};

} // namespace zt
