#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace zt {

enum class RadiceRegistro { HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE };
enum class TipoValore {
    Nessuno,
    Testo /*REG_SZ*/,
    TestoEspandibile /*REG_EXPAND_SZ*/,
    Dword /*REG_DWORD*/,
    Altro
};

// A key that cannot be opened with full access, or a store that cannot be written.
class ErroreRegistro : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The registry store: keys under two roots, names compared ignoring case and kept as written.
// Every operation opens the key with full (read and write) access; a key that cannot be opened
// that way is reported as such (`puoAprire` false, readers return nothing, writers throw).
class IRegistro {
public:
    virtual ~IRegistro() = default;
    // True when the key exists (or, with `crea`, could be created) and opens with full access.
    virtual bool puoAprire(RadiceRegistro radice, const QString& chiave, bool crea) = 0;
    virtual QStringList sottochiavi(RadiceRegistro radice, const QString& chiave) = 0;
    virtual TipoValore tipo(RadiceRegistro radice, const QString& chiave, const QString& nome) = 0;
    virtual std::optional<quint32> leggiDword(RadiceRegistro radice, const QString& chiave,
                                              const QString& nome) = 0;
    // REG_SZ or REG_EXPAND_SZ text; an empty name is the key's default value.
    virtual std::optional<QString> leggiTesto(RadiceRegistro radice, const QString& chiave,
                                              const QString& nome) = 0;
    // Creates the key when missing. Throws ErroreRegistro when it cannot.
    virtual void scriviDword(RadiceRegistro radice, const QString& chiave, const QString& nome,
                             quint32 valore) = 0;
    virtual void scriviTesto(RadiceRegistro radice, const QString& chiave, const QString& nome,
                             const QString& valore, bool espandibile = false) = 0;
};

} // namespace zt
