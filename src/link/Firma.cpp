/*
 * Turns the shop key and the two challenges of a connection into proofs, a session key and
 * per-message tags, all through one HMAC-SHA256 helper. Prova covers the handshake; a
 * CanaleFirmato then derives its session key once, at construction, and uses it for both sigilla
 * and apri. Its two counters are its only changing state, so one object serves one connection.
 * Once apri accepts a message, contenutoFirmato turns its bytes back into a Messaggio.
 */
#include "link/Firma.h"

#include "link/RicevitoreRichieste.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QtEndian>

namespace zt::collegamento {

namespace {

// The parts are hashed back to back with no lengths between them, so every part but the last must
// have a fixed length or an unmistakable value; otherwise two different splits could give the same
// result.
QByteArray hmac(QByteArrayView chiave, std::initializer_list<QByteArrayView> parti) {
    QMessageAuthenticationCode codice(QCryptographicHash::Sha256, chiave.toByteArray());
    for (QByteArrayView parte : parti)
        codice.addData(parte.data(), parte.size());
    return codice.result();
}

QByteArrayView etichetta(Verso chi) {
    return chi == Verso::DallaStazione ? QByteArrayView("zentorival-stazione")
                                       : QByteArrayView("zentorival-postazione");
}

} // namespace

QByteArray nuovaSfida() {
    QByteArray sfida(lunghezzaSfida, Qt::Uninitialized);
    // The generator fills whole 32-bit words, here 32 / 4 = 8. The length must stay a multiple of
    // 4, or the last bytes would remain uninitialized.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(sfida.data()),
                                          lunghezzaSfida / 4);
    return sfida;
}

QByteArray prova(QByteArrayView chiave, Verso chi, QByteArrayView sfidaStazione,
                 QByteArrayView sfidaPostazione) {
    return hmac(chiave, {etichetta(chi), sfidaStazione, sfidaPostazione});
}

bool ugualiInTempoCostante(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size())
        return false; // lengths are public: proofs and tags have a fixed one
    unsigned char diversi = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diversi |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diversi == 0;
}

CanaleFirmato::CanaleFirmato(QByteArrayView chiave, QByteArrayView sfidaStazione,
                             QByteArrayView sfidaPostazione, Verso mio)
    : m_chiave(chiaveSessione(chiave, sfidaStazione, sfidaPostazione)), m_mio(mio) {}

QByteArray CanaleFirmato::chiaveSessione(QByteArrayView chiave, QByteArrayView sfidaStazione,
                                         QByteArrayView sfidaPostazione) {
    return hmac(chiave, {QByteArrayView("zentorival-sessione"), sfidaStazione, sfidaPostazione});
}

QByteArray CanaleFirmato::firma(QByteArrayView chiaveSessione, Verso verso, quint64 contatore,
                                QByteArrayView contenuto) {
    const char lato = static_cast<char>(verso);
    char numero[8];
    qToBigEndian(contatore, numero);
    return hmac(chiaveSessione, {QByteArrayView(&lato, 1), QByteArrayView(numero, 8), contenuto});
}

Firmato CanaleFirmato::sigilla(const QByteArray& contenuto) {
    // Incremented before use, so the first message carries 1, which is what apri expects while
    // m_ricevuti is still 0.
    ++m_inviati;
    return {m_inviati, contenuto, firma(m_chiave, m_mio, m_inviati, contenuto)};
}

CanaleFirmato::Esito CanaleFirmato::apri(const Firmato& messaggio) {
    // The tag is recomputed for the opposite side, so a message of this end sent back to it fails
    // as FirmaErrata.
    const Verso altro =
        m_mio == Verso::DallaStazione ? Verso::DallaPostazione : Verso::DallaStazione;
    // The tag first: a forged counter says nothing about the order.
    if (!ugualiInTempoCostante(firma(m_chiave, altro, messaggio.contatore, messaggio.contenuto),
                               messaggio.firma))
        return Esito::FirmaErrata;
    // With m_ricevuti at 4 only 5 passes: a repeated 4 or an early 6 gives FuoriOrdine and leaves
    // the count at 4.
    if (messaggio.contatore != m_ricevuti + 1)
        return Esito::FuoriOrdine;
    m_ricevuti = messaggio.contatore;
    return Esito::Valido;
}

std::optional<Messaggio> contenutoFirmato(const QByteArray& contenuto, QChar separatoreDecimale,
                                          const CodePage& codePage) {
    RicevitoreRichieste ricevitore(codePage);
    const QList<QStringList> richieste = ricevitore.aggiungi(contenuto);
    if (richieste.size() != 1)
        return std::nullopt;
    auto messaggio = leggiRichiesta(richieste.first(), separatoreDecimale).messaggio;
    // A request that leggiRichiesta finds wrong also ends here, its error text dropped. Handshake
    // types are refused so that a tagged message cannot restart the handshake, and Firmato so that
    // tags do not nest; an AltroTipo passes through.
    if (!messaggio || std::holds_alternative<Presentazione>(*messaggio) ||
        std::holds_alternative<Prova>(*messaggio) || std::holds_alternative<Conferma>(*messaggio) ||
        std::holds_alternative<Firmato>(*messaggio))
        return std::nullopt;
    return messaggio;
}

} // namespace zt::collegamento
