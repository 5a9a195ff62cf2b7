#include "gestore/postazioni/RegistroPostazioni.h"

#include "gestore/postazioni/NomiComputer.h"
#include "platform/clock/IClock.h"
#include "platform/messages/IMessaggi.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdio>

namespace zt {

// The socket of a connected workstation and what its stream has left unfinished.
struct RegistroPostazioni::Collegamento {
    int numero = 0;
    QTcpSocket* socket = nullptr;
    collegamento::RicevitoreRichieste ricevitore;
};

namespace {

// An IPv4 peer reached through a dual-stack socket reads as its IPv4 address.
QHostAddress indirizzoPiano(const QHostAddress& a) {
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : a;
}

} // namespace

RegistroPostazioni::RegistroPostazioni(Servizi servizi, QObject* parent)
    : QObject(parent), m_s(std::move(servizi)), m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, &RegistroPostazioni::nuovaConnessione);
}

RegistroPostazioni::~RegistroPostazioni() {
    for (auto& c : m_collegamenti)
        c->socket->disconnect(this);
}

QString RegistroPostazioni::avviaAscolto(const QHostAddress& indirizzo, quint16 porta) {
    return m_server->listen(indirizzo, porta) ? QString() : m_server->errorString();
}

bool RegistroPostazioni::ascolta(const QHostAddress& indirizzo, quint16 porta) {
    const QString errore = avviaAscolto(indirizzo, porta);
    if (errore.isEmpty())
        return true;
    m_s.messaggi.messageBox(QStringLiteral("Impossibile ricevere le postazioni sulla porta %1: %2. "
                                           "Un altro programma del gestore è già in funzione?")
                                .arg(porta)
                                .arg(errore));
    return false;
}

quint16 RegistroPostazioni::porta() const {
    return m_server->serverPort();
}

int RegistroPostazioni::riga(int numero) const {
    for (int i = 0; i < m_righe.size(); ++i) {
        if (m_righe.at(i).numero == numero)
            return i;
    }
    return -1;
}

RegistroPostazioni::Collegamento* RegistroPostazioni::collegamento(int numero) const {
    for (const auto& c : m_collegamenti) {
        if (c->numero == numero)
            return c.get();
    }
    return nullptr;
}

QString RegistroPostazioni::estremo(int numero) const {
    const Collegamento* c = collegamento(numero);
    if (!c)
        return {};
    return c->socket->peerAddress().toString() + QLatin1Char(':') +
           QString::number(c->socket->peerPort());
}

void RegistroPostazioni::cambiata(int numero) {
    const int i = riga(numero);
    if (i >= 0)
        emit rigaCambiata(i);
}

void RegistroPostazioni::nuovaConnessione() {
    while (QTcpSocket* s = m_server->nextPendingConnection()) {
        s->setReadBufferSize(64 * 1024);
        const QHostAddress indirizzo = indirizzoPiano(s->peerAddress());
        // A workstation that comes back from the same address takes its old row again.
        int indice = -1;
        for (int i = 0; i < m_righe.size() && indice < 0; ++i) {
            if (m_righe.at(i).stato == Postazione::Stato::Disconnessa &&
                m_righe.at(i).indirizzo == indirizzo.toString())
                indice = i;
        }
        Postazione p;
        p.numero = indice >= 0 ? m_righe.at(indice).numero : m_prossimo++;
        p.indirizzo = indirizzo.toString();
        p.nomeComputer = indice >= 0 ? m_righe.at(indice).nomeComputer : QString();
        if (indice >= 0) {
            m_righe[indice] = p;
            emit rigaCambiata(indice);
        } else {
            m_righe << p;
            emit rigaAggiunta(static_cast<int>(m_righe.size() - 1));
        }

        auto c = std::make_unique<Collegamento>();
        c->numero = p.numero;
        c->socket = s;
        c->ricevitore = collegamento::RicevitoreRichieste(m_s.codePage);
        Collegamento* cp = c.get();
        m_collegamenti.push_back(std::move(c));
        connect(s, &QTcpSocket::readyRead, this, [this, cp] { leggi(*cp); });
        connect(s, &QTcpSocket::disconnected, this, [this, cp] { chiusa(*cp); });
        emit connessa(p.numero);

        // A workstation already in session when the station started announces nothing: its
        // customer is found in the archive as soon as its name is known.
        const QPointer<RegistroPostazioni> vivo(this);
        const int numero = p.numero;
        m_s.nomi.risolvi(indirizzo, [vivo, numero](const QString& nome) {
            if (!vivo)
                return;
            const int i = vivo->riga(numero);
            if (i < 0)
                return;
            if (!nome.isEmpty())
                vivo->m_righe[i].nomeComputer = nome;
            if (vivo->m_righe.at(i).stato != Postazione::Stato::Disconnessa)
                vivo->cercaCliente(numero);
            vivo->cambiata(numero);
        });
    }
}

