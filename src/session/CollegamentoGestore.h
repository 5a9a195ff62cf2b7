#pragma once

#include "core/Parti.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QTcpSocket;
class QTimer;

namespace zt {

class CodePage;
class IComandiGestore;
class IMessaggi;
class IRegionalSettings;

// The workstation's link to the manager station: a TCP client that announces logins and
// logouts and takes the manager's close and credit commands. Best effort: nothing waits for it
// and nothing is queued while it is down; it reconnects on its own.
//
// Lines are "name=value" ended by CR LF when sent; CR LF, CR or LF end a received line. Partial
// lines are kept between reads up to a bound, so a request split across reads still counts and
// a flood cannot grow memory.
class CollegamentoGestore final : public QObject, public INotifiche {
    Q_OBJECT
public:
    static constexpr quint16 portaPredefinita = 9393;
    static constexpr int intervalloRiconnessione = 5000; // ms, `TimerSocketConn`
    static constexpr qsizetype massimoRiga = 4096;       // bytes kept of one unfinished line
    static constexpr qsizetype massimoRighe = 64;        // lines kept while a request is incomplete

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
    void aggiungiRighe(const QByteArray& dati);
    void elaboraRighe();

    QString m_host;
    quint16 m_porta;
    IMessaggi& m_messaggi;
    const IRegionalSettings& m_regionali;
    const CodePage& m_codePage;
    IComandiGestore* m_destinatario = nullptr;
    QTcpSocket* m_socket = nullptr;
    QTimer* m_timer = nullptr;
    QByteArray m_parziale;     // the unfinished last line
    bool m_scartaRiga = false; // the current line grew past the bound: drop it to its end
    bool m_dopoCR = false;     // last byte was CR: a following LF belongs to it
    QStringList m_righe;       // complete lines not yet acted on
    bool m_leggendo = false;   // inside ClientSocketRead
};

} // namespace zt
