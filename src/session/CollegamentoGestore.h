#pragma once

#include "core/Parti.h"
#include "link/Firma.h"
#include "link/Protocollo.h"
#include "link/RicevitoreRichieste.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QTcpSocket;
class QTimer;

namespace zt {

class IComandiGestore;
class IComandiStazione;
class IMessaggi;
class IRegionalSettings;
class ISchedaRete;

// The workstation's link to the manager station: a TCP client that announces logins and
// logouts and takes the manager's close and credit commands. Best effort: nothing waits for it
// and nothing is queued while it is down; it reconnects on its own. The messages, their lines
// and the framing with its limits are the link protocol's (link/).
//
// A station that announces itself (Presentazione) gets this workstation's identity and answers
// to its keep-alives, and may send the newer commands; until then, and with every older
// manager, the link sends exactly the login and logout lines and nothing else.
//
// With the shop key set the workstation obeys only a station that proves it holds the same key:
// it answers a Presentazione that carries a challenge with its own proof and challenge, waits for
// the station's proof, and from then on takes and sends only tagged messages (link/Firma.h).
// Every command that is not proven so (from a station without the key, from the console manager,
// from any other program, a replayed or altered one) is ignored and written to the log; its
// login and logout notices to such a peer stay the older lines.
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

    // Who this workstation says it is to a station that announces itself. Without a computer
    // name the link never answers the announcement and stays an older peer.
    struct Identificazione {
        QString computer;
        QString versione;
        const ISchedaRete* scheda = nullptr; // for the Wake-on-LAN address; may be null
    };
    void impostaIdentita(Identificazione identita) { m_identita = std::move(identita); }
    // Who acts on the newer commands (message, out of service, switching off); may be null.
    void impostaStazione(IComandiStazione* stazione) { m_stazione = stazione; }
    // What this workstation warns the station of its own state (its browser's policies not in
    // force), told after its identity to every station that announces itself; empty: nothing.
    void impostaAvvertenza(QString testo);
    // Whether the station on the other end has announced itself on this connection.
    bool stazionePresentata() const { return m_presentata; }
    // The shop key (ChiaveNegozio); empty: no proofs, the older behaviour exactly.
    void impostaChiave(QByteArray chiave) { m_chiave = std::move(chiave); }
    // Whether the station proved the shop key on this connection.
    bool stazioneVerificata() const { return m_canale.has_value(); }
    // Where the link writes what it refuses (one Italian line each; never a key or a tag).
    // Standard error unless set.
    void impostaRegistro(std::function<void(const QString&)> registro) {
        m_registro = std::move(registro);
    }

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
    void nuovoCollegamento();
    void invia(const collegamento::Messaggio& messaggio);
    void presentati();
    void presentatiConChiave(const QByteArray& sfidaStazione);
    void conferma(const collegamento::Conferma& conferma);
    void firmato(const collegamento::Firmato& firmato);
    void esegui(const collegamento::Messaggio& m);
    void eseguiInAttesa();
    void rifiuta(const QString& perche);

    QString m_host;
    quint16 m_porta;
    IMessaggi& m_messaggi;
    const IRegionalSettings& m_regionali;
    const CodePage& m_codePage;
    IComandiGestore* m_destinatario = nullptr;
    IComandiStazione* m_stazione = nullptr;
    Identificazione m_identita;
    QString m_avvertenza;
    bool m_presentata = false; // the station announced itself on this connection
    QTcpSocket* m_socket = nullptr;
    QTimer* m_timer = nullptr;
    collegamento::RicevitoreRichieste m_ricevitore;
    // What the station asked for, acted on in order once each earlier request is done: a request
    // whose work opens a modal message (the close's notice) holds the rest back until it is
    // closed, while the link itself goes on answering the station.
    QList<std::function<void()>> m_inAttesa;
    bool m_eseguendo = false;
    QByteArray m_chiave;
    QByteArray m_sfidaStazione;   // of this connection's announcement, with a key
    QByteArray m_sfidaPostazione; // ours, sent in the Prova
    std::optional<collegamento::CanaleFirmato> m_canale; // once the station proved the key
    std::function<void(const QString&)> m_registro;
};

} // namespace zt
