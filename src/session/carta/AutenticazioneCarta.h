#pragma once

#include "core/Parti.h"
#include "core/StatoFinestra.h"
#include "platform/codepage/CodePage.h"
#include "platform/smartcard/ILettoreCarte.h"

#include <QByteArray>
#include <QObject>
#include <functional>

namespace zt {

class Archivio;

// Smart-card login: reads the inserted card and finds its owner among the card users.
class AutenticazioneCarta : public IAutenticazioneCarta {
public:
    // The owner's row for the card's identifier, first name and surname (card users only).
    using CercaProprietario =
        std::function<std::optional<RigaUtente>(qint32, const QString&, const QString&)>;

    // `codiceAccesso` is the installation's three-byte card access code. The archive must be
    // open while AutenticaSmartCard runs (the login opens it).
    AutenticazioneCarta(ILettoreCarte& lettore, Archivio& archivio, StatoFinestra& stato,
                        CodePage codePage, QByteArray codiceAccesso);
    AutenticazioneCarta(ILettoreCarte& lettore, CercaProprietario cerca, StatoFinestra& stato,
                        CodePage codePage, QByteArray codiceAccesso);

    // Nothing while `EventiCartaAttivi` is off. Otherwise the flag is off while the card is read;
    // afterwards the card is disconnected, also when a reader or archive call throws (the error
    // is then passed on). The flag comes back on through the main thread's queue, behind the
    // card notifications queued meanwhile (the restart's own insertion among them), which thus
    // find it off and do nothing; no event is dispatched inside the login.
    std::optional<RigaUtente> AutenticaSmartCard() override;

private:
    std::optional<RigaUtente> leggiCarta();

    ILettoreCarte& m_lettore;
    CercaProprietario m_cerca;
    StatoFinestra& m_stato;
    QObject m_riarmo; // context of the queued re-arming; it goes with this object
    CodePage m_codePage;
    QByteArray m_codiceAccesso;
};

// The identifier field as a user number; nothing unless it is a whole decimal number.
std::optional<qint32> identificativoCarta(const QString& campo);

} // namespace zt
