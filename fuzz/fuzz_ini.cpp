// The INI reader on any text: never crashes, every key it lists can be read, and a value it
// writes is the value it then reads.
#include "Ingresso.h"
#include "config/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t n) {
    using namespace zt;
    IniFile ini = IniFile::daTesto(fuzz::testo(dati, n));
    for (const QString& sezione : ini.sezioni())
        for (const QString& chiave : ini.chiavi(sezione))
            if (!ini.contiene(sezione, chiave))
                fuzz::violazione("chiave elencata ma non trovata");
    const QString sezione = QStringLiteral("Varie");
    ini.scrivi(sezione, QStringLiteral("CostoOrario"), QStringLiteral("2,5"));
    if (ini.leggi(sezione, QStringLiteral("CostoOrario")) != QStringLiteral("2,5"))
        fuzz::violazione("valore scritto non riletto");
    const IniFile riletto = IniFile::daTesto(ini.testo());
    if (riletto.leggi(sezione, QStringLiteral("CostoOrario")) != QStringLiteral("2,5"))
        fuzz::violazione("valore scritto perso nel testo");
    return 0;
}
