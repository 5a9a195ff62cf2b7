#pragma once

#include <QHostAddress>
#include <QString>
#include <functional>

namespace zt {

// The computer name behind a workstation's address, as the workstation writes it into its
// session rows: the host name without domain, at most 15 characters, upper case.
class INomiComputer {
public:
    virtual ~INomiComputer() = default;
    // Calls `risposta` once with the name (empty when unknown); it may be called later, from the
    // event loop, or at once.
    virtual void risolvi(const QHostAddress& indirizzo,
                         std::function<void(const QString&)> risposta) = 0;
};

// A host name reduced as the workstation reduces its own.
QString nomeComputerDaHost(const QString& host);

// Reverse lookup through the system's resolver; a loopback address is this computer.
class NomiComputerDns final : public INomiComputer {
public:
    void risolvi(const QHostAddress& indirizzo,
                 std::function<void(const QString&)> risposta) override;
};

} // namespace zt
