/*
 * Plays the card's side of an exchange in memory: rispondi takes one command and returns data, if
 * there is any, followed by a two-byte status. The only state that changes between commands is
 * m_verificata, set by VERIFY, required by a normal read and cleared by azzera. Statuses forced in
 * the settings replace the computed ones in the answer but do not change that state.
 */
#include "CartaVirtuale.h"

#include <algorithm>

namespace zt::cardemu {
namespace {

constexpr quint16 swOk = 0x9000;
// A fixed answer: wrong codes are not counted, so the status stays the same however many are
// tried.
constexpr quint16 swCodiceErrato = 0x63C2;
constexpr quint16 swAccessoNegato = 0x6982;
constexpr quint16 swLunghezzaErrata = 0x6700;
constexpr quint16 swOffsetErrato = 0x6B00;
constexpr quint16 swIstruzioneIgnota = 0x6D00;

QByteArray sw(quint16 stato) {
    QByteArray r;
    r.append(static_cast<char>(stato >> 8));
    r.append(static_cast<char>(stato & 0xFF));
    return r;
}

quint8 byteA(const QByteArray& b, qsizetype i) {
    return static_cast<quint8>(b.at(i));
}

// Replaces as many bytes as it writes, so the memory keeps its size: a 12-byte id fills only its
// 10 bytes, 32 to 41, and a shorter one leaves zeros after it.
void scriviCampo(QByteArray& memoria, qsizetype offset, qsizetype lunghezza,
                 const QByteArray& valore) {
    memoria.replace(offset, std::min(lunghezza, valore.size()), valore.left(lunghezza));
}

} // namespace

QByteArray memoriaUtente(const QByteArray& id, const QByteArray& nome, const QByteArray& cognome) {
    QByteArray memoria(142, '\0');
    scriviCampo(memoria, 32, 10, id);
    scriviCampo(memoria, 42, 50, nome);
    scriviCampo(memoria, 92, 50, cognome);
    return memoria;
}

CartaVirtuale::CartaVirtuale(ImpostazioniCarta impostazioni)
    : m_impostazioni(std::move(impostazioni)) {}

QByteArray CartaVirtuale::atr() {
    return QByteArray::fromHex("3B80800101");
}

void CartaVirtuale::azzera() {
    m_verificata = false;
}

QByteArray CartaVirtuale::rispondi(const QByteArray& comando) {
    if (comando.size() < 4)
        return sw(swLunghezzaErrata);
    const quint8 ins = byteA(comando, 1);
    if (ins == 0x20) {
        // Four header bytes, the length 3 and the three code bytes make 8. A wrong attempt also
        // cancels an earlier good one, and a forced 9000 on a wrong code still leaves reads
        // refused.
        const bool giusto = comando.size() == 8 && byteA(comando, 4) == 3 &&
                            comando.mid(5, 3) == m_impostazioni.codiceAccesso;
        m_verificata = giusto;
        return sw(m_impostazioni.statoVerify.value_or(giusto ? swOk : swCodiceErrato));
    }
    if (ins == 0xA4)
        return sw(m_impostazioni.statoSelect.value_or(swOk));
    if (ins == 0xB0)
        return leggi(comando);
    return sw(swIstruzioneIgnota);
}

QByteArray CartaVirtuale::leggi(const QByteArray& comando) const {
    // Comes before every check, so the fixed bytes are given even without VERIFY.
    if (m_impostazioni.rispostaRead)
        return *m_impostazioni.rispostaRead;
    if (comando.size() != 5)
        return sw(swLunghezzaErrata);
    if (!m_verificata)
        return sw(m_impostazioni.statoRead.value_or(swAccessoNegato));
    // The offset has 15 bits: P1 01 and P2 2C give 300. The top bit of P1 is dropped.
    const qsizetype offset = (byteA(comando, 2) & 0x7F) << 8 | byteA(comando, 3);
    const qsizetype chiesti = byteA(comando, 4) == 0 ? 256 : byteA(comando, 4);
    // An offset equal to the size is accepted and gives no data, only the status.
    if (offset > m_impostazioni.memoria.size())
        return sw(m_impostazioni.statoRead.value_or(swOffsetErrato));
    // mid stops at the end of the memory: 50 bytes asked at offset 132 of 142 give 10, still with
    // the normal status.
    QByteArray dati = m_impostazioni.memoria.mid(offset, chiesti);
    if (m_impostazioni.lunghezzaRisposta >= 0)
        dati.truncate(m_impostazioni.lunghezzaRisposta);
    return dati + sw(m_impostazioni.statoRead.value_or(swOk));
}

} // namespace zt::cardemu
