#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

namespace zt::cardemu {

// What a virtual card holds and how it answers; each test sets its own.
struct ImpostazioniCarta {
    QByteArray memoria;                        // the data memory, from offset 0
    QByteArray codiceAccesso = "\xA5\xC3\xE1"; // expected by VERIFY
    int lunghezzaRisposta = -1;                // READ BINARY gives at most this many bytes; -1 all
    std::optional<quint16> statoVerify;        // forced status words (SW1 << 8 | SW2)
    std::optional<quint16> statoSelect;
    std::optional<quint16> statoRead;
    std::optional<QByteArray> rispostaRead; // READ BINARY answers exactly these bytes
};

// A data memory with the user fields at offsets 32, 42 and 92 (lengths 10, 50, 50); each field
// is copied as given (cut at its length) and padded with zero bytes.
QByteArray memoriaUtente(const QByteArray& id, const QByteArray& nome, const QByteArray& cognome);

// The card's side of the commands: VERIFY, SELECT, READ BINARY (ISO/IEC 7816-4, short forms).
class CartaVirtuale {
public:
    explicit CartaVirtuale(ImpostazioniCarta impostazioni = {});
    static QByteArray atr();
    void azzera(); // power on/off, reset: the access code must be presented again
    QByteArray rispondi(const QByteArray& comando);
    const ImpostazioniCarta& impostazioni() const { return m_impostazioni; }

private:
    QByteArray leggi(const QByteArray& comando) const;

    ImpostazioniCarta m_impostazioni;
    bool m_verificata = false;
};

} // namespace zt::cardemu
