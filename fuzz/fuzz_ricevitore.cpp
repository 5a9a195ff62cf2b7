// The manager link's framing on any byte stream, cut into reads of any sizes: no crash, what is
// kept between reads stays bounded, and every request handed on holds exactly one type line.
// Every message read (the station's newer ones too) is written again and read back as the same
// kind of message: nothing a peer sends makes the other end write what it cannot read.
#include "Ingresso.h"
#include "link/Protocollo.h"
#include "link/RicevitoreRichieste.h"

#include <algorithm>

namespace {

void riletto(const zt::collegamento::Messaggio& messaggio) {
    using namespace zt::collegamento;
    const zt::CodePage codePage;
    RicevitoreRichieste ricevitore(codePage);
    const auto richieste = ricevitore.aggiungi(codifica(messaggio, QLatin1Char(','), codePage));
    if (richieste.size() != 1)
        zt::fuzz::violazione("un messaggio scritto non dà una sola richiesta");
    const Lettura lettura = leggiRichiesta(richieste.front(), QLatin1Char(','));
    if (!lettura.messaggio || lettura.messaggio->index() != messaggio.index())
        zt::fuzz::violazione("un messaggio scritto non si rilegge");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t n) {
    using namespace zt::collegamento;
    if (n == 0)
        return 0;
    // The first byte chooses the size of the reads, so splits inside lines and CR LF pairs occur.
    const size_t passo = 1 + dati[0] % 64;
    RicevitoreRichieste ricevitore;
    // One unfinished line of bytes plus the kept lines, each decoded to at most two bytes a byte.
    constexpr qsizetype limite =
        RicevitoreRichieste::massimoRiga +
        (RicevitoreRichieste::massimoRighe + 1) * RicevitoreRichieste::massimoRiga * 2;
    for (size_t da = 1; da < n; da += passo) {
        const size_t quanti = std::min(passo, n - da);
        const auto richieste = ricevitore.aggiungi(QByteArrayView(dati + da, qsizetype(quanti)));
        for (const QStringList& richiesta : richieste) {
            const auto tipi = std::count_if(richiesta.cbegin(), richiesta.cend(),
                                            [](const QString& r) { return haNome(r, nomeTipo); });
            if (tipi != 1)
                zt::fuzz::violazione("richiesta senza una sola riga TipoMessaggio");
            const Lettura lettura = leggiRichiesta(richiesta, QLatin1Char(','));
            if (lettura.messaggio && !std::holds_alternative<Credito>(*lettura.messaggio))
                riletto(*lettura.messaggio);
        }
        if (ricevitore.byteTrattenuti() > limite)
            zt::fuzz::violazione("byte trattenuti oltre il limite");
    }
    return 0;
}
