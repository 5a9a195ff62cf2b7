#include "app/DialoghiOperatore.h"

#include "ui/TfrmBrowserAdminLogin.h"
#include "ui/TfrmClientConfig.h"

namespace zt {

bool DialoghiOperatore::chiediPasswordAmministratore() {
    return ChiediPasswordAmministratore(m_config, m_messaggi);
}

void DialoghiOperatore::mostraConfigurazione() {
    MostraConfigurazione(m_client);
}

} // namespace zt
