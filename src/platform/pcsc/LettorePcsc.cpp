/*
 * Watches one smart-card reader through PC/SC and exchanges APDUs with the card in it. prepara
 * lists the readers, UseReaderNum picks one, and avviaMonitoraggio then starts a thread that waits
 * for state changes on a context of its own, while connetti and trasmetti work through m_contesto.
 * The thread queues each state it reads to the object's thread, where statoLettore turns changes
 * into OnCardInserted and OnCardRemoved. m_mutex guards the watcher's context and its stop and
 * finished flags; m_generazione lets results from a stopped watcher be told apart and dropped.
 */
#include "platform/pcsc/LettorePcsc.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace zt {
namespace {

constexpr DWORD dimensioneRisposta = 260;
// How long the watcher waits before trying a fresh context when the service is gone.
constexpr auto pausaServizio = std::chrono::seconds(1);
constexpr auto attesaFineOsservatore = std::chrono::milliseconds(50);

// Errors that a fresh context may cure; connetti retries once on them.
bool servizioPerso(LONG rv) {
    return rv == SCARD_E_NO_SERVICE || rv == SCARD_E_SERVICE_STOPPED ||
           rv == SCARD_E_INVALID_HANDLE;
}

bool cartaPresente(DWORD stato) {
    return (stato & SCARD_STATE_PRESENT) != 0;
}

QStringList leggiLettori(SCARDCONTEXT contesto) {
    // The first call only asks for the size. If the list grows before the second call, that one
    // fails and the result is empty.
    DWORD lunghezza = 0;
    if (SCardListReaders(contesto, nullptr, nullptr, &lunghezza) != SCARD_S_SUCCESS ||
        lunghezza == 0)
        return {};
    std::vector<char> elenco(lunghezza);
    if (SCardListReaders(contesto, nullptr, elenco.data(), &lunghezza) != SCARD_S_SUCCESS)
        return {};
    // A multi-string: names ended by a zero byte, the list by an empty name.
    QStringList nomi;
    const char* p = elenco.data();
    // Bounds the scan even if the final empty name is absent. "A\0B\0\0" gives A, then B at offset
    // 2, and stops at offset 4.
    const char* const fine = p + std::min<std::size_t>(lunghezza, elenco.size());
    while (p < fine && *p != '\0') {
        const std::size_t n = strnlen(p, static_cast<std::size_t>(fine - p));
        nomi << QString::fromUtf8(p, static_cast<qsizetype>(n));
        p += n + 1;
    }
    return nomi;
}

} // namespace

LettorePcsc::LettorePcsc(QObject* parent) : ILettoreCarte(parent) {}

LettorePcsc::~LettorePcsc() {
    rilascia();
}

// Leaves m_contesto at 0 on failure, the value the other methods test for "no context".
bool LettorePcsc::stabilisciContesto() {
    if (m_contesto != 0)
        SCardReleaseContext(m_contesto);
    m_contesto = 0;
    SCARDCONTEXT nuovo = 0;
    if (SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &nuovo) != SCARD_S_SUCCESS)
        return false;
    m_contesto = nuovo;
    return true;
}

// Drops the chosen reader too, since an old index may mean another reader in the new list;
// UseReaderNum must follow.
void LettorePcsc::prepara() {
    rilascia();
    m_numero = -1;
    m_lettori.clear();
    // No service or no reader is not an error: the list simply stays empty.
    if (stabilisciContesto())
        m_lettori = leggiLettori(m_contesto);
}

// An index outside the list selects no reader: with two readers, 0 and 1 are kept and 2 becomes
// -1.
void LettorePcsc::UseReaderNum(int n) {
    fermaMonitoraggio();
    disconnetti();
    m_numero = (n >= 0 && n < m_lettori.size()) ? n : -1;
}

