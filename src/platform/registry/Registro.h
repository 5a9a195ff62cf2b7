#pragma once

#include "platform/registry/ContenutoRegistro.h"
#include "platform/registry/IRegistro.h"

#include <array>
#include <memory>
#include <optional>

namespace zt {

// Where a registry store keeps its two roots, each read and saved whole.
class IDepositoRegistro {
public:
    virtual ~IDepositoRegistro() = default;
    // The root's content as held now, when the root opens with full access (read and write);
    // nothing otherwise, and `errore` tells why.
    virtual const ContenutoRegistro* apri(RadiceRegistro radice) = 0;
    virtual QString errore(RadiceRegistro radice) = 0;
    // Why a key of the root does not open with full access; empty when it opens. A backing
    // with rights per key closes some; by default every key of an open root opens.
    virtual QString chiaveChiusa(RadiceRegistro, const QString& /*chiave*/) const { return {}; }
    // Makes `contenuto` the root's content. Throws ErroreRegistro when it cannot; the root then
    // keeps what it held.
    virtual void salva(RadiceRegistro radice, ContenutoRegistro contenuto) = 0;
};

// The registry store over a backing: the reading and writing rules of IRegistro, the saves of
// single writes and of groups. A write that changes nothing saves nothing.
class Registro : public IRegistro {
public:
    explicit Registro(std::unique_ptr<IDepositoRegistro> deposito);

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
    void iniziaGruppo() override;
    void concludiGruppo() override;

protected:
    IDepositoRegistro& deposito() const { return *m_deposito; }

private:
    // The root's content when the key opens: a group's unsaved writes, or the backing's.
    const ContenutoRegistro* apri(RadiceRegistro radice, const QString& chiave);
    void scrivi(RadiceRegistro radice, const QString& chiave, ContenutoRegistro::Valore valore);

    std::unique_ptr<IDepositoRegistro> m_deposito;
    // Per root, what the open group wrote and has not saved yet.
    std::array<std::optional<ContenutoRegistro>, 2> m_daSalvare;
    int m_gruppi = 0;
};

} // namespace zt
