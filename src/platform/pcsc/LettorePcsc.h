#pragma once

#include "platform/smartcard/ILettoreCarte.h"

#include <PCSC/winscard.h>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace zt {

// The card reader connector on pcsc-lite.
//
// Two PC/SC contexts: the main one for connect/transmit on the main thread, and one owned by the
// watcher, because pcsc-lite serialises calls on one context and a transmit would otherwise wait
// behind the watcher's blocking SCardGetStatusChange. The watcher hands each reader state to the
// main thread through the event queue; inserted/removed are decided there.
class LettorePcsc : public ILettoreCarte {
    Q_OBJECT
public:
    explicit LettorePcsc(QObject* parent = nullptr);
    ~LettorePcsc() override;

    void prepara() override;
    QStringList lettori() const override { return m_lettori; }
    void UseReaderNum(int n) override;
    int readerNum() const override { return m_numero; }
    bool avviaMonitoraggio() override;
    void fermaMonitoraggio() override;
    bool connetti() override;
    RispostaCarta trasmetti(const QByteArray& apdu) override;
    void disconnetti() override;
    void rilascia() override;

    bool connesso() const { return m_carta != 0; }
    // The protocol the service chose for the connection (SCARD_PROTOCOL_*).
    DWORD protocolloAttivo() const { return m_protocollo; }
    bool monitoraggioAttivo() const { return m_osservatore.joinable(); }

private:
    void osserva(std::uint64_t generazione, QByteArray lettore, DWORD stato);
    SCARDCONTEXT rinnovaContestoOsservatore();
    void statoLettore(std::uint64_t generazione, DWORD stato);
    bool stabilisciContesto();

    SCARDCONTEXT m_contesto = 0; // main context; 0 = none
    SCARDHANDLE m_carta = 0;     // card handle; 0 = not connected
    DWORD m_protocollo = 0;
    QStringList m_lettori;
    int m_numero = -1;

    // Watcher: its context (it may renew it after a service restart), stop request, end flag.
    std::thread m_osservatore;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    SCARDCONTEXT m_contestoOsservatore = 0; // guarded by m_mutex
    bool m_ferma = false;                   // guarded by m_mutex
    bool m_finito = true;                   // guarded by m_mutex
    std::uint64_t m_generazione = 0;        // notifications of an earlier watcher are dropped
    DWORD m_statoPrecedente = 0;
};

} // namespace zt
