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
};

// The operator station's end of the manager link: listens for the workstations, keeps one row
// per connection from their login and logout notices, and sends them the close and credit
// commands. A workstation whose connection closes stays in the table as disconnected until it
// connects again from the same address. The link's messages and framing are link/'s.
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

    explicit RegistroPostazioni(Servizi servizi, QObject* parent = nullptr);
    ~RegistroPostazioni() override;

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

signals:
    // A row was added or changed (index), or rows were removed.
    void rigaAggiunta(int indice);
    void rigaCambiata(int indice);
    // What the link of a workstation (by number) brings, in order: its connection, its login and
    // logout notices, a message that is neither (the lines as read), the end of its connection.
    void connessa(int numero);
    void login(int numero);
    void logout(int numero);
    void nonPrevisto(int numero, const QStringList& righe);
    void disconnessa(int numero);

private:
    struct Collegamento;

    void nuovaConnessione();
    void leggi(Collegamento& c);
    void chiusa(Collegamento& c);
    void richiesta(Collegamento& c, const QStringList& righe);
    void cercaCliente(int numero);
    void cambiata(int numero);
    Collegamento* collegamento(int numero) const;

    Servizi m_s;
    QTcpServer* m_server;
    QList<Postazione> m_righe;
    std::vector<std::unique_ptr<Collegamento>> m_collegamenti;
    int m_prossimo = 1;
};

} // namespace zt
