#pragma once

#include "platform/folderwindows/IFolderWindows.h"

#include <QStringList>

namespace zt {

class ConnessioneX11;

// Closes the top-level windows titled like an open file-manager window. A file manager is
// known by its WM_CLASS (instance or class name, ignoring case; "org.gnome.Nautilus" counts as
// "nautilus"). Windows are asked to close with WM_DELETE_WINDOW, as a close box would.
class X11FolderWindows final : public IFolderWindows {
public:
    // classi: the installation's file-manager names (Installazione::fileManager).
    X11FolderWindows(ConnessioneX11& connessione, QStringList classi);
    ~X11FolderWindows() override;
    int chiudiFinestreCartelle() override;

private:
    QStringList m_classi;
    ConnessioneX11& m_connessione;
};

// True when a WM_CLASS name is one of the file managers' names.
bool classeFileManager(const QString& nome, const QStringList& classi);

} // namespace zt
