/*
 * Passes the operator's two dialogs to the free functions of the same names, and reports each
 * password outcome to a listener if one is set.
 */
#include "app/DialoghiOperatore.h"

#include "ui/TfrmBrowserAdminLogin.h"
#include "ui/TfrmClientConfig.h"

namespace zt {

bool DialoghiOperatore::chiediPasswordAmministratore() {
    int rifiutate = 0;
    const bool accettata =
        zt::chiediPasswordAmministratore(m_config, m_messaggi, nullptr, &rifiutate);
    if (m_esito)
        m_esito(accettata, rifiutate);
    return accettata;
}

void DialoghiOperatore::mostraConfigurazione() {
    zt::mostraConfigurazione(m_client);
}

} // namespace zt
