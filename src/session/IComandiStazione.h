#pragma once

#include <QString>

namespace zt {

// What the commands of a station that has announced itself do on the workstation: the
// customer's message, out of service, switching off. The close and the credit are
// IComandiGestore's, which older managers send too.
class IComandiStazione {
public:
    virtual ~IComandiStazione() = default;
    // A text from the desk, on top of the customer's screen for at most `secondi` seconds.
    virtual void mostraAvviso(const QString& testo, int secondi) = 0;
    // Out of service (true) or back in service: kept across restarts of the client.
    virtual void impostaFuoriServizio(bool fuori) = 0;
    virtual bool fuoriServizio() const = 0;
    // Switch the computer off, or restart it; an open session is ended and charged first.
    virtual void spegni(bool riavvio) = 0;
};

} // namespace zt
