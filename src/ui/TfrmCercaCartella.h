#pragma once

#include <QDialog>
#include <QString>

class QFileSystemModel;
class QTreeView;

namespace zt {

// Folder browser over the whole file tree, rooted at "/" so network mounts are reachable.
class TfrmCercaCartella : public QDialog {
    Q_OBJECT
public:
    // The tree opens at `cartellaIniziale`.
    explicit TfrmCercaCartella(const QString& cartellaIniziale, QWidget* parent = nullptr);

    QString CartellaScelta; // the folder chosen with "Conferma"; empty after "Annulla"

    void btConfermaClick();
    void btAnnullaClick();

private:
    QFileSystemModel* m_modello;
    QTreeView* m_albero;
};

// Opens the folder browser at `cartellaIniziale` ("/" when it is not an existing folder) and
// returns the chosen folder, or `cartellaIniziale` when nothing was chosen.
QString ScegliCartella(const QString& cartellaIniziale, QWidget* parent = nullptr);

// Where the folder browser starts for a saved folder.
QString cartellaInizioAlbero(const QString& cartellaIniziale);

} // namespace zt
