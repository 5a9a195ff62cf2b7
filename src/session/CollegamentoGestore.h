#pragma once

#include "core/Parti.h"
#include "link/Protocollo.h"
#include "link/RicevitoreRichieste.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QTcpSocket;
class QTimer;

namespace zt {

class IComandiGestore;
class IMessaggi;
class IRegionalSettings;

// The workstation's link to the manager station: a TCP client that announces logins and
// logouts and takes the manager's close and credit commands. Best effort: nothing waits for it
// and nothing is queued while it is down; it reconnects on its own. The messages, their lines
// and the framing with its limits are the link protocol's (link/).
class CollegamentoGestore final : public QObject, public INotifiche {
    Q_OBJECT
public:
    static constexpr quint16 portaPredefinita = collegamento::portaPredefinita;
    static constexpr int intervalloRiconnessione = 5000; // ms, `TimerSocketConn`

    CollegamentoGestore(QString host, IMessaggi& messaggi, const IRegionalSettings& regionali,
                        const CodePage& codePage, quint16 porta = portaPredefinita,
                        QObject* parent = nullptr);
    ~CollegamentoGestore() override;

    // Who acts on the manager's commands (the session); may be set after construction.
    void impostaDestinatario(IComandiGestore* destinatario) { m_destinatario = destinatario; }
    void impostaIntervalloRiconnessione(int ms);

    // Creates the socket and wires its events.
    void AllocaSocket();
    // Starts the first connection attempt and the reconnection timer.
    void apri();
    // Deactivates and releases the socket (window destruction).
    void chiudi();
    bool connesso() const;

    void TimerSocketConnTimer();
    void ClientSocketRead();
    // Acts on one request: its lines as received.
    void AnalizzaRichiesta(const QStringList& righe);
    void InviaMessaggio(const QString& riga);
    void NotificaConnessione(bool connesso) override;

    // Bytes currently kept between reads (for tests and the benchmark of the flood bound).
    qsizetype byteTrattenuti() const;

private:
    QString m_host;
    quint16 m_porta;
    IMessaggi& m_messaggi;
    const IRegionalSettings& m_regionali;
    const CodePage& m_codePage;
    IComandiGestore* m_destinatario = nullptr;
    QTcpSocket* m_socket = nullptr;
    QTimer* m_timer = nullptr;
    collegamento::RicevitoreRichieste m_ricevitore;
    bool m_leggendo = false; // inside ClientSocketRead
};

} // namespace zt
