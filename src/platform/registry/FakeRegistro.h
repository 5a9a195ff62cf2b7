#pragma once

#include "platform/registry/ContenutoRegistro.h"
#include "platform/registry/IRegistro.h"

#include <array>
#include <vector>

namespace zt {

// The registry in memory, for tests: keys can be closed (as for an account without rights),
// writes can be made to fail, and every write is recorded in order.
class FakeRegistro final : public IRegistro {
public:
    struct Scrittura {
        RadiceRegistro radice;
        QString chiave;
        QString nome;
        ContenutoRegistro::Valore valore;
    };
    std::vector<Scrittura> scritture;
    bool fallisciScritture = false; // a write on an opened key throws

    ContenutoRegistro& contenuto(RadiceRegistro r) { return m_contenuti[static_cast<size_t>(r)]; }
    // The key and every key below it cannot be opened; an empty key closes the whole root.
    void nega(RadiceRegistro radice, const QString& chiave);

    bool puoAprire(RadiceRegistro radice, const QString& chiave, bool crea) override;
    QStringList sottochiavi(RadiceRegistro radice, const QString& chiave) override;
    TipoValore tipo(RadiceRegistro radice, const QString& chiave, const QString& nome) override;
    std::optional<quint32> leggiDword(RadiceRegistro radice, const QString& chiave,
                                      const QString& nome) override;
    std::optional<QString> leggiTesto(RadiceRegistro radice, const QString& chiave,
                                      const QString& nome) override;
    void scriviDword(RadiceRegistro radice, const QString& chiave, const QString& nome,
                     quint32 valore) override;
    void scriviTesto(RadiceRegistro radice, const QString& chiave, const QString& nome,
                     const QString& valore, bool espandibile = false) override;

    // Test helpers: the value as stored, or nothing.
    std::optional<quint32> dword(RadiceRegistro radice, const QString& chiave, const QString& nome);
    std::optional<QString> testo(RadiceRegistro radice, const QString& chiave, const QString& nome);

private:
    bool negata(RadiceRegistro radice, const QString& chiave) const;
    const ContenutoRegistro::Valore* valore(RadiceRegistro radice, const QString& chiave,
                                            const QString& nome);
    void scrivi(RadiceRegistro radice, const QString& chiave, ContenutoRegistro::Valore v);

    std::array<ContenutoRegistro, 2> m_contenuti;
    std::array<QStringList, 2> m_negate;
};

} // namespace zt
