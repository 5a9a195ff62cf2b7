/*
 * Chooses between printing something and starting the workstation client. Every branch in the loop
 * returns, so only the first argument counts: "--version --help" prints just the version. The
 * client starts when there are no arguments at all. Requested output goes to stdout with exit code
 * 0, while an unknown option or settings that cannot be loaded give 2.
 */
#include "app/RigaComando.h"

#include "config/Impostazioni.h"
#include "platform/regional/IRegionalSettings.h"
#include "platform/sysinfo/ISystemInfo.h"

#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <cstring>

namespace zt {
namespace {

// Writes UTF-8 whatever the locale is, so accented letters in the settings come out the same
// everywhere.
void stampa(const QString& testo) {
    const QByteArray b = testo.toUtf8();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stdout);
    std::fputc('\n', stdout);
}

const char* kAiuto =
    "Uso: zentorival-explorer [opzione]\n"
    "\n"
    "Client della postazione Zentorival Explorer: blocca il desktop, autentica il cliente\n"
    "(nome e password o smart card), addebita il tempo di connessione e controlla la\n"
    "navigazione.\n"
    "\n"
    "Opzioni:\n"
    "  --configurazione  stampa le impostazioni effettive (installazione, postazione,\n"
    "                    condivise) ed esce, senza aprire finestre, archivio o rete\n"
    "  --help            mostra questo aiuto\n"
    "  --version         mostra la versione\n"
    "\n"
    "Le impostazioni di installazione si leggono da /etc/zentorival/installazione.ini o dal\n"
    "file indicato dalla variabile ZENTORIVAL_INSTALLAZIONE.\n";

} // namespace

int eseguiRigaComando(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kAiuto, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("zentorival-explorer %s\n", ZT_VERSIONE);
            return 0;
        }
        if (std::strcmp(argv[i], "--configurazione") == 0) {
            // A core application is enough for the settings and needs no display, so this option
            // also works from a plain terminal.
            QCoreApplication app(argc, argv);
            LinuxSystemInfo sistema;
            SystemRegionalSettings regionali;
            const auto imp = Impostazioni::caricaOAvvisa(sistema, regionali, nullptr);
            if (!imp)
                return 2;
            for (const QString& riga : imp->elenco())
                stampa(riga);
            return 0;
        }
        // An unknown option ends here, so a mistyped one does not start the client.
        std::fprintf(stderr, "Opzione sconosciuta: %s\nUsare --help per l'elenco delle opzioni.\n",
                     argv[i]);
        return 2;
    }
    return avviaClient(argc, argv);
}

} // namespace zt
