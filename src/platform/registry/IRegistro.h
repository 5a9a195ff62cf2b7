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

    // Writes between these two calls may reach the store together when the outermost group
    // ends: a run of values becomes one save of each file instead of one per value. Readers
    // see every write at once. concludiGruppo throws ErroreRegistro when a save fails.
    virtual void iniziaGruppo() {}
    virtual void concludiGruppo() {}
};

// A group of writes for the life of the object (see IRegistro::iniziaGruppo). concludi()
// saves and reports a failure; when the group ends without it (an error on the way), what was
// written so far is still saved, as single writes would have been, and a failure is dropped.
class GruppoRegistro {
public:
    explicit GruppoRegistro(IRegistro& registro) : m_registro(registro) {
        m_registro.iniziaGruppo();
    }
    ~GruppoRegistro() {
        if (m_aperto) {
            try {
                m_registro.concludiGruppo();
            } catch (...) {
                // The error that ended the group is the one the caller sees.
            }
        }
    }
    void concludi() {
        m_aperto = false;
        m_registro.concludiGruppo();
    }
    GruppoRegistro(const GruppoRegistro&) = delete;
    GruppoRegistro& operator=(const GruppoRegistro&) = delete;

private:
    IRegistro& m_registro;
    bool m_aperto = true;
};

} // namespace zt
