#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace zt {

// Raised when the computers of the network cannot be listed; the message is Italian.
class ErroreRete : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The network neighbourhood: the computers visible from this workstation, each by its display
// name (a plain name, or a description followed by the name in parentheses).
class IVicinatoRete {
public:
    virtual ~IVicinatoRete() = default;
    // In the order the network gives them. Throws ErroreRete when the list cannot be read.
    virtual QStringList elencaComputer() = 0;
};

// The installation's fixed list `ComputerRete` when it names any computer; otherwise the
// folders under `RadiceRete` (each a computer whose shares are mounted there), by name.
// A missing RadiceRete is an empty network; one that exists but cannot be read is an error.
class VicinatoReteLinux final : public IVicinatoRete {
public:
    VicinatoReteLinux(QStringList computerRete, QString radiceRete);
    QStringList elencaComputer() override;

private:
    QStringList m_computerRete;
    QString m_radiceRete;
};

} // namespace zt
