/*
 * Listens for the workstations over TCP and keeps two lists tied by the workstation's number:
 * m_righe, the table's rows, and m_collegamenti, the open connections. A row outlives its
 * connection, so that a returning workstation can take it back. Incoming bytes go through leggi
 * and richiesta to esegui, passing richiestaConChiave first when the announcement and the shop key
 * are in use; esegui updates the row and emits signals. Outgoing commands go through invia, which
 * decides whether the workstation may be written to, and scrivi, which encodes and, on a proven
 * connection, seals them.
 */
#include "gestore/postazioni/RegistroPostazioni.h"

#include "gestore/postazioni/NomiComputer.h"
#include "link/Firma.h"
#include "platform/clock/IClock.h"
#include "platform/messages/IMessaggi.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cstdio>
#include <optional>

namespace zt {

// The socket of a connected workstation and what its stream has left unfinished.
struct RegistroPostazioni::Collegamento {
    // Key to the row in m_righe. It is not fixed for the life of the connection: identita changes
    // it when the workstation turns out to belong to another row.
    int numero = 0;
    QTcpSocket* socket = nullptr;
    collegamento::RicevitoreRichieste ricevitore;
    bool presentata = false; // answered the announcement
    // The disconnected row this connection took by its address, as it was.
    std::optional<Postazione> ripresa;
    QDateTime ultimoSegno; // when its last bytes came
    // With the shop key: this connection's challenge, and its tags once the workstation proved
    // the key.
    QByteArray sfida;
    // Empty until the proof succeeds; invia, scrivi and richiestaConChiave take its presence as
    // the sign of a proven connection.
    std::optional<collegamento::CanaleFirmato> canale;
};

namespace {

// An IPv4 peer reached through a dual-stack socket reads as its IPv4 address.
QHostAddress indirizzoPiano(const QHostAddress& a) {
    // Rows are matched by the text of their address, so the two spellings of one IPv4 address must
    // come out the same. An address with no IPv4 form is returned unchanged.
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
    // Cuts the sockets off first, so that one closing during destruction cannot call leggi or
    // chiusa on connections being freed.
    for (auto& c : m_collegamenti)
        c->socket->disconnect(this);
}

// Must come before the workstations connect: the announcement is sent only when a connection is
// accepted, so earlier ones never get it. A second call just changes the limit and restarts the
// timer, which is connected once so that verifica runs once per tick.
void RegistroPostazioni::attivaPresentazione(int intervalloMs, int limiteMs) {
    m_presenta = true;
    m_limite = limiteMs;
    if (!m_verifica) {
        m_verifica = new QTimer(this);
        connect(m_verifica, &QTimer::timeout, this, &RegistroPostazioni::verifica);
    }
    m_verifica->start(intervalloMs);
}

void RegistroPostazioni::verifica() {
    const QDateTime adesso = m_s.clock.adesso();
    // The silent sockets are collected first and aborted after the loop, because abort emits
    // disconnected at once and chiusa then erases from m_collegamenti, which would break the
    // iteration.
    QList<QTcpSocket*> muti;
    for (const auto& c : m_collegamenti) {
        if (!c->presentata)
            continue; // an older workstation: only TCP tells when it goes
        // Any bytes received count as a sign of life, since leggi renews ultimoSegno. With a limit
        // of 30000 ms, a silence of exactly 30000 still gets a Verifica and one of 30001 is cut
        // off.
        if (c->ultimoSegno.msecsTo(adesso) > m_limite)
            muti << c->socket;
        else
            scrivi(*c, collegamento::Verifica{});
    }
    // Frozen, unplugged or switched off: the connection may look open for hours.
    for (QTcpSocket* s : muti)
        s->abort();
}

// Returns the server's error text, empty on success, and shows nothing itself; ascolta is the
// variant that tells the operator.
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

// When listening was asked on port 0 the system picks a free one, and this gives the port really
// in use.
quint16 RegistroPostazioni::porta() const {
    return m_server->serverPort();
}

// Numbers stay with a workstation while indices shift when a row is removed, so code that runs
// later keeps the number and looks the index up again; -1 means the row is gone.
int RegistroPostazioni::riga(int numero) const {
    for (int i = 0; i < m_righe.size(); ++i) {
        if (m_righe.at(i).numero == numero)
            return i;
    }
    return -1;
}

// The pointer stays owned by m_collegamenti and is freed by chiusa, so it must not be kept beyond
// the current call. Null when the workstation is not connected.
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
        // Bounds what Qt buffers for one workstation between two reads; leggi empties the buffer
        // each time.
        s->setReadBufferSize(64 * 1024);
        const QHostAddress indirizzo = indirizzoPiano(s->peerAddress());
        // A workstation that comes back from the same address takes its old row again.
        int indice = -1;
        for (int i = 0; i < m_righe.size() && indice < 0; ++i) {
            if (m_righe.at(i).stato == Postazione::Stato::Disconnessa &&
                m_righe.at(i).indirizzo == indirizzo.toString())
                indice = i;
        }
        // Copied before the row is overwritten below: identita may have to put it back if another
        // computer is behind the same address.
        const Postazione ripresa = indice >= 0 ? m_righe.at(indice) : Postazione{};
        Postazione p;
        // Without the announcement no challenge is sent and no proof can come, so the mark is set
        // only when both are in use.
        p.nonVerificata = m_presenta && conChiave();
        // Only number, address and computer name survive from the old row; customer, session and
        // warning start empty.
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
        c->ultimoSegno = m_s.clock.adesso();
        if (indice >= 0)
            c->ripresa = ripresa;
        // The slots below hold this raw pointer. It stays valid when m_collegamenti grows because
        // the vector moves the unique_ptr and not the object.
        Collegamento* cp = c.get();
        m_collegamenti.push_back(std::move(c));
        connect(s, &QTcpSocket::readyRead, this, [this, cp] { leggi(*cp); });
        connect(s, &QTcpSocket::disconnected, this, [this, cp] { chiusa(*cp); });
        emit connessa(p.numero);
        if (m_presenta) {
            // With the key the announcement carries a fresh challenge for this connection.
            if (conChiave())
                cp->sfida = collegamento::nuovaSfida();
            // Written directly and not through scrivi, since no signed channel can exist yet.
            s->write(collegamento::codifica(collegamento::Presentazione{1, cp->sfida},
                                            m_s.separatoreDecimale, m_s.codePage));
        }

