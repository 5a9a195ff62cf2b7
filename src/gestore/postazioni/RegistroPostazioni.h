#pragma once

#include "gestore/postazioni/IArchivioPostazioni.h"
#include "link/Protocollo.h"
#include "link/RicevitoreRichieste.h"
#include "platform/codepage/CodePage.h"

#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace zt {

class IClock;
class IMessaggi;
class INomiComputer;

// One workstation as the operator sees it.
struct Postazione {
    enum class Stato { Libera, Occupata, Disconnessa };
    int numero = 0;       // order of arrival, never reused
    QString indirizzo;    // peer address
    QString nomeComputer; // empty until known
    Stato stato = Stato::Libera;
    // While busy: the customer from the archive (empty when not found) and the start of the
    // session (the archive's, or the arrival of the login notice).
    QString cliente;
    qint32 idUtente = 0;
    qint32 idSessione = 0;
    QDateTime inizio;
    QDateTime disconnessa; // when the link dropped
    // From a workstation that answered the station's announcement: it takes the newer commands,
    // its link is kept alive, and it said who it is.
    bool presentata = false;
    QString versione; // of its program
    QString mac;      // of its network card, for waking it
    bool fuoriServizio = false;
    // What the workstation warns of its own state (its browser's policies not in force);
    // empty: nothing. Told again after every identity.
    QString avvertenza;
    // At a station with the shop key: this connection has not proved the key (yet). It is shown
    // apart, its notices are not believed and it is sent nothing.
    bool nonVerificata = false;
};

// The operator station's end of the manager link: listens for the workstations, keeps one row
// per connection from their login and logout notices, and sends them the close and credit
// commands. A workstation whose connection closes stays in the table as disconnected until it
// connects again from the same address. The link's messages and framing are link/'s.
//
// With the announcement on (the operator station; the console manager keeps it off and stays
// an older manager) every new connection is greeted with a Presentazione; a workstation that
// answers with its identity is asked for a sign of life every `intervalloVerifica` and shown as
// disconnected when nothing came from it for `limiteSilenzio`; a new connection that introduces
// itself with the name of a disconnected row takes that row back.
class RegistroPostazioni final : public QObject {
    Q_OBJECT
public:
    struct Servizi {
        const IClock& clock;
        IMessaggi& messaggi;
        INomiComputer& nomi;
        IArchivioPostazioni* archivio; // may be null: no customer names then
        QChar separatoreDecimale;      // of the workstations
        CodePage codePage;
    };

    static constexpr int intervalloVerifica = 5000; // ms between keep-alives
    static constexpr int limiteSilenzio = 15000;    // ms of silence that mean "Disconnessa"

    explicit RegistroPostazioni(Servizi servizi, QObject* parent = nullptr);
    ~RegistroPostazioni() override;

    // Greets every later connection with the announcement and keeps the introduced ones alive.
    void attivaPresentazione(int intervalloMs = intervalloVerifica, int limiteMs = limiteSilenzio);
    // The shop key (ChiaveNegozio) for the announced connections: with it a workstation must
    // prove the key before anything it says counts, and everything after the proofs is tagged
    // (link/Firma.h). Empty: the older behaviour exactly.
    void impostaChiave(QByteArray chiave) { m_chiave = std::move(chiave); }
    bool conChiave() const { return !m_chiave.isEmpty(); }
    // One round of keep-alive: drops the silent introduced workstations, asks the others (the
    // timer of attivaPresentazione calls it).
    void verifica();

    // Starts listening; false (and an Italian message) when the port is taken.
    bool ascolta(const QHostAddress& indirizzo, quint16 porta);
    // Starts listening without a message: why it cannot, empty when it listens.
    QString avviaAscolto(const QHostAddress& indirizzo, quint16 porta);
    quint16 porta() const;

    const QList<Postazione>& postazioni() const { return m_righe; }
    // Index of the row with this number, or -1.
    int riga(int numero) const;
    // The far end of a connected workstation's socket as the socket reports it, "address:port";
    // empty when it is not connected.
    QString estremo(int numero) const;

    // Commands to a connected workstation; false when it is not connected.
    bool invia(int numero, const collegamento::Messaggio& messaggio);
    bool inviaChiusura(int numero);
    bool inviaCredito(int numero, double importo);
    // The newer commands go to introduced workstations only; false otherwise.
    bool inviaNuovo(int numero, const collegamento::Messaggio& messaggio);
    // Removes a disconnected row; false for any other.
    bool rimuovi(int numero);

signals:
    // A row was added or changed (index), or rows were removed.
    void rigaAggiunta(int indice);
    void rigaCambiata(int indice);
    void rigaDaTogliere(int indice); // before the row goes
    void rigaTolta();                // after
    // What the link of a workstation (by number) brings, in order: its connection, its login and
    // logout notices, a message that is neither (the lines as read), the end of its connection.
    void connessa(int numero);
    void login(int numero);
    void logout(int numero);
    // A session ended (logout notice): the row as it was before it went free.
    void sessioneFinita(const zt::Postazione& prima);
    void nonPrevisto(int numero, const QStringList& righe);
    void disconnessa(int numero);
    // A workstation answered the announcement (its row holds what it said).
    void presentata(int numero);
    // With the shop key: a workstation proved it (true) or gave a wrong proof (false).
    void verificata(int numero, bool riuscita);

private:
    struct Collegamento;

    void nuovaConnessione();
    void leggi(Collegamento& c);
    void chiusa(Collegamento& c);
    void richiesta(Collegamento& c, const QStringList& righe);
    void richiestaConChiave(Collegamento& c, const collegamento::Lettura& lettura);
    void esegui(Collegamento& c, const collegamento::Lettura& lettura, const QStringList& righe);
    void scrivi(Collegamento& c, const collegamento::Messaggio& messaggio);
    void cercaCliente(int numero);
    void cambiata(int numero);
    Collegamento* collegamento(int numero) const;
    void identita(Collegamento& c, const collegamento::Identita& chi);
    void togli(int indice);

    Servizi m_s;
    QTcpServer* m_server;
    QList<Postazione> m_righe;
    std::vector<std::unique_ptr<Collegamento>> m_collegamenti;
    int m_prossimo = 1;
    bool m_presenta = false;
    int m_limite = limiteSilenzio;
    QTimer* m_verifica = nullptr;
    QByteArray m_chiave;
};

} // namespace zt
