#pragma once

#include "app/ServiziFinestra.h"

#include <functional>

namespace zt {

// The on-screen administrator password and configuration dialogs, without a parent so that
// they are centred on the screen.
class DialoghiOperatore final : public IDialoghiOperatore {
public:
    DialoghiOperatore(const TConfig& config, TClientConfig& client, IMessaggi& messaggi)
        : m_config(config), m_client(client), m_messaggi(messaggi) {}

    bool chiediPasswordAmministratore() override;
    void mostraConfigurazione() override;
    // Told after every administrator password dialog: accepted or not, and how many wrong
    // passwords were typed (for the operations' trail).
    void quandoChiesta(std::function<void(bool accettata, int rifiutate)> f) {
        m_esito = std::move(f);
    }

private:
    const TConfig& m_config;
    TClientConfig& m_client;
    IMessaggi& m_messaggi;
    std::function<void(bool, int)> m_esito;
};

} // namespace zt
