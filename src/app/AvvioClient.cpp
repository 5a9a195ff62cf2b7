#include "app/RigaComando.h"

#include "config/Impostazioni.h"
#include "platform/regional/IRegionalSettings.h"
#include "platform/sysinfo/ISystemInfo.h"

#include <QCoreApplication>
#include <cstdio>

namespace zt {

// Until the windows exist, the client checks its settings and says what it would do.
int avviaClient(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    try {
        LinuxSystemInfo sistema;
        SystemRegionalSettings regionali;
        const Impostazioni imp = Impostazioni::carica(sistema, regionali);
        std::fprintf(stdout, "Impostazioni caricate; archivio in %s\n",
                     qPrintable(imp.client->PercorsoArchivi));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}

} // namespace zt