void RegistroPostazioni::leggi(Collegamento& c) {
    for (const QStringList& righe : c.ricevitore.aggiungi(c.socket->readAll()))
        richiesta(c, righe);
}

void RegistroPostazioni::chiusa(Collegamento& c) {
    const int numero = c.numero;
    const int i = riga(numero);
    if (i >= 0) {
        m_righe[i].stato = Postazione::Stato::Disconnessa;
        m_righe[i].disconnessa = m_s.clock.adesso();
        emit rigaCambiata(i);
    }
    c.socket->deleteLater();
    std::erase_if(m_collegamenti, [&c](const auto& x) { return x.get() == &c; });
    emit disconnessa(numero);
}

void RegistroPostazioni::richiesta(Collegamento& c, const QStringList& righe) {
    const auto lettura = collegamento::leggiRichiesta(righe, m_s.separatoreDecimale);
    const int numero = c.numero;
    const int i = riga(numero);
    if (i < 0)
        return;
    Postazione& p = m_righe[i];
    const bool accesso =
        lettura.messaggio && std::holds_alternative<collegamento::Login>(*lettura.messaggio);
    const bool uscita =
        lettura.messaggio && std::holds_alternative<collegamento::Logout>(*lettura.messaggio);
    if (accesso) {
        p.stato = Postazione::Stato::Occupata;
        p.inizio = m_s.clock.adesso();
        p.cliente.clear();
        p.idUtente = 0;
        p.idSessione = 0;
        cercaCliente(numero);
    } else if (uscita) {
        p.stato = Postazione::Stato::Libera;
        p.inizio = {};
        p.cliente.clear();
        p.idUtente = 0;
        p.idSessione = 0;
    } else {
        // Unreadable, or a command: commands are the station's to send, not to receive.
        emit nonPrevisto(numero, righe);
        return;
    }
    cambiata(numero);
    if (accesso)
        emit login(numero);
    else
        emit logout(numero);
}

void RegistroPostazioni::cercaCliente(int numero) {
    const int i = riga(numero);
    if (i < 0 || !m_s.archivio || m_righe.at(i).nomeComputer.isEmpty())
        return;
    Postazione& p = m_righe[i];
    try {
        const auto cliente = m_s.archivio->sessioneAperta(p.nomeComputer);
        if (!cliente)
            return;
        p.stato = Postazione::Stato::Occupata;
        p.cliente = cliente->nome;
        p.idUtente = cliente->IDUtente;
        p.idSessione = cliente->IDSessione;
        if (cliente->inizio.isValid())
            p.inizio = cliente->inizio;
    } catch (const std::exception& e) {
        p.cliente = QStringLiteral("(archivio non raggiungibile)");
        std::fprintf(stderr, "zentorival-gestore: %s\n", e.what());
    }
}

bool RegistroPostazioni::invia(int numero, const collegamento::Messaggio& messaggio) {
    Collegamento* c = collegamento(numero);
    if (!c || c->socket->state() != QAbstractSocket::ConnectedState)
        return false;
    c->socket->write(collegamento::codifica(messaggio, m_s.separatoreDecimale, m_s.codePage));
    return true;
}

bool RegistroPostazioni::inviaChiusura(int numero) {
    return invia(numero, collegamento::ChiusuraSessione{});
}

bool RegistroPostazioni::inviaCredito(int numero, double importo) {
    return invia(numero, collegamento::Credito{importo});
}

} // namespace zt
