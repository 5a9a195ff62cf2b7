#pragma once

#include <QString>

namespace zt {

// Facts about the running system.
class ISystemInfo {
public:
    virtual ~ISystemInfo() = default;
    // Host name without domain, at most 15 characters; empty when it cannot be read.
    virtual QString nomeComputer() const = 0;
    // Full path of the running executable; empty when it cannot be read.
    virtual QString percorsoEseguibile() const = 0;
};

class LinuxSystemInfo final : public ISystemInfo {
public:
    QString nomeComputer() const override;
    QString percorsoEseguibile() const override;
};

} // namespace zt
