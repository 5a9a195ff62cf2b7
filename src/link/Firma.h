#pragma once

#include "link/Protocollo.h"

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// The shop key's proofs and tags. Both ends hold the same key (ChiaveNegozio of the installation
// file); it never goes on the wire. Each connection gets two fresh challenges, one from each end,
// and everything below is bound to both, so nothing recorded on one connection is worth anything
// on another.
namespace zt::collegamento {

// Who speaks: the station (desk) or the workstation. A proof or a tag of one side is never
// accepted as the other's.
enum class Verso : char { DallaStazione = 'S', DallaPostazione = 'P' };

// `lunghezzaSfida` bytes from the system's cryptographic generator.
QByteArray nuovaSfida();

// HMAC-SHA256(key, label of the side, station's challenge, workstation's challenge).
QByteArray prova(QByteArrayView chiave, Verso chi, QByteArrayView sfidaStazione,
                 QByteArrayView sfidaPostazione);

// Whether two byte strings are equal, in a time that does not depend on where they differ.
bool ugualiInTempoCostante(QByteArrayView a, QByteArrayView b);

// The tagged messages of one proven connection, seen from one end: it tags what it sends with
// the next counter of its direction and accepts from the other end only the next counter of the
// other direction with a right tag. A replayed, reordered, altered or foreign message is refused
// and changes nothing (the counter does not move).
class CanaleFirmato {
public:
    enum class Esito { Valido, FirmaErrata, FuoriOrdine };

    CanaleFirmato(QByteArrayView chiave, QByteArrayView sfidaStazione,
                  QByteArrayView sfidaPostazione, Verso mio);

    // The message's exact bytes, tagged with the next counter of this end.
    Firmato sigilla(const QByteArray& contenuto);
    // Checks a message of the other end; only a valid one moves its counter.
    Esito apri(const Firmato& messaggio);

    // HMAC-SHA256(session key, side, counter as 8 bytes big-endian, content).
    static QByteArray firma(QByteArrayView chiaveSessione, Verso verso, quint64 contatore,
                            QByteArrayView contenuto);
    // HMAC-SHA256(key, "zentorival-sessione", station's challenge, workstation's challenge).
    static QByteArray chiaveSessione(QByteArrayView chiave, QByteArrayView sfidaStazione,
                                     QByteArrayView sfidaPostazione);

private:
    QByteArray m_chiave; // the session's, not the shop's
    Verso m_mio;
    quint64 m_inviati = 0;
    quint64 m_ricevuti = 0;
};

// The one message inside a tagged one's content; nothing when the content is not exactly one
// readable message, or is itself one of the handshake's or tagged.
std::optional<Messaggio> contenutoFirmato(const QByteArray& contenuto, QChar separatoreDecimale,
                                          const CodePage& codePage);

} // namespace zt::collegamento