        // A workstation already in session when the station started announces nothing: its
        // customer is found in the archive as soon as its name is known.
        const QPointer<RegistroPostazioni> vivo(this);
        // The answer may come after rows were removed or merged, or after the registry is
        // destroyed, so the callback holds a number and a guarded pointer instead of an index and
        // this.
        const int numero = p.numero;
        m_s.nomi.risolvi(indirizzo, [vivo, numero](const QString& nome) {
            if (!vivo)
                return;
            const int i = vivo->riga(numero);
            if (i < 0)
                return;
            // The name a workstation gives itself is the archive's; the lookup only stands in.
            if (!nome.isEmpty() && !vivo->m_righe.at(i).presentata)
                vivo->m_righe[i].nomeComputer = nome;
            if (vivo->m_righe.at(i).stato != Postazione::Stato::Disconnessa)
                vivo->cercaCliente(numero);
            vivo->cambiata(numero);
        });
    }
}

void RegistroPostazioni::leggi(Collegamento& c) {
    c.ultimoSegno = m_s.clock.adesso();
    // One read may complete no request, one or several; the receiver keeps an unfinished one for
    // the next read.
    for (const QStringList& righe : c.ricevitore.aggiungi(c.socket->readAll()))
        richiesta(c, righe);
}

// The row stays in the table as disconnected, with its customer and session fields as they were.
// The number is copied first because erase_if destroys c, after which it must not be touched.
void RegistroPostazioni::chiusa(Collegamento& c) {
    const int numero = c.numero;
    const int i = riga(numero);
    if (i >= 0) {
        m_righe[i].stato = Postazione::Stato::Disconnessa;
        m_righe[i].disconnessa = m_s.clock.adesso();
        emit rigaCambiata(i);
    }
    // Deleted later because this runs inside a signal of the same socket.
    c.socket->deleteLater();
    std::erase_if(m_collegamenti, [&c](const auto& x) { return x.get() == &c; });
    emit disconnessa(numero);
}

void RegistroPostazioni::richiesta(Collegamento& c, const QStringList& righe) {
    const auto lettura = collegamento::leggiRichiesta(righe, m_s.separatoreDecimale);
    // The same condition that marks a new row as not verified: from here on, only signed content
    // reaches esegui.
    if (m_presenta && conChiave())
        richiestaConChiave(c, lettura);
    else
        esegui(c, lettura, righe);
}

