#pragma once

#include "app/ServiziFinestra.h"

namespace zt {

// The on-screen administrator password and configuration dialogs, without a parent so that
// they are centred on the screen.
class DialoghiOperatore final : public IDialoghiOperatore {
public:
    DialoghiOperatore(const TConfig& config, TClientConfig& client, IMessaggi& messaggi)
        : m_config(config), m_client(client), m_messaggi(messaggi) {}

    bool chiediPasswordAmministratore() override;
    void mostraConfigurazione() override;

private:
    const TConfig& m_config;
    TClientConfig& m_client;
    IMessaggi& m_messaggi;
};

} // namespace zt
