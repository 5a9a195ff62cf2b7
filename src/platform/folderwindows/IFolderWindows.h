#pragma once

#include <QStringList>

namespace zt {

// Open file-manager (folder) windows on the desktop.
class IFolderWindows {
public:
    virtual ~IFolderWindows() = default;
    // Closes every top-level window whose title equals the title of a file-manager window.
    // Returns how many windows were asked to close.
    virtual int chiudiFinestreCartelle() = 0;
};

} // namespace zt