bool LettorePcsc::avviaMonitoraggio() {
    if (m_numero < 0 || m_contesto == 0 || SCardIsValidContext(m_contesto) != SCARD_S_SUCCESS)
        return false;
    fermaMonitoraggio();
    // The watcher gets a separate context so that its endless wait does not hold up card traffic,
    // and SCardCancel ends that wait alone.
    SCARDCONTEXT contesto = 0;
    if (SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &contesto) != SCARD_S_SUCCESS)
        return false;
    const QByteArray lettore = m_lettori.at(m_numero).toUtf8();
    const std::uint64_t generazione = ++m_generazione;
    // Carries no "present" bit, so a card already in the reader is reported as inserted.
    m_statoPrecedente = SCARD_STATE_UNAWARE;

    // The first result is read here, so its notification is already queued when this returns:
    // a caller that drains the queue right after a restart always swallows it.
    SCARD_READERSTATE rs{};
    rs.szReader = lettore.constData();
    rs.dwCurrentState = SCARD_STATE_UNAWARE;
    DWORD ultimo = SCARD_STATE_UNAWARE;
    if (SCardGetStatusChange(contesto, 0, &rs, 1) == SCARD_S_SUCCESS) {
        // The "changed" bit belongs to the answer only; without it the value can be passed back as
        // the known state.
        ultimo = rs.dwEventState & ~DWORD{SCARD_STATE_CHANGED};
        const DWORD stato = rs.dwEventState;
        QMetaObject::invokeMethod(
            this, [this, generazione, stato] { statoLettore(generazione, stato); },
            Qt::QueuedConnection);
    }
    {
        // Reset before the thread starts: m_finito left true by an earlier watcher would make
        // fermaMonitoraggio skip its wait.
        std::lock_guard l(m_mutex);
        m_contestoOsservatore = contesto;
        m_ferma = false;
        m_finito = false;
    }
    m_osservatore = std::thread(&LettorePcsc::osserva, this, generazione, lettore, ultimo);
    return true;
}

// Runs on the watcher thread. It works on its own copies of the reader name and generation, and
// takes the mutex for the shared members.
void LettorePcsc::osserva(std::uint64_t generazione, QByteArray lettore, DWORD stato) {
    SCARDCONTEXT contesto = 0;
    {
        std::lock_guard l(m_mutex);
        contesto = m_contestoOsservatore;
    }
    DWORD corrente = stato;
    for (;;) {
        {
            std::lock_guard l(m_mutex);
            if (m_ferma)
                break;
        }
        SCARD_READERSTATE rs{};
        rs.szReader = lettore.constData();
        rs.dwCurrentState = corrente;
        // Blocks until a change, a cancel or an error. A zero context is treated as a lost
        // service, so the loop keeps trying to renew it.
        const LONG rv =
            contesto != 0 ? SCardGetStatusChange(contesto, INFINITE, &rs, 1) : SCARD_E_NO_SERVICE;
        if (rv == SCARD_S_SUCCESS) {
            corrente = rs.dwEventState & ~DWORD{SCARD_STATE_CHANGED};
            const DWORD nuovo = rs.dwEventState;
            QMetaObject::invokeMethod(
                this, [this, generazione, nuovo] { statoLettore(generazione, nuovo); },
                Qt::QueuedConnection);
        } else if (rv != SCARD_E_TIMEOUT && rv != SCARD_E_CANCELLED) {
            // Service restarted or gone, reader unplugged: stay quiet and try again later.
            contesto = rinnovaContestoOsservatore();
        }
    }
    {
        std::lock_guard l(m_mutex);
        m_finito = true;
    }
    m_cv.notify_all();
}

SCARDCONTEXT LettorePcsc::rinnovaContestoOsservatore() {
    std::unique_lock l(m_mutex);
    // Released under the lock, so fermaMonitoraggio cannot cancel a handle that is already gone.
    if (m_contestoOsservatore != 0)
        SCardReleaseContext(m_contestoOsservatore);
    m_contestoOsservatore = 0;
    // The wait frees the mutex, and a stop request ends the pause early; the loop then sees
    // m_ferma and leaves.
    if (m_cv.wait_for(l, pausaServizio, [this] { return m_ferma; }))
        return 0;
    SCARDCONTEXT nuovo = 0;
    if (SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &nuovo) != SCARD_S_SUCCESS)
        nuovo = 0;
    m_contestoOsservatore = nuovo;
    return nuovo;
}

