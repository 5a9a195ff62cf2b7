/*
 * Keeps a TCP connection to the station, turns the bytes received into messages and sends this
 * workstation's notices. ClientSocketRead passes data through the receiver to AnalizzaRichiesta.
 * Without a key, messages go straight to esegui; with one, they get there only through firmato,
 * after conferma has opened the signed channel. Handshakes and keep-alives are answered at once,
 * while commands wait in m_inAttesa for eseguiInAttesa. The proof and the announcement belong to
 * one connection, and nuovoCollegamento clears them.
 */
#include "session/CollegamentoGestore.h"

#include "link/Protocollo.h"
#include "platform/codepage/CodePage.h"
#include "platform/messages/IMessaggi.h"
#include "platform/network/ISchedaRete.h"
#include "platform/regional/IRegionalSettings.h"
#include "session/IComandiGestore.h"
#include "session/IComandiStazione.h"

#include <QScopeGuard>
#include <QTcpSocket>
#include <QTimer>
#include <cstdio>

namespace zt {

namespace {

// Also the size of one read, so the receiver is handed at most 64 KiB at a time.
constexpr qint64 bufferSocket = 64 * 1024; // what the socket reads ahead of us

} // namespace

// The message, regional and code page objects are kept by reference and must outlive the link.
// Nothing connects until apri is called.
CollegamentoGestore::CollegamentoGestore(QString host, IMessaggi& messaggi,
                                         const IRegionalSettings& regionali,
                                         const CodePage& codePage, quint16 porta, QObject* parent)
    : QObject(parent), m_host(std::move(host)), m_porta(porta), m_messaggi(messaggi),
      m_regionali(regionali), m_codePage(codePage), m_timer(new QTimer(this)),
      m_ricevitore(codePage), m_registro([](const QString& riga) {
          std::fprintf(stderr, "zentorival-explorer: %s\n", riga.toLocal8Bit().constData());
          std::fflush(stderr);
      }) {
    m_timer->setInterval(intervalloRiconnessione);
    connect(m_timer, &QTimer::timeout, this, &CollegamentoGestore::TimerSocketConnTimer);
}

// Releases the socket while the members still exist; left to the QObject base, it would be deleted
// after they are gone.
CollegamentoGestore::~CollegamentoGestore() {
    chiudi();
}

void CollegamentoGestore::impostaIntervalloRiconnessione(int ms) {
    m_timer->setInterval(ms);
}

// Does nothing when a socket exists, so its signals are never connected twice.
void CollegamentoGestore::AllocaSocket() {
    if (m_socket)
        return;
    m_socket = new QTcpSocket(this);
    m_socket->setReadBufferSize(bufferSocket);
    connect(m_socket, &QTcpSocket::readyRead, this, &CollegamentoGestore::ClientSocketRead);
    // Both events reset the same state: a half-received request or a proof from one connection
    // must not count on the next.
    connect(m_socket, &QTcpSocket::connected, this, &CollegamentoGestore::nuovoCollegamento);
    connect(m_socket, &QTcpSocket::disconnected, this, &CollegamentoGestore::nuovoCollegamento);
    // Errors are handled by the reconnection timer; nothing is shown.
    connect(m_socket, &QAbstractSocket::errorOccurred, this, [](QAbstractSocket::SocketError) {});
    // A connected link needs no reconnection tick: the timer sleeps until the link is lost, so
    // an idle workstation is never woken for nothing.
    connect(m_socket, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState s) {
        if (s == QAbstractSocket::ConnectedState)
            m_timer->stop();
        else if (s == QAbstractSocket::UnconnectedState && !m_timer->isActive())
            m_timer->start();
    });
}

void CollegamentoGestore::apri() {
    AllocaSocket();
    m_socket->connectToHost(m_host, m_porta);
    // Runs during the first attempt too, so one that hangs is dropped and repeated after an
    // interval.
    m_timer->start();
}

void CollegamentoGestore::chiudi() {
    m_timer->stop();
    if (!m_socket)
        return;
    // Must come before abort(), whose state change would otherwise start the timer that was just
    // stopped.
    m_socket->disconnect(this);
    m_socket->abort();
    delete m_socket;
    m_socket = nullptr;
}