void RegistroPostazioni::richiestaConChiave(Collegamento& c, const collegamento::Lettura& lettura) {
    const auto registra = [&c](const char* perche) {
        std::fprintf(stderr, "zentorival-gestore: collegamento %d: %s\n", c.numero, perche);
    };
    if (!lettura.messaggio)
        return;
    if (const auto* prova = std::get_if<collegamento::Prova>(&*lettura.messaggio)) {
        if (c.canale)
            return; // proven once on this connection
        // Both challenges enter the proof, the one sent on this connection and the one the
        // workstation chose. A wrong proof leaves the connection open and unproven, so a later one
        // is still examined.
        const bool giusta = collegamento::ugualiInTempoCostante(
            collegamento::prova(m_chiave, collegamento::Verso::DallaPostazione, c.sfida,
                                prova->sfida),
            prova->risposta);
        if (!giusta) {
            registra("prova della chiave del negozio errata: la postazione resta non verificata");
            emit verificata(c.numero, false);
            return;
        }
        // The station proves the key in turn, over the same two challenges with the opposite
        // direction. This goes out unsealed, before the channel exists; what scrivi sends
        // afterwards is sealed.
        c.socket->write(collegamento::codifica(
            collegamento::Conferma{collegamento::prova(m_chiave, collegamento::Verso::DallaStazione,
                                                       c.sfida, prova->sfida)},
            m_s.separatoreDecimale, m_s.codePage));
        // Opened before verificata is emitted, so that whoever handles the signal can already send
        // commands.
        c.canale.emplace(m_chiave, c.sfida, prova->sfida, collegamento::Verso::DallaStazione);
        const int i = riga(c.numero);
        if (i >= 0) {
            m_righe[i].nonVerificata = false;
            emit rigaCambiata(i);
        }
        emit verificata(c.numero, true);
        return;
    }
    const auto* firmato = std::get_if<collegamento::Firmato>(&*lettura.messaggio);
    if (!firmato || !c.canale)
        return; // not proven: nothing it says counts
    // Only the message is dropped: the connection and its channel stay in use.
    if (c.canale->apri(*firmato) != collegamento::CanaleFirmato::Esito::Valido) {
        registra("messaggio con firma errata, ripetuto o fuori ordine: ignorato");
        return;
    }
    const auto interno =
        collegamento::contenutoFirmato(firmato->contenuto, m_s.separatoreDecimale, m_s.codePage);
    if (!interno)
        return;
    // The lines are rebuilt from the inner message, so nonPrevisto reports the content and not the
    // signed envelope.
    esegui(c, collegamento::Lettura{interno, {}},
           collegamento::righe(*interno, m_s.separatoreDecimale));
}

void RegistroPostazioni::esegui(Collegamento& c, const collegamento::Lettura& lettura,
                                const QStringList& righe) {
    const int numero = c.numero;
    const int i = riga(numero);
    if (i < 0)
        return;
    Postazione& p = m_righe[i];
    // Before the workstation has introduced itself this exception does not apply, and the message
    // ends up in nonPrevisto. The same happens to a warning, and to an identity when the
    // announcement is off.
    if (lettura.messaggio && std::holds_alternative<collegamento::Presente>(*lettura.messaggio) &&
        c.presentata)
        return; // its sign of life is the bytes themselves
    if (const auto* chi =
            lettura.messaggio ? std::get_if<collegamento::Identita>(&*lettura.messaggio) : nullptr;
        chi && m_presenta) {
        identita(c, *chi);
        return;
    }
    if (const auto* avvertenza = lettura.messaggio
                                     ? std::get_if<collegamento::Avvertenza>(&*lettura.messaggio)
                                     : nullptr;
        avvertenza && c.presentata) {
        p.avvertenza = avvertenza->testo;
        cambiata(numero);
        return;
    }
    const bool accesso =
        lettura.messaggio && std::holds_alternative<collegamento::Login>(*lettura.messaggio);
    const bool uscita =
        lettura.messaggio && std::holds_alternative<collegamento::Logout>(*lettura.messaggio);
    if (accesso) {
        // The start is set to now and the previous customer is wiped before the lookup, which may
        // replace them with the archive's data. If the archive has no open session or fails, the
        // row stays occupied from this moment with both ids at 0.
        p.stato = Postazione::Stato::Occupata;
        p.inizio = m_s.clock.adesso();
        p.cliente.clear();
        p.idUtente = 0;
        p.idSessione = 0;
        cercaCliente(numero);
    } else if (uscita) {
        // Emitted before the fields are cleared, so that listeners still see the customer, the
        // session and its start. A logout from a row that was not occupied ends no session.
        if (p.stato == Postazione::Stato::Occupata)
            emit sessioneFinita(p);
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

void RegistroPostazioni::identita(Collegamento& c, const collegamento::Identita& chi) {
    // From now on verifica watches this connection for silence, and inviaNuovo accepts commands
    // for it.
    c.presentata = true;
    int i = riga(c.numero);
    if (i < 0)
        return;
    // Behind one address (a router, loopback) another computer than the one whose row this
    // connection took: that row goes back as it was, and this one gets a row of its own.
    if (c.ripresa && c.ripresa->presentata &&
        c.ripresa->nomeComputer.compare(chi.computer, Qt::CaseInsensitive) != 0) {
        // For example, row 1 belonged to computer A and a connection from the same address took
        // it, then says it is B. Row 1 becomes A again, disconnected, and B's data move to a new
        // row with the next number, which the connection now follows.
        Postazione nuova = m_righe.at(i);
        nuova.numero = m_prossimo++;
        m_righe[i] = *c.ripresa;
        emit rigaCambiata(i);
        m_righe << nuova;
        c.numero = nuova.numero;
        i = static_cast<int>(m_righe.size() - 1);
        emit rigaAggiunta(i);
    }
    c.ripresa.reset();
    // The same computer back on a new connection (after a freeze, a reboot, a new address)
    // takes its old row and number.
    for (int j = 0; j < m_righe.size(); ++j) {
        const Postazione& vecchia = m_righe.at(j);
        if (j == i || vecchia.stato != Postazione::Stato::Disconnessa ||
            vecchia.nomeComputer.compare(chi.computer, Qt::CaseInsensitive) != 0)
            continue;
        // The live data move into the old row under the old number, and the row this connection
        // was using is removed. Its own number is not given out again.
        Postazione p = m_righe.at(i);
        p.numero = vecchia.numero;
        c.numero = vecchia.numero;
        m_righe[j] = p;
        emit rigaCambiata(j);
        togli(i);
        // Removing a row shifts the later ones: with i = 0 and j = 2 the surviving row is now at
        // 1, so it is looked up by number.
        i = riga(c.numero);
        break;
    }
    Postazione& p = m_righe[i];
    p.presentata = true;
    p.nomeComputer = chi.computer;
    p.versione = chi.versione;
    p.mac = chi.mac;
    p.fuoriServizio = chi.fuoriServizio;
    p.avvertenza.clear(); // a warning still true follows the identity
    // A free row is looked up again because the name just received may match a session that the
    // earlier name did not.
    if (p.stato != Postazione::Stato::Occupata)
        cercaCliente(c.numero);
    cambiata(c.numero);
    emit presentata(c.numero);
}

// Both signals are needed around the removal: the table model opens its own removal on the first
// and closes it on the second.
void RegistroPostazioni::togli(int indice) {
    emit rigaDaTogliere(indice);
    m_righe.removeAt(indice);
    emit rigaTolta();
}

bool RegistroPostazioni::rimuovi(int numero) {
    const int i = riga(numero);
    // A connected workstation is refused, since its Collegamento still refers to the row by
    // number.
    if (i < 0 || m_righe.at(i).stato != Postazione::Stato::Disconnessa)
        return false;
    togli(i);
    return true;
}

// Needs an archive and a known computer name, otherwise it does nothing. Finding an open session
// makes the row occupied; finding none leaves it as it is and never frees it.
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
        // Without a valid start in the archive the one already in the row, set at login, is kept.
        if (cliente->inizio.isValid())
            p.inizio = cliente->inizio;
    } catch (const std::exception& e) {
        // The failure is shown in the customer's place and the state is left alone. The exception
        // stops here so that it does not escape into Qt's event handling.
        p.cliente = QStringLiteral("(archivio non raggiungibile)");
        std::fprintf(stderr, "zentorival-gestore: %s\n", e.what());
    }
}