void LettorePcsc::statoLettore(std::uint64_t generazione, DWORD stato) {
    if (generazione != m_generazione)
        return; // from a watcher that has been stopped
    // A reader in an unknown or unavailable state says nothing about the card (the service is
    // going away): no event, and the comparison keeps the last known state.
    if ((stato & (SCARD_STATE_UNKNOWN | SCARD_STATE_UNAVAILABLE)) != 0)
        return;
    const bool prima = cartaPresente(m_statoPrecedente);
    const bool ora = cartaPresente(stato);
    // Stored before the signals, because a slot may restart the monitoring and so reset this
    // field.
    m_statoPrecedente = stato;
    if (ora && !prima && (stato & (SCARD_STATE_MUTE | SCARD_STATE_IGNORE)) == 0) {
        emit OnCardInserted();
    } else if (prima && !ora) {
        emit OnCardRemoved();
        disconnetti();
    }
}

void LettorePcsc::fermaMonitoraggio() {
    // With no watcher running only the card is disconnected, so repeated calls do no harm. It must
    // not run on the watcher thread, which it joins.
    if (m_osservatore.joinable()) {
        std::unique_lock l(m_mutex);
        m_ferma = true;
        m_cv.notify_all();
        // A cancel that lands between two waits is lost, so repeat it until the loop has ended.
        while (!m_finito) {
            if (m_contestoOsservatore != 0)
                SCardCancel(m_contestoOsservatore);
            // Frees the mutex so that osserva can set m_finito; the cancel is repeated about every
            // 50 ms until then.
            m_cv.wait_for(l, attesaFineOsservatore);
        }
        if (m_contestoOsservatore != 0)
            SCardReleaseContext(m_contestoOsservatore);
        m_contestoOsservatore = 0;
        l.unlock();
        m_osservatore.join();
        ++m_generazione; // notifications still queued from it are dropped
    }
    disconnetti();
}

bool LettorePcsc::connetti() {
    if (m_numero < 0)
        return false;
    disconnetti();
    if (m_contesto == 0 && !stabilisciContesto())
        return false;
    const QByteArray lettore = m_lettori.at(m_numero).toUtf8();
    SCARDHANDLE carta = 0;
    LONG rv = SCardConnect(m_contesto, lettore.constData(), SCARD_SHARE_EXCLUSIVE,
                           SCARD_PROTOCOL_RAW, &carta, &m_protocollo);
    // The context may have died with the service since prepara, so it is replaced and the
    // connection tried once more.
    if (servizioPerso(rv) && stabilisciContesto())
        rv = SCardConnect(m_contesto, lettore.constData(), SCARD_SHARE_EXCLUSIVE,
                          SCARD_PROTOCOL_RAW, &carta, &m_protocollo);
    if (rv != SCARD_S_SUCCESS)
        return false;
    m_carta = carta;
    return true;
}

RispostaCarta LettorePcsc::trasmetti(const QByteArray& apdu) {
    if (m_carta == 0)
        return {};
    // The header must match the protocol SCardConnect reported in m_protocollo.
    const SCARD_IO_REQUEST* intestazione = SCARD_PCI_RAW;
    if (m_protocollo == SCARD_PROTOCOL_T0)
        intestazione = SCARD_PCI_T0;
    else if (m_protocollo == SCARD_PROTOCOL_T1)
        intestazione = SCARD_PCI_T1;
    BYTE risposta[dimensioneRisposta];
    // Goes in as the buffer's capacity and comes back as the number of bytes received.
    DWORD lunghezza = dimensioneRisposta;
    if (SCardTransmit(m_carta, intestazione, reinterpret_cast<const BYTE*>(apdu.constData()),
                      static_cast<DWORD>(apdu.size()), nullptr, risposta,
                      &lunghezza) != SCARD_S_SUCCESS)
        return {};
    lunghezza = std::min(lunghezza, dimensioneRisposta);
    return dividiRisposta(
        QByteArray(reinterpret_cast<const char*>(risposta), static_cast<qsizetype>(lunghezza)));
}

// The reset clears the card's session state, so codes verified on this connection do not carry
// over to the next.
void LettorePcsc::disconnetti() {
    if (m_carta != 0)
        SCardDisconnect(m_carta, SCARD_RESET_CARD);
    m_carta = 0;
}

// The watcher goes first, then the card, then the context its handle depends on.
void LettorePcsc::rilascia() {
    fermaMonitoraggio();
    disconnetti();
    if (m_contesto != 0)
        SCardReleaseContext(m_contesto);
    m_contesto = 0;
}

} // namespace zt
