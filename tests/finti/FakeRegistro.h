#pragma once

#include "platform/registry/Registro.h"

#include <array>
#include <vector>

namespace zt {

// The registry's two roots in memory: keys can be closed (as for an account without rights)
// and saves made to fail.
class MemoriaRegistro final : public IDepositoRegistro {
public:
    std::array<ContenutoRegistro, 2> contenuti;
    bool fallisci = false; // a save throws

    // The key and every key below it cannot be opened; an empty key closes the whole root.
    void nega(RadiceRegistro radice, const QString& chiave);

    const ContenutoRegistro* apri(RadiceRegistro radice) override;
    QString errore(RadiceRegistro radice) override;
    QString chiaveChiusa(RadiceRegistro radice, const QString& chiave) const override;
    void salva(RadiceRegistro radice, ContenutoRegistro contenuto) override;

private:
    std::array<QStringList, 2> m_negate;
};

// The registry store on memory, for tests: the product's store with closed keys, failing
// writes and every write recorded in order.
class FakeRegistro final : public Registro {
public:
    struct Scrittura {
        RadiceRegistro radice;
        QString chiave;
        QString nome;
        ContenutoRegistro::Valore valore;
    };
    std::vector<Scrittura> scritture;

    FakeRegistro();
    bool& fallisciScritture; // a write on an opened key throws (inside a group: at its end)

    ContenutoRegistro& contenuto(RadiceRegistro r) { return memoria().contenuti[indice(r)]; }
    void nega(RadiceRegistro radice, const QString& chiave) { memoria().nega(radice, chiave); }

    void scriviDword(RadiceRegistro radice, const QString& chiave, const QString& nome,
                     quint32 valore) override;
    void scriviTesto(RadiceRegistro radice, const QString& chiave, const QString& nome,
                     const QString& valore, bool espandibile = false) override;

    // The value as stored, closed key or not; nothing when missing or of another type.
    std::optional<quint32> dword(RadiceRegistro r, const QString& chiave, const QString& nome) {
        return contenuto(r).leggiDword(chiave, nome);
    }
    std::optional<QString> testo(RadiceRegistro r, const QString& chiave, const QString& nome) {
        return contenuto(r).leggiTesto(chiave, nome);
    }

private:
    static size_t indice(RadiceRegistro r) { return static_cast<size_t>(r); }
    MemoriaRegistro& memoria() const { return static_cast<MemoriaRegistro&>(deposito()); }
    void annota(RadiceRegistro radice, const QString& chiave, ContenutoRegistro::Valore valore);
};

} // namespace zt
