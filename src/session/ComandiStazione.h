#pragma once

#include "session/IComandiStazione.h"

#include <QString>
#include <functional>

namespace zt {

class IAlimentazione;
class IMessaggi;
class StatoServizio;

// The workstation's answers to the station's newer commands: the desk's message as a notice that
// leaves the keyboard to the customer, the out-of-service state kept on disk and shown by the
// login window, and switching off or restarting after the open session is closed and charged.
class ComandiStazione final : public IComandiStazione {
public:
    struct Servizi {
        IMessaggi& messaggi;
        StatoServizio& servizio;
        IAlimentazione& alimentazione;
        // Ends and charges the open session, if any (the session's logout).
        std::function<void()> chiudiSessione;
        // The login window says whether the workstation is out of service.
        std::function<void(bool)> mostraServizio;
    };

    explicit ComandiStazione(Servizi servizi);

    void mostraAvviso(const QString& testo, int secondi) override;
    void impostaFuoriServizio(bool fuori) override;
    bool fuoriServizio() const override;
    void spegni(bool riavvio) override;

    static constexpr const char* titoloAvviso = "Messaggio";

private:
    Servizi m_s;
};

} // namespace zt
