#pragma once

#include "CartaVirtuale.h"

#include <QByteArray>
#include <QList>
#include <mutex>
#include <thread>

namespace zt::cardemu {

// A virtual card in the vpcd virtual reader. Connecting to the reader's port inserts the card,
// closing the connection removes it. Every message is a 2-byte big-endian length and a payload:
// one byte 00 power off, 01 power on, 02 reset, 04 asks for the ATR; longer payloads are
// commands, answered with the card's response. Runs on its own thread, so the program under
// test may block in a transmission while the card answers.
class EmulatoreVpcd {
public:
    static constexpr quint16 portaPredefinita = 35963;

    explicit EmulatoreVpcd(quint16 porta = portaPredefinita);
    ~EmulatoreVpcd();
    EmulatoreVpcd(const EmulatoreVpcd&) = delete;
    EmulatoreVpcd& operator=(const EmulatoreVpcd&) = delete;

    // Connects to 127.0.0.1:porta with this card; false when the reader cannot be reached.
    bool inserisci(const ImpostazioniCarta& carta);
    void rimuovi();
    bool inserita() const { return m_canale >= 0; }
    // Commands the card has received since it was inserted, in order.
    QList<QByteArray> comandiRicevuti() const;

private:
    void servi(int canale);

    quint16 m_porta;
    int m_canale = -1;
    std::thread m_servizio;
    CartaVirtuale m_carta;
    mutable std::mutex m_mutex;
    QList<QByteArray> m_comandi; // guarded by m_mutex
};

} // namespace zt::cardemu
