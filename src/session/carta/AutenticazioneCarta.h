#pragma once

#include "core/Parti.h"
#include "core/StatoFinestra.h"
#include "platform/codepage/CodePage.h"
#include "platform/smartcard/ILettoreCarte.h"

#include <QByteArray>
#include <functional>

namespace zt {

class Archivio;

// Smart-card login: reads the inserted card and finds its owner among the card users.
class AutenticazioneCarta : public IAutenticazioneCarta {
public:
    // The owner's row for the card's identifier, first name and surname (card users only).
    using CercaProprietario =
        std::function<std::optional<RigaUtente>(qint32, const QString&, const QString&)>;

    // `pompaMessaggi` dispatches every notification waiting in the main thread's queue;
    // `codiceAccesso` is the installation's three-byte card access code. The archive must be
    // open while AutenticaSmartCard runs (the login opens it).
    AutenticazioneCarta(ILettoreCarte& lettore, Archivio& archivio, StatoFinestra& stato,
                        std::function<void()> pompaMessaggi, CodePage codePage,
                        QByteArray codiceAccesso);
    AutenticazioneCarta(ILettoreCarte& lettore, CercaProprietario cerca, StatoFinestra& stato,
                        std::function<void()> pompaMessaggi, CodePage codePage,
                        QByteArray codiceAccesso);

    // Nothing while `EventiCartaAttivi` is off. Otherwise the flag is off while the card is read;
    // afterwards the queue is drained, the card disconnected and the flag restored, also when a
    // reader or archive call throws (the error is then passed on).
    std::optional<RigaUtente> AutenticaSmartCard() override;

private:
    std::optional<RigaUtente> leggiCarta();

    ILettoreCarte& m_lettore;
    CercaProprietario m_cerca;
    StatoFinestra& m_stato;
    std::function<void()> m_pompaMessaggi;
    CodePage m_codePage;
    QByteArray m_codiceAccesso;
};

// The identifier field as a user number; nothing unless it is a whole decimal number.
std::optional<qint32> identificativoCarta(const QString& campo);

} // namespace zt
