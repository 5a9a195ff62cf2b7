// The .reg store reader on any text: a refusal is an ErroreRegistro, never a crash, and what it
// accepts it writes back as a text it reads again to the same content.
#include "Ingresso.h"
#include "platform/registry/ContenutoRegistro.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t n) {
    using namespace zt;
    const QString radice = QStringLiteral("HKEY_CURRENT_USER");
    try {
        const ContenutoRegistro letto = ContenutoRegistro::daTesto(fuzz::testo(dati, n), radice);
        const QString scritto = letto.testo(radice);
        const ContenutoRegistro riletto = ContenutoRegistro::daTesto(scritto, radice);
        if (riletto.testo(radice) != scritto)
            fuzz::violazione("il testo scritto non si rilegge uguale");
    } catch (const ErroreRegistro&) {
    }
    return 0;
}
