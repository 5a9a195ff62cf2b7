/*
 * Keeps registry contents in memory and logs writes made through the store. FakeRegistro passes a
 * write to the Registro base, which works on a MemoriaRegistro, and then notes it in scritture;
 * closed keys and failing saves are simulated in MemoriaRegistro.
 */
#include "finti/FakeRegistro.h"

namespace zt {

void MemoriaRegistro::nega(RadiceRegistro r, const QString& chiave) {
    m_negate[static_cast<size_t>(r)] << ContenutoRegistro::normalizza(chiave).toLower();
}

const ContenutoRegistro* MemoriaRegistro::apri(RadiceRegistro r) {
    return &contenuti[static_cast<size_t>(r)];
}

QString MemoriaRegistro::errore(RadiceRegistro) {
    return {};
}

QString MemoriaRegistro::chiaveChiusa(RadiceRegistro r, const QString& chiave) const {
    const QString k = ContenutoRegistro::normalizza(chiave).toLower();
    // The backslash keeps siblings apart: closing "a\b" also closes "a\b\c" but not "a\bc".
    for (const QString& n : m_negate[static_cast<size_t>(r)])
        if (n.isEmpty() || k == n || k.startsWith(n + QLatin1Char('\\')))
            return QStringLiteral("chiave non accessibile");
    return {};
}

void MemoriaRegistro::salva(RadiceRegistro r, ContenutoRegistro contenuto) {
    // Thrown before the assignment, so a failed save leaves the old contents in place.
    if (fallisci)
        throw ErroreRegistro("scrittura non riuscita");
    contenuti[static_cast<size_t>(r)] = std::move(contenuto);
}

FakeRegistro::FakeRegistro()
    : Registro(std::make_unique<MemoriaRegistro>()), fallisciScritture(memoria().fallisci) {}

void FakeRegistro::annota(RadiceRegistro r, const QString& chiave,
                          ContenutoRegistro::Valore valore) {
    // The name is copied before valore is moved from, since braced initialisers are evaluated left
    // to right.
    scritture.push_back({r, ContenutoRegistro::normalizza(chiave), valore.nome, std::move(valore)});
}

void FakeRegistro::scriviDword(RadiceRegistro r, const QString& chiave, const QString& nome,
                               quint32 valore) {
    // The base goes first: if it throws, the write is not recorded.
    Registro::scriviDword(r, chiave, nome, valore);
    annota(r, chiave, ContenutoRegistro::Valore::daDword(nome, valore));
}

void FakeRegistro::scriviTesto(RadiceRegistro r, const QString& chiave, const QString& nome,
                               const QString& valore, bool espandibile) {
    Registro::scriviTesto(r, chiave, nome, valore, espandibile);
    annota(r, chiave, ContenutoRegistro::Valore::daTesto(nome, valore, espandibile));
}

} // namespace zt
