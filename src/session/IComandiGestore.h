#pragma once

namespace zt {

// What the manager station's commands do on the workstation's session.
class IComandiGestore {
public:
    virtual ~IComandiGestore() = default;
    virtual void ChiudiSessione() = 0;
    // Credit the manager has added to the current user (euro).
    virtual void aggiungiCredito(double importo) = 0;
};

} // namespace zt
