#pragma once

#include <QString>

namespace zt {

// The customers' way onto the display: an authorisation of their own, weaker than the
// client's, kept in a file only this account reads. The customers' starter copies that file
// for the programs it runs; without it they cannot connect at all.
class IAccessoDisplay {
public:
    virtual ~IAccessoDisplay() = default;
    // Makes a new authorisation in place of the previous one (revoked first) and writes it to
    // the file; false, with no file left, when the display refused it.
    virtual bool rinnova() = 0;
    // Revokes the authorisation, which closes every connection made with it, empties the
    // display's selections (the clipboard), and removes the file. Nothing happens when there is
    // none.
    virtual void revoca() = 0;
    // The file the starter reads.
    virtual QString file() const = 0;
};

} // namespace zt
