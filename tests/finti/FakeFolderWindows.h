#pragma once

#include "platform/folderwindows/IFolderWindows.h"

namespace zt {

// Counts the requests; closes nothing.
class FakeFolderWindows final : public IFolderWindows {
public:
    int chiamate = 0;
    int chiudiFinestreCartelle() override {
        ++chiamate;
        return 0;
    }
};

} // namespace zt
