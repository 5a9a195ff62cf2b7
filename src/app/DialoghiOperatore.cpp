#include "app/DialoghiOperatore.h"

#include "ui/TfrmBrowserAdminLogin.h"
#include "ui/TfrmClientConfig.h"

namespace zt {

bool DialoghiOperatore::chiediPasswordAmministratore() {
    return zt::chiediPasswordAmministratore(m_config, m_messaggi);
}

void DialoghiOperatore::mostraConfigurazione() {
    zt::mostraConfigurazione(m_client);
}

} // namespace zt