bool CollegamentoGestore::connesso() const {
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void CollegamentoGestore::TimerSocketConnTimer() {
    if (!m_socket || connesso())
        return;
    // A lookup or connection still pending is abandoned and started afresh.
    m_socket->abort();
    // Called explicitly because abort() emits disconnected only for a socket that had been
    // connected, not for a pending attempt.
    nuovoCollegamento();
    m_socket->connectToHost(m_host, m_porta);
}

// Leaves m_inAttesa alone: commands accepted before the link dropped are still carried out.
void CollegamentoGestore::nuovoCollegamento() {
    // Each connection starts as with an older manager, until its station announces itself.
    m_ricevitore.azzera();
    m_presentata = false;
    m_sfidaStazione.clear();
    m_sfidaPostazione.clear();
    m_canale.reset();
}

void CollegamentoGestore::ClientSocketRead() {
    // Reads until nothing is left, as one chunk may complete several requests or none.
    while (m_socket && m_socket->bytesAvailable() > 0) {
        for (const QStringList& richiesta : m_ricevitore.aggiungi(m_socket->read(bufferSocket)))
            AnalizzaRichiesta(richiesta);
    }
    // Acted on once this read event is over: Qt sends no new read event while one is being
    // handled, and the station's keep-alive must be answered while a request's modal message
    // is open.
    if (!m_inAttesa.isEmpty())
        QMetaObject::invokeMethod(this, &CollegamentoGestore::eseguiInAttesa, Qt::QueuedConnection);
}

void CollegamentoGestore::eseguiInAttesa() {
    // Called again from a modal message's event loop: the rest waits for that request's end.
    if (m_eseguendo)
        return;
    m_eseguendo = true;
    // Clears the flag on every way out, otherwise no later command would ever run.
    const auto fine = qScopeGuard([this] { m_eseguendo = false; });
    while (!m_inAttesa.isEmpty())
        m_inAttesa.takeFirst()();
}

void CollegamentoGestore::AnalizzaRichiesta(const QStringList& righe) {
    const auto lettura = collegamento::leggiRichiesta(righe, m_regionali.separatoreDecimale());
    if (!lettura.errore.isEmpty()) {
        // With a key set, unreadable input comes from an unproven sender, so it goes to the log
        // and opens no message box.
        if (!m_chiave.isEmpty()) {
            rifiuta(QStringLiteral("comando non verificato ignorato (%1)").arg(lettura.errore));
            return;
        }
        // Queued like a command because the message box may be modal and would hold up the reading
        // of the socket.
        m_inAttesa << [this, errore = lettura.errore] { m_messaggi.erroreGenerale(errore); };
        return;
    }
    if (!lettura.messaggio)
        return;
    const collegamento::Messaggio& m = *lettura.messaggio;
    // Without a key there is no handshake: a Conferma or Firmato reaches esegui and has no effect
    // there.
    if (m_chiave.isEmpty()) {
        esegui(m);
        return;
    }
    // With the key: only the handshake and tagged messages are read; nothing else is obeyed.
    if (const auto* presentazione = std::get_if<collegamento::Presentazione>(&m)) {
        // An empty challenge leaves nothing to prove against, so this announcement gets no
        // identity in reply.
        if (presentazione->sfida.isEmpty())
            rifiuta(QStringLiteral("la stazione non ha la chiave del negozio: i suoi comandi "
                                   "saranno ignorati"));
        else
            presentatiConChiave(presentazione->sfida);
    } else if (const auto* c = std::get_if<collegamento::Conferma>(&m)) {
        conferma(*c);
    } else if (const auto* f = std::get_if<collegamento::Firmato>(&m)) {
        firmato(*f);
    } else if (!std::holds_alternative<collegamento::AltroTipo>(m) &&
               !std::holds_alternative<collegamento::Login>(m) &&
               !std::holds_alternative<collegamento::Logout>(m)) {
        // Plain commands end here, even an untagged Verifica on a connection already proven.
        // Login, Logout and unknown types are dropped without a log line. The type shown is what
        // follows the first "=" in the message's first line.
        rifiuta(QStringLiteral("comando non verificato ignorato (TipoMessaggio=%1)")
                    .arg(collegamento::righe(m, m_regionali.separatoreDecimale())
                             .first()
                             .section(QLatin1Char('='), 1)));
    }
}

// Trusts its caller: the message is either from a link without a key or has passed the checks in
// firmato.
void CollegamentoGestore::esegui(const collegamento::Messaggio& m) {
    if (std::holds_alternative<collegamento::Presentazione>(m)) {
        presentati();
        return;
    }
    if (std::holds_alternative<collegamento::Verifica>(m)) {
        // A keep-alive that comes before the identity was sent gets no answer.
        if (m_presentata)
            invia(collegamento::Presente{});
        return;
    }
    // Everything else is the station's request, acted on in order.
    m_inAttesa << [this, m] {
        // The closure holds its own copy of the message, but the station and recipient pointers
        // are read when it runs, so they must still be valid then.
        if (const auto* avviso = std::get_if<collegamento::Avviso>(&m)) {
            if (m_stazione)
                m_stazione->mostraAvviso(avviso->testo, avviso->secondi);
        } else if (const auto* servizio = std::get_if<collegamento::Servizio>(&m)) {
            if (m_stazione)
                m_stazione->impostaFuoriServizio(servizio->fuoriServizio);
        } else if (const auto* spegnimento = std::get_if<collegamento::Spegnimento>(&m)) {
            if (m_stazione)
                m_stazione->spegni(spegnimento->riavvio);
        } else if (!m_destinatario) {
            // With no recipient the command is dropped, not kept for one set later.
            return;
        } else if (std::holds_alternative<collegamento::ChiusuraSessione>(m)) {
            // The manager's two older commands; every other type is ignored.
            m_destinatario->ChiudiSessione();
        } else if (const auto* credito = std::get_if<collegamento::Credito>(&m)) {
            m_destinatario->aggiungiCredito(credito->importo);
        }
    };
}

// An empty log function silences the refusals.
void CollegamentoGestore::rifiuta(const QString& perche) {
    if (m_registro)
        m_registro(QStringLiteral("collegamento con la stazione: %1").arg(perche));
}

void CollegamentoGestore::presentatiConChiave(const QByteArray& sfidaStazione) {
    if (m_identita.computer.isEmpty() || !connesso())
        return;
    // A second announcement on the same connection starts the proof over.
    m_canale.reset();
    m_presentata = false;
    m_sfidaStazione = sfidaStazione;
    // A new challenge for each announcement, so a station's proof from an earlier exchange does
    // not fit this one.
    m_sfidaPostazione = collegamento::nuovaSfida();
    // Goes out untagged, because the channel was reset above.
    invia(collegamento::Prova{collegamento::prova(m_chiave, collegamento::Verso::DallaPostazione,
                                                  m_sfidaStazione, m_sfidaPostazione),
                              m_sfidaPostazione});
}

void CollegamentoGestore::conferma(const collegamento::Conferma& c) {
    // An empty challenge means that no Prova is awaiting an answer; an open channel means the
    // proof was already given.
    if (m_sfidaPostazione.isEmpty() || m_canale) {
        rifiuta(QStringLiteral("conferma della stazione non attesa, ignorata"));
        return;
    }
    // Uses both challenges, like our own proof, but with the station's direction.
    const QByteArray attesa = collegamento::prova(m_chiave, collegamento::Verso::DallaStazione,
                                                  m_sfidaStazione, m_sfidaPostazione);
    if (!collegamento::ugualiInTempoCostante(attesa, c.risposta)) {
        // Allows one attempt per announcement: another Conferma is refused as unexpected until the
        // station announces itself again.
        m_sfidaPostazione.clear();
        rifiuta(QStringLiteral("la stazione non ha provato la chiave del negozio: i suoi comandi "
                               "saranno ignorati"));
        return;
    }
    // The channel must exist before presentati runs, so that the identity is already sent tagged.
    m_canale.emplace(m_chiave, m_sfidaStazione, m_sfidaPostazione,
                     collegamento::Verso::DallaPostazione);
    presentati();
}

void CollegamentoGestore::firmato(const collegamento::Firmato& f) {
    if (!m_canale) {
        rifiuta(QStringLiteral("messaggio firmato prima della prova della stazione, ignorato"));
        return;
    }
    // A refused message is logged with its counter and the connection stays open.
    switch (m_canale->apri(f)) {
    case collegamento::CanaleFirmato::Esito::FirmaErrata:
        rifiuta(QStringLiteral("messaggio con una firma errata ignorato (contatore %1)")
                    .arg(f.contatore));
        return;
    case collegamento::CanaleFirmato::Esito::FuoriOrdine:
        rifiuta(QStringLiteral("messaggio ripetuto o fuori ordine ignorato (contatore %1)")
                    .arg(f.contatore));
        return;
    case collegamento::CanaleFirmato::Esito::Valido:
        break;
    }
    const auto m =
        collegamento::contenutoFirmato(f.contenuto, m_regionali.separatoreDecimale(), m_codePage);
    if (!m) {
        rifiuta(QStringLiteral("messaggio firmato illeggibile ignorato"));
        return;
    }
    // Goes to esegui and not back through AnalizzaRichiesta: a Presentazione inside a tagged
    // message only gets the identity again and does not restart the proof.
    esegui(*m);
}

void CollegamentoGestore::presentati() {
    if (m_identita.computer.isEmpty() || !connesso())
        return;
    // From here on keep-alives are answered and a changed warning is sent at once.
    m_presentata = true;
    // The local address of this connection picks the network card whose physical address is
    // reported; without a card object it stays empty.
    const QString mac =
        m_identita.scheda ? m_identita.scheda->indirizzoFisico(m_socket->localAddress().toString())
                          : QString();
    invia(collegamento::Identita{m_identita.computer, m_identita.versione, mac,
                                 m_stazione && m_stazione->fuoriServizio()});
    if (!m_avvertenza.isEmpty())
        invia(collegamento::Avvertenza{m_avvertenza});
}

// Before the announcement the text is only stored, and presentati sends it later. An empty text
// that replaces another is sent too.
void CollegamentoGestore::impostaAvvertenza(QString testo) {
    if (testo == m_avvertenza)
        return;
    m_avvertenza = std::move(testo);
    if (m_presentata)
        invia(collegamento::Avvertenza{m_avvertenza});
}

void CollegamentoGestore::invia(const collegamento::Messaggio& messaggio) {
    if (!connesso())
        return;
    // Encoded first and sealed afterwards, so the tag covers the very bytes an untagged message
    // would have had.
    const QByteArray byte =
        collegamento::codifica(messaggio, m_regionali.separatoreDecimale(), m_codePage);
    // Once proven, everything this end says is tagged.
    m_socket->write(m_canale ? collegamento::codifica(m_canale->sigilla(byte),
                                                      m_regionali.separatoreDecimale(), m_codePage)
                             : byte);
}

// Writes the line untagged even when a channel is open, so NotificaConnessione uses it only
// without one.
void CollegamentoGestore::InviaMessaggio(const QString& riga) {
    if (!connesso())
        return;
    m_socket->write(collegamento::codificaRighe({riga}, m_codePage));
}

// A notice given while the link is down is lost, since both ways of sending return at once.
void CollegamentoGestore::NotificaConnessione(bool connesso) {
    const collegamento::Messaggio annuncio =
        connesso ? collegamento::Messaggio{collegamento::Login{}} : collegamento::Logout{};
    if (m_canale) {
        invia(annuncio);
        return;
    }
    for (const QString& riga : collegamento::righe(annuncio, m_regionali.separatoreDecimale()))
        InviaMessaggio(riga);
}

// Adds what the receiver holds to what the socket has buffered but not yet handed over.
qsizetype CollegamentoGestore::byteTrattenuti() const {
    qsizetype totale = m_ricevitore.byteTrattenuti();
    if (m_socket)
        totale += static_cast<qsizetype>(m_socket->bytesAvailable());
    return totale;
}

} // namespace zt
