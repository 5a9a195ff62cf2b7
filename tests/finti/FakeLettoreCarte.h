#pragma once

#include "platform/smartcard/ILettoreCarte.h"

#include <QMap>
#include <QStringList>
#include <functional>
#include <stdexcept>

namespace zt::test {

// A connector that answers commands from a table and records every call, in order, as
// "ferma", "avvia", "connetti", "trasmetti <hex>", "disconnetti".
class FakeLettoreCarte final : public ILettoreCarte {
public:
    QStringList chiamate;
    QMap<QByteArray, QByteArray> risposte;           // command -> full answer (data, SW1, SW2)
    QByteArray comandoGuasto;                        // trasmetti of this command throws
    std::function<void(const QString&)> osservatore; // sees each call as it happens

    void prepara() override {}
    QStringList lettori() const override { return {QStringLiteral("Lettore finto")}; }
    void UseReaderNum(int n) override { m_num = n == 0 ? 0 : -1; }
    int readerNum() const override { return m_num; }
    bool avviaMonitoraggio() override {
        registra(QStringLiteral("avvia"));
        return m_num == 0;
    }
    void fermaMonitoraggio() override { registra(QStringLiteral("ferma")); }
    bool connetti() override {
        registra(QStringLiteral("connetti"));
        return true;
    }
    RispostaCarta trasmetti(const QByteArray& apdu) override {
        registra(QStringLiteral("trasmetti ") + QString::fromLatin1(apdu.toHex().toUpper()));
        if (!comandoGuasto.isEmpty() && apdu == comandoGuasto)
            throw std::runtime_error("lettore guasto");
        return dividiRisposta(risposte.value(apdu));
    }
    void disconnetti() override { registra(QStringLiteral("disconnetti")); }
    void rilascia() override {}

private:
    void registra(const QString& chiamata) {
        chiamate << chiamata;
        if (osservatore)
            osservatore(chiamata);
    }
    int m_num = 0;
};

} // namespace zt::test
