#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

namespace zt {

// Answer of one command to the card: response data and the two status bytes.
struct RispostaCarta {
    bool ok = false; // false: transmission failed or answer shorter than 2 bytes
    QByteArray dati;
    quint8 SW1 = 0;
    quint8 SW2 = 0;
};

// Splits a card's answer into data, SW1 (second-last byte) and SW2 (last byte); an answer
// shorter than 2 bytes is a failed one.
inline RispostaCarta dividiRisposta(const QByteArray& risposta) {
    RispostaCarta r;
    if (risposta.size() < 2)
        return r;
    r.ok = true;
    r.dati = risposta.left(risposta.size() - 2);
    r.SW1 = static_cast<quint8>(risposta.at(risposta.size() - 2));
    r.SW2 = static_cast<quint8>(risposta.at(risposta.size() - 1));
    return r;
}

// The smart-card reader connector (`pcsc`). Events are delivered on the main thread.
class ILettoreCarte : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ILettoreCarte() override = default;

    // Establishes the context and reads the reader list; no reader is not an error.
    virtual void prepara() = 0;
    virtual QStringList lettori() const = 0;
    // 0 = first reader; an index beyond the list (or -1) selects none. Stops watching first.
    virtual void UseReaderNum(int n) = 0;
    virtual int readerNum() const = 0;
    // Starts watching the selected reader; false when there is none or no context. The first
    // result reports the present state (a card already in the reader arrives as inserted).
    virtual bool avviaMonitoraggio() = 0;
    virtual void fermaMonitoraggio() = 0;
    // Exclusive, raw protocol. False when the card cannot be connected.
    virtual bool connetti() = 0;
    virtual RispostaCarta trasmetti(const QByteArray& apdu) = 0;
    // Resets and releases the card.
    virtual void disconnetti() = 0;
    // Stops watching, disconnects, releases the context.
    virtual void rilascia() = 0;

signals:
    void OnCardInserted();
    void OnCardRemoved();
};

} // namespace zt
