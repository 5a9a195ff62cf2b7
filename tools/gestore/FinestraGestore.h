#pragma once

#include <QMainWindow>
#include <QStringList>
#include <functional>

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
    // Pictures for the manual: shows each tab in turn and saves the window as
    // "<cartella>/gestore-<tab title in lower case>.png", one tab per timer tick so that each is
    // laid out and painted first; then calls `fatto` with the files written.
    void salvaSchermate(const QString& cartella, std::function<void(QStringList)> fatto);

private:
    QTabWidget* m_schede;
};

} // namespace zt
