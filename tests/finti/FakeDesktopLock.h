/*
 * Setters hand the call to NullDesktopLock first and then append a text to chiamate, so a single
 * list shows the order of calls across different methods.
 */
#pragma once

#include "platform/desktop/IDesktopLock.h"

#include <QString>
#include <vector>

namespace zt {

// Records every call in order, for tests of the sequences.
class FakeDesktopLock final : public NullDesktopLock {
public:
    std::vector<QString> chiamate; // "noAltTab=1", "Startbutton", "StartMenu", "rilascia"
    void imposta(ProprietaLock p, bool v) override {
        NullDesktopLock::imposta(p, v);
        chiamate.push_back(QString::fromLatin1(nomeProprieta(p)) + (v ? "=1" : "=0"));
    }
    void impostaStartbutton(QObject* pulsante) override {
        NullDesktopLock::impostaStartbutton(pulsante);
        chiamate.push_back(QStringLiteral("Startbutton"));
    }
    void impostaStartMenu(QObject* menu) override {
        NullDesktopLock::impostaStartMenu(menu);
        chiamate.push_back(QStringLiteral("StartMenu"));
    }
    // Only records: unlike the setters, it does not call the base class.
    void rilascia() override { chiamate.push_back(QStringLiteral("rilascia")); }
};

} // namespace zt
