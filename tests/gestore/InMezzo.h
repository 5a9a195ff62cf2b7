#pragma once

#include "link/Protocollo.h"
#include "link/RicevitoreRichieste.h"
#include "platform/codepage/CodePage.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <optional>
#include <utility>

namespace zt::test {

// Sits between a workstation and the station, as a machine on the shop's network could: passes
// every byte on, keeps what each side sent, and writes to the workstation whatever the test adds.
// A workstation that connects again replaces the earlier one.
class InMezzo : public QObject {
public:
    explicit InMezzo(quint16 portaStazione, QString hostStazione = QStringLiteral("127.0.0.1"))
        : m_host(std::move(hostStazione)), m_porta(portaStazione) {
        connect(&m_server, &QTcpServer::newConnection, this, [this] { nuovaPostazione(); });
    }
    // False when the address and port are taken.
    bool ascolta(const QHostAddress& indirizzo = QHostAddress(QStringLiteral("127.0.0.1")),
                 quint16 porta = 0) {
        return m_server.listen(indirizzo, porta);
    }
    quint16 porta() const { return m_server.serverPort(); }
    void aggiungi(const QByteArray& byte) { m_postazione->write(byte); }

    // What each side sent, read as messages.
    static QList<collegamento::Messaggio> messaggi(const QByteArray& byte) {
        QList<collegamento::Messaggio> esito;
        collegamento::RicevitoreRichieste ricevitore{CodePage()};
        for (const QStringList& r : ricevitore.aggiungi(byte)) {
            if (const auto m = collegamento::leggiRichiesta(r, QLatin1Char(',')).messaggio)
                esito << *m;
        }
        return esito;
    }
    template <typename T> static std::optional<T> ultimo(const QByteArray& byte) {
        std::optional<T> esito;
        for (const collegamento::Messaggio& m : messaggi(byte)) {
            if (const auto* t = std::get_if<T>(&m))
                esito = *t;
        }
        return esito;
    }

    QByteArray dallaStazione;
    QByteArray dallaPostazione;

private:
    void nuovaPostazione() {
        if (m_postazione)
            m_postazione->deleteLater();
        if (m_stazione)
            m_stazione->deleteLater();
        dallaStazione.clear();
        dallaPostazione.clear();
        m_inAttesa.clear();
        m_postazione = m_server.nextPendingConnection();
        m_stazione = new QTcpSocket(this);
        QTcpSocket* postazione = m_postazione;
        QTcpSocket* stazione = m_stazione;
        connect(stazione, &QTcpSocket::connected, this,
                [this, stazione] { stazione->write(std::exchange(m_inAttesa, {})); });
        connect(postazione, &QTcpSocket::readyRead, this, [this, postazione, stazione] {
            const QByteArray b = postazione->readAll();
            dallaPostazione += b;
            if (stazione->state() == QAbstractSocket::ConnectedState)
                stazione->write(b);
            else
                m_inAttesa += b;
        });
        connect(stazione, &QTcpSocket::readyRead, this, [this, postazione, stazione] {
            const QByteArray b = stazione->readAll();
            dallaStazione += b;
            postazione->write(b);
        });
        // Either end gone closes the other, as a relay on the network would.
        connect(postazione, &QTcpSocket::disconnected, stazione, &QTcpSocket::disconnectFromHost);
        connect(stazione, &QTcpSocket::disconnected, postazione, &QTcpSocket::disconnectFromHost);
        stazione->connectToHost(m_host, m_porta);
    }

    QString m_host;
    quint16 m_porta;
    QTcpServer m_server;
    QTcpSocket* m_postazione = nullptr;
    QTcpSocket* m_stazione = nullptr;
    QByteArray m_inAttesa;
};

} // namespace zt::test
