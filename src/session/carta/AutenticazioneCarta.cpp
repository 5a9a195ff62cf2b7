/*
 * Runs the card login as one guarded sequence: AutenticaSmartCard switches the card events off,
 * leggiCarta talks to the reader and looks up the owner, and the card is then released whatever
 * happened. An unsuitable card gives an empty result, while a reader or lookup failure travels as
 * an exception, held back until the cleanup is done.
 */
#include "session/carta/AutenticazioneCarta.h"

#include "session/carta/ComandiCarta.h"

#include <exception>
#include <limits>

namespace zt {
namespace {

// Together 110 bytes, read from offset 32, so the user data fills bytes 32 to 141 of the card's
// file.
const QList<int> lunghezzeCampi = {10, 50, 50}; // identifier, first name, surname
constexpr quint8 inizioDatiUtente = 32;

} // namespace

// "0000000042" gives 42, while "42 " and "2147483648" give nothing. Ten digits always fit a
// qint64, so the conversion cannot overflow before the range check.
std::optional<qint32> identificativoCarta(const QString& campo) {
    if (campo.isEmpty() || campo.size() > 10)
        return std::nullopt;
    for (const QChar c : campo)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const qint64 valore = campo.toLongLong();
    if (valore > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(valore);
}

AutenticazioneCarta::AutenticazioneCarta(ILettoreCarte& lettore, CercaProprietario cerca,
                                         StatoFinestra& stato, CodePage codePage,
                                         QByteArray codiceAccesso)
    : m_lettore(lettore), m_cerca(std::move(cerca)), m_stato(stato),
      m_codePage(std::move(codePage)), m_codiceAccesso(std::move(codiceAccesso)) {}

std::optional<RigaUtente> AutenticazioneCarta::AutenticaSmartCard() {
    if (!m_stato.EventiCartaAttivi)
        return std::nullopt;
    m_stato.EventiCartaAttivi = false;
    std::optional<RigaUtente> proprietario;
    std::exception_ptr errore;
    try {
        proprietario = leggiCarta();
    } catch (...) {
        errore = std::current_exception();
    }
    // Disconnecting has its own try so that its failure neither skips the re-arming below nor
    // replaces an earlier error from the reading.
    try {
        m_lettore.disconnetti();
    } catch (...) {
        if (!errore)
            errore = std::current_exception();
    }
    QMetaObject::invokeMethod(
        &m_riarmo, [this] { m_stato.EventiCartaAttivi = true; }, Qt::QueuedConnection);
    if (errore)
        std::rethrow_exception(errore);
    return proprietario;
}

std::optional<RigaUtente> AutenticazioneCarta::leggiCarta() {
    m_lettore.fermaMonitoraggio();
    m_lettore.avviaMonitoraggio();
    m_lettore.connetti();
    if (!VerificaCodiceCarta(m_lettore, m_codiceAccesso))
        return std::nullopt;
    QList<QByteArray> campi;
    if (!LeggiDatiCarta(m_lettore, campi, lunghezzeCampi, inizioDatiUtente))
        return std::nullopt;
    // LeggiDatiCarta sizes the list to three entries even when the card returns less, so at() is
    // valid here; a missing identifier arrives empty and is refused.
    const std::optional<qint32> id = identificativoCarta(m_codePage.decodifica(campi.at(0)));
    if (!id)
        return std::nullopt;
    auto riga =
        m_cerca(*id, m_codePage.decodifica(campi.at(1)), m_codePage.decodifica(campi.at(2)));
    // Checked on the row too, so a lookup that returns a user not enabled for cards still logs
    // nobody in.
    if (riga && !riga->UsaSmartCard)
        return std::nullopt;
    return riga;
}

} // namespace zt
