#pragma once

#include "platform/registry/IRegistro.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace zt {

// The keys and values of one registry root, in memory, with their ".reg" (REGEDIT4) text form.
// Key paths use "\" between names; names are compared ignoring case and kept as first written.
class ContenutoRegistro {
public:
    struct Valore {
        QString nome; // empty: the key's default value ("@")
        TipoValore tipo = TipoValore::Nessuno;
        quint32 dword = 0;
        QString testo;  // Testo and TestoEspandibile
        QString grezzo; // Altro: the data text after "=", kept as read

        static Valore daDword(const QString& nome, quint32 valore) {
            Valore v;
            v.nome = nome;
            v.tipo = TipoValore::Dword;
            v.dword = valore;
            return v;
        }
        static Valore daTesto(const QString& nome, const QString& testo, bool espandibile) {
            Valore v;
            v.nome = nome;
            v.tipo = espandibile ? TipoValore::TestoEspandibile : TipoValore::Testo;
            v.testo = testo;
            return v;
        }
    };
    struct Chiave {
        QString percorso;
        std::vector<Valore> valori;
    };

    // Throws ErroreRegistro with the line of the first fault (Italian text).
    static ContenutoRegistro daTesto(const QString& testo, const QString& nomeRadice);
    QString testo(const QString& nomeRadice) const;

    // A key exists when it was written or when a key below it was.
    bool esiste(const QString& chiave) const;
    const Chiave* trova(const QString& chiave) const;
    // Creates the key and its parents when missing.
    Chiave& crea(const QString& chiave);
    // Names of the direct subkeys, in file order, each once.
    QStringList sottochiavi(const QString& chiave) const;
    const Valore* valore(const QString& chiave, const QString& nome) const;
    // The value as a number, or as text (plain or expandable); nothing when missing or of
    // another type.
    std::optional<quint32> leggiDword(const QString& chiave, const QString& nome) const;
    std::optional<QString> leggiTesto(const QString& chiave, const QString& nome) const;
    // Sets the value (creating the key); false when it already held exactly that.
    bool imposta(const QString& chiave, Valore valore);

    static QString normalizza(const QString& chiave);

private:
    std::vector<Chiave> m_chiavi;
    QHash<QString, int> m_indice; // lower-case path -> position in m_chiavi
};

} // namespace zt
