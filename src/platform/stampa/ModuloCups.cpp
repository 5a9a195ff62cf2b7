// The print server's module: the client loads it the first time a session looks at the queue,
// so that libcups and what it brings (TLS, Kerberos) are not in memory at the login window.
#include "platform/stampa/CodaCups.h"
#include "platform/stampa/ModuliStampa.h"

extern "C" Q_DECL_EXPORT zt::ICodaStampa*
zt_crea_coda_cups(const QString* coda, const QString* server, zt::CodaCups::ContaPagine conta) {
    return new zt::CodaCups(*coda, *server, conta);
}
