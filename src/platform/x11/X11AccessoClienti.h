#pragma once

#include "platform/display/IAccessoDisplay.h"

#include <QByteArray>

namespace zt {

class ConnessioneX11;

// The customers' authorisation made with the X server's SECURITY extension: an untrusted
// MIT-MAGIC-COOKIE-1. A client connected with it sees and touches only the windows of clients
// that connected the same way: it cannot close the client's connection, read or inject its
// keys and clicks, grab the keyboard or take pictures of its windows (XTEST, RECORD,
// XInputExtension and MIT-SHM are hidden from it). It never expires by itself: it is revoked
// (its programs' connections close with it) and made anew for each customer session.
//
// The file is written in Xauthority format (one entry for this display, any address), mode
// 0600, atomically, in a folder the caller chose (this account's run-time folder).
class X11AccessoClienti final : public IAccessoDisplay {
public:
    X11AccessoClienti(ConnessioneX11& x11, QString file);
    ~X11AccessoClienti() override;
    X11AccessoClienti(const X11AccessoClienti&) = delete;
    X11AccessoClienti& operator=(const X11AccessoClienti&) = delete;

    bool rinnova() override;
    void revoca() override;
    QString file() const override { return m_file; }

    // One Xauthority entry for display `numero` on any address (family FamilyWild).
    static QByteArray voceXauthority(const QByteArray& numero, const QByteArray& nome,
                                     const QByteArray& dati);

private:
    ConnessioneX11& m_x11;
    QString m_file;
    unsigned long m_id = 0; // the server's id of the authorisation in force, 0 when none
};

} // namespace zt
