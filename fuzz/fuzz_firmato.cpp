// The shop key's tagged framing on any byte stream. Tagged messages in the stream are checked by a
// workstation's end as the link checks them: no crash, and none opens, since nobody outside holds
// the key. Every other message read is tagged by a station's end, carried through the framing
// and opened again in order as the same kind of message; with one byte of the tagged bytes
// changed (chosen by the input), what still opens carries exactly the original content.
#include "Ingresso.h"
#include "link/Firma.h"
#include "link/RicevitoreRichieste.h"

namespace {

using namespace zt::collegamento;

const QByteArray chiave(32, '\x5a');
const QByteArray sfidaStazione(32, '\x11');
const QByteArray sfidaPostazione(32, '\x22');

// The tagged messages the framing gives for these bytes, in order.
QList<Firmato> letti(const QByteArray& byte, const zt::CodePage& codePage) {
    QList<Firmato> esito;
    RicevitoreRichieste ricevitore(codePage);
    for (const QStringList& richiesta : ricevitore.aggiungi(byte)) {
        const auto m = leggiRichiesta(richiesta, QLatin1Char(',')).messaggio;
        if (m && std::holds_alternative<Firmato>(*m))
            esito << std::get<Firmato>(*m);
    }
    return esito;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t n) {
    if (n < 2)
        return 0;
    const zt::CodePage codePage;
    const size_t guasto = (size_t(dati[0]) << 8) | dati[1];
    CanaleFirmato stazione(chiave, sfidaStazione, sfidaPostazione, Verso::DallaStazione);
    CanaleFirmato postazione(chiave, sfidaStazione, sfidaPostazione, Verso::DallaPostazione);

    RicevitoreRichieste ricevitore(codePage);
    for (const QStringList& richiesta : ricevitore.aggiungi(zt::fuzz::byte(dati + 2, n - 2))) {
        const auto m = leggiRichiesta(richiesta, QLatin1Char(',')).messaggio;
        if (!m)
            continue;
        if (const auto* f = std::get_if<Firmato>(&*m)) {
            if (postazione.apri(*f) == CanaleFirmato::Esito::Valido)
                zt::fuzz::violazione("un messaggio firmato senza la chiave si apre");
            (void)contenutoFirmato(f->contenuto, QLatin1Char(','), codePage);
            continue;
        }
        if (std::holds_alternative<Credito>(*m))
            continue; // an amount is rounded on writing: its kind is checked by fuzz_ricevitore
        const QByteArray contenuto = codifica(*m, QLatin1Char(','), codePage);
        const QByteArray filo = codifica(stazione.sigilla(contenuto), QLatin1Char(','), codePage);
        const QList<Firmato> arrivati = letti(filo, codePage);
        if (arrivati.size() != 1 ||
            postazione.apri(arrivati.front()) != CanaleFirmato::Esito::Valido)
            zt::fuzz::violazione("un messaggio firmato non si apre dall'altra parte");
        const auto dentro =
            contenutoFirmato(arrivati.front().contenuto, QLatin1Char(','), codePage);
        if (!dentro || dentro->index() != m->index())
            if (!std::holds_alternative<Presentazione>(*m) && !std::holds_alternative<Prova>(*m) &&
                !std::holds_alternative<Conferma>(*m))
                zt::fuzz::violazione("il contenuto firmato non si rilegge");

        // The change on a message of its own, counter 1 at both ends.
        CanaleFirmato sola(chiave, sfidaStazione, sfidaPostazione, Verso::DallaStazione);
        CanaleFirmato guasta(chiave, sfidaStazione, sfidaPostazione, Verso::DallaPostazione);
        QByteArray alterato = codifica(sola.sigilla(contenuto), QLatin1Char(','), codePage);
        alterato[qsizetype(guasto % size_t(alterato.size()))] ^= char(1 + dati[1] % 255);
        for (const Firmato& f : letti(alterato, codePage)) {
            if (guasta.apri(f) == CanaleFirmato::Esito::Valido && f.contenuto != contenuto)
                zt::fuzz::violazione(
                    "un messaggio firmato alterato si apre con un altro contenuto");
        }
    }
    return 0;
}
