/*
 * Connects a CartaVirtuale to the reader's port and serves it from a background thread. inserisci
 * opens the socket and starts servi, which reads a message, lets the card answer and writes the
 * reply until the connection ends; rimuovi stops the thread and closes the socket. While the
 * thread runs, only it uses m_carta, and the command list is shared with callers under m_mutex.
 */
#include "EmulatoreVpcd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zt::cardemu {
namespace {

// TCP may deliver a message in pieces, 200 bytes and then 100 of a 300-byte one, so it loops until
// all n have come. A closed connection or an error gives false.
bool leggiTutto(int canale, char* dati, std::size_t n) {
    while (n > 0) {
        const ssize_t letti = recv(canale, dati, n, 0);
        if (letti <= 0)
            return false;
        // Without an immediate ACK the reader's side waits for the delayed one on every command.
        const int uno = 1;
        // Set again after each recv because Linux does not keep this option permanently.
        setsockopt(canale, IPPROTO_TCP, TCP_QUICKACK, &uno, sizeof uno);
        dati += letti;
        n -= static_cast<std::size_t>(letti);
    }
    return true;
}

// Length and payload leave in one send, and a partial send counts as failure. A 258-byte answer
// starts with 01 02; the two length bytes can describe at most 65535. MSG_NOSIGNAL keeps a closed
// connection from raising SIGPIPE.
bool scriviMessaggio(int canale, const QByteArray& dati) {
    QByteArray messaggio;
    messaggio.append(static_cast<char>((dati.size() >> 8) & 0xFF));
    messaggio.append(static_cast<char>(dati.size() & 0xFF));
    messaggio.append(dati);
    return send(canale, messaggio.constData(), static_cast<std::size_t>(messaggio.size()),
                MSG_NOSIGNAL) == messaggio.size();
}

} // namespace

EmulatoreVpcd::EmulatoreVpcd(quint16 porta) : m_porta(porta) {}

EmulatoreVpcd::~EmulatoreVpcd() {
    rimuovi();
}

bool EmulatoreVpcd::inserisci(const ImpostazioniCarta& carta) {
    rimuovi();
    const int canale = socket(AF_INET, SOCK_STREAM, 0);
    if (canale < 0)
        return false;
    sockaddr_in indirizzo{};
    indirizzo.sin_family = AF_INET;
    indirizzo.sin_port = htons(m_porta);
    indirizzo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(canale, reinterpret_cast<const sockaddr*>(&indirizzo), sizeof indirizzo) != 0) {
        close(canale);
        return false;
    }
    const int uno = 1;
    setsockopt(canale, IPPROTO_TCP, TCP_NODELAY, &uno, sizeof uno);
    {
        std::lock_guard l(m_mutex);
        m_comandi.clear();
    }
    // Set while no service thread exists, since rimuovi has joined the old one and the new one
    // starts below; that is why it needs no lock.
    m_carta = CartaVirtuale(carta);
    m_canale = canale;
    m_servizio = std::thread(&EmulatoreVpcd::servi, this, canale);
    return true;
}

void EmulatoreVpcd::rimuovi() {
    if (m_canale < 0)
        return;
    // The order matters: the thread must have ended before close, or it could go on using a
    // descriptor number already given to another socket.
    shutdown(m_canale, SHUT_RDWR); // wakes the service thread out of recv
    m_servizio.join();
    close(m_canale);
    m_canale = -1;
}

// Returns a copy made under the lock, usable while the thread goes on adding. The list survives
// rimuovi and is cleared by the next successful inserisci.
QList<QByteArray> EmulatoreVpcd::comandiRicevuti() const {
    std::lock_guard l(m_mutex);
    return m_comandi;
}

void EmulatoreVpcd::servi(int canale) {
    for (;;) {
        unsigned char intestazione[2];
        if (!leggiTutto(canale, reinterpret_cast<char*>(intestazione), 2))
            return;
        const std::size_t lunghezza = std::size_t{intestazione[0]} << 8 | intestazione[1];
        QByteArray dati(static_cast<qsizetype>(lunghezza), '\0');
        if (lunghezza > 0 && !leggiTutto(canale, dati.data(), lunghezza))
            return;
        QByteArray risposta;
        if (lunghezza == 1) {
            const char comando = dati.at(0);
            if (comando == '\x04')
                risposta = CartaVirtuale::atr();
            else // power off, power on, reset: no answer
                m_carta.azzera();
        } else if (lunghezza > 1) {
            {
                std::lock_guard l(m_mutex);
                // Recorded before the answer is sent, so a caller that has seen the answer also
                // finds the command in the list.
                m_comandi << dati;
            }
            risposta = m_carta.rispondi(dati);
        }
        // Empty after a power or reset byte and after a zero-length message, and then nothing is
        // sent.
        if (!risposta.isEmpty() && !scriviMessaggio(canale, risposta))
            return;
    }
}

} // namespace zt::cardemu