void RegistroPostazioni::scrivi(Collegamento& c, const collegamento::Messaggio& messaggio) {
    const QByteArray byte = collegamento::codifica(messaggio, m_s.separatoreDecimale, m_s.codePage);
    // On a proven connection the message is encoded twice: its bytes become the content of a
    // signed message, which is then encoded for the wire.
    c.socket->write(c.canale ? collegamento::codifica(c.canale->sigilla(byte),
                                                      m_s.separatoreDecimale, m_s.codePage)
                             : byte);
}

// True means that the bytes were handed to the socket, not that the workstation has received or
// carried them out.
bool RegistroPostazioni::invia(int numero, const collegamento::Messaggio& messaggio) {
    Collegamento* c = collegamento(numero);
    if (!c || c->socket->state() != QAbstractSocket::ConnectedState)
        return false;
    // With the key, a workstation that has not proved it is sent nothing.
    if (m_presenta && conChiave() && !c->canale)
        return false;
    scrivi(*c, messaggio);
    return true;
}

// For commands an older workstation does not know: it must have introduced itself on this
// connection, besides meeting the conditions of invia.
bool RegistroPostazioni::inviaNuovo(int numero, const collegamento::Messaggio& messaggio) {
    const Collegamento* c = collegamento(numero);
    if (!c || !c->presentata || !invia(numero, messaggio))
        return false;
    // The workstation keeps the state; the table shows it from now on.
    if (const auto* servizio = std::get_if<collegamento::Servizio>(&messaggio)) {
        const int i = riga(numero);
        m_righe[i].fuoriServizio = servizio->fuoriServizio;
        emit rigaCambiata(i);
    }
    return true;
}

bool RegistroPostazioni::inviaChiusura(int numero) {
    return invia(numero, collegamento::ChiusuraSessione{});
}

bool RegistroPostazioni::inviaCredito(int numero, double importo) {
    return invia(numero, collegamento::Credito{importo});
}

} // namespace zt
