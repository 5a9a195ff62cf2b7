/*
 * Keeps both registry roots in memory and answers the store's calls from them. Each overridden
 * call first asks whether the key was closed with nega, directly or through a shared helper, and
 * only then touches the root's content. Writes of both types meet in one private method that
 * refuses, records and stores in that order.
 */
#include "platform/registry/FakeRegistro.h"

namespace zt {

void FakeRegistro::nega(RadiceRegistro r, const QString& chiave) {
    // Kept normalised and in lower case, the same form negata gives the key it looks up, so a
    // plain string compare ignores case.
    m_negate[static_cast<size_t>(r)] << ContenutoRegistro::normalizza(chiave).toLower();
}

bool FakeRegistro::negata(RadiceRegistro r, const QString& chiave) const {
    const QString k = ContenutoRegistro::normalizza(chiave).toLower();
    // The separator is added before the prefix test so that only whole names match: closing
    // "software\zt" also closes "software\zt\rete" but leaves "software\ztx" open.
    for (const QString& n : m_negate[static_cast<size_t>(r)])
        if (n.isEmpty() || k == n || k.startsWith(n + QLatin1Char('\\')))
            return true;
    return false;
}

bool FakeRegistro::puoAprire(RadiceRegistro r, const QString& chiave, bool crea) {
    // With `crea` a missing key passes too, but a closed one never does; nothing is created here.
    return !negata(r, chiave) && (crea || contenuto(r).esiste(chiave));
}

QStringList FakeRegistro::sottochiavi(RadiceRegistro r, const QString& chiave) {
    return negata(r, chiave) ? QStringList() : contenuto(r).sottochiavi(chiave);
}

const ContenutoRegistro::Valore* FakeRegistro::valore(RadiceRegistro r, const QString& chiave,
                                                      const QString& nome) {
    return negata(r, chiave) ? nullptr : contenuto(r).valore(chiave, nome);
}

TipoValore FakeRegistro::tipo(RadiceRegistro r, const QString& chiave, const QString& nome) {
    const auto* v = valore(r, chiave, nome);
    return v ? v->tipo : TipoValore::Nessuno;
}

std::optional<quint32> FakeRegistro::leggiDword(RadiceRegistro r, const QString& chiave,
                                                const QString& nome) {
    return negata(r, chiave) ? std::nullopt : dword(r, chiave, nome);
}

std::optional<QString> FakeRegistro::leggiTesto(RadiceRegistro r, const QString& chiave,
                                                const QString& nome) {
    return negata(r, chiave) ? std::nullopt : testo(r, chiave, nome);
}

std::optional<quint32> FakeRegistro::dword(RadiceRegistro r, const QString& chiave,
                                           const QString& nome) {
    // Does not ask negata, so a test can look at what a closed key holds; leggiDword adds that
    // check.
    const auto* v = contenuto(r).valore(chiave, nome);
    if (!v || v->tipo != TipoValore::Dword)
        return std::nullopt;
    return v->dword;
}

std::optional<QString> FakeRegistro::testo(RadiceRegistro r, const QString& chiave,
                                           const QString& nome) {
    const auto* v = contenuto(r).valore(chiave, nome);
    if (!v || (v->tipo != TipoValore::Testo && v->tipo != TipoValore::TestoEspandibile))
        return std::nullopt;
    return v->testo;
}

void FakeRegistro::scrivi(RadiceRegistro r, const QString& chiave, ContenutoRegistro::Valore v) {
    // Both refusals come before the record, so `scritture` lists only writes that got past them.
    if (negata(r, chiave))
        throw ErroreRegistro("chiave non accessibile");
    if (fallisciScritture)
        throw ErroreRegistro("scrittura non riuscita");
    // The record copies `v` before the next line moves it away. A write that changes nothing is
    // recorded as well, since the result of imposta is not looked at.
    scritture.push_back({r, ContenutoRegistro::normalizza(chiave), v.nome, v});
    contenuto(r).imposta(chiave, std::move(v));
}

void FakeRegistro::scriviDword(RadiceRegistro r, const QString& chiave, const QString& nome,
                               quint32 valore) {
    scrivi(r, chiave, ContenutoRegistro::Valore::daDword(nome, valore));
}

void FakeRegistro::scriviTesto(RadiceRegistro r, const QString& chiave, const QString& nome,
                               const QString& valore, bool espandibile) {
    scrivi(r, chiave, ContenutoRegistro::Valore::daTesto(nome, valore, espandibile));
}

} // namespace zt
