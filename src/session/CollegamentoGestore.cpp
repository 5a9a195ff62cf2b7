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

namespace zt {

namespace {

constexpr qint64 bufferSocket = 64 * 1024; // what the socket reads ahead of us

} // namespace

CollegamentoGestore::CollegamentoGestore(QString host, IMessaggi& messaggi,
                                         const IRegionalSettings& regionali,
                                         const CodePage& codePage, quint16 porta, QObject* parent)
    : QObject(parent), m_host(std::move(host)), m_porta(porta), m_messaggi(messaggi),
      m_regionali(regionali), m_codePage(codePage), m_timer(new QTimer(this)),
      m_ricevitore(codePage) {
    m_timer->setInterval(intervalloRiconnessione);
    connect(m_timer, &QTimer::timeout, this, &CollegamentoGestore::TimerSocketConnTimer);
}

CollegamentoGestore::~CollegamentoGestore() {
    chiudi();
}

void CollegamentoGestore::impostaIntervalloRiconnessione(int ms) {
    m_timer->setInterval(ms);
}

void CollegamentoGestore::AllocaSocket() {
    if (m_socket)
        return;
    m_socket = new QTcpSocket(this);
    m_socket->setReadBufferSize(bufferSocket);
    connect(m_socket, &QTcpSocket::readyRead, this, &CollegamentoGestore::ClientSocketRead);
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
    m_timer->start();
}

void CollegamentoGestore::chiudi() {
    m_timer->stop();
    if (!m_socket)
        return;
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
    nuovoCollegamento();
    m_socket->connectToHost(m_host, m_porta);
}

void CollegamentoGestore::nuovoCollegamento() {
    // Each connection starts as with an older manager, until its station announces itself.
    m_ricevitore.azzera();
    m_presentata = false;
}

void CollegamentoGestore::ClientSocketRead() {
    // A command may open a modal message box whose event loop delivers the next read event
    // here again: that data waits in the socket for the loop below, so requests keep their order.
    if (!m_socket || m_leggendo)
        return;
    m_leggendo = true;
    const auto fine = qScopeGuard([this] { m_leggendo = false; });
    while (m_socket && m_socket->bytesAvailable() > 0) {
        for (const QStringList& richiesta : m_ricevitore.aggiungi(m_socket->read(bufferSocket)))
            AnalizzaRichiesta(richiesta);
    }
}

void CollegamentoGestore::AnalizzaRichiesta(const QStringList& righe) {
    const auto lettura = collegamento::leggiRichiesta(righe, m_regionali.separatoreDecimale());
    if (!lettura.errore.isEmpty()) {
        m_messaggi.erroreGenerale(lettura.errore);
        return;
    }
    if (!lettura.messaggio)
        return;
    const collegamento::Messaggio& m = *lettura.messaggio;
    if (std::holds_alternative<collegamento::Presentazione>(m)) {
        presentati();
        return;
    }
    if (std::holds_alternative<collegamento::Verifica>(m)) {
        if (m_presentata)
            invia(collegamento::Presente{});
        return;
    }
    if (const auto* avviso = std::get_if<collegamento::Avviso>(&m)) {
        if (m_stazione)
            m_stazione->mostraAvviso(avviso->testo, avviso->secondi);
        return;
    }
    if (const auto* servizio = std::get_if<collegamento::Servizio>(&m)) {
        if (m_stazione)
            m_stazione->impostaFuoriServizio(servizio->fuoriServizio);
        return;
    }
    if (const auto* spegnimento = std::get_if<collegamento::Spegnimento>(&m)) {
        if (m_stazione)
            m_stazione->spegni(spegnimento->riavvio);
        return;
    }
    if (!m_destinatario)
        return;
    // The manager's two older commands; every other type is ignored.
    if (std::holds_alternative<collegamento::ChiusuraSessione>(m))
        m_destinatario->ChiudiSessione();
    else if (const auto* credito = std::get_if<collegamento::Credito>(&m))
        m_destinatario->aggiungiCredito(credito->importo);
}

void CollegamentoGestore::presentati() {
    if (m_identita.computer.isEmpty() || !connesso())
        return;
    m_presentata = true;
    const QString mac =
        m_identita.scheda ? m_identita.scheda->indirizzoFisico(m_socket->localAddress().toString())
                          : QString();
    invia(collegamento::Identita{m_identita.computer, m_identita.versione, mac,
                                 m_stazione && m_stazione->fuoriServizio()});
}

void CollegamentoGestore::invia(const collegamento::Messaggio& messaggio) {
    if (!connesso())
        return;
    m_socket->write(
        collegamento::codifica(messaggio, m_regionali.separatoreDecimale(), m_codePage));
}

void CollegamentoGestore::InviaMessaggio(const QString& riga) {
    if (!connesso())
        return;
    m_socket->write(collegamento::codificaRighe({riga}, m_codePage));
}

void CollegamentoGestore::NotificaConnessione(bool connesso) {
    const collegamento::Messaggio annuncio =
        connesso ? collegamento::Messaggio{collegamento::Login{}} : collegamento::Logout{};
    for (const QString& riga : collegamento::righe(annuncio, m_regionali.separatoreDecimale()))
        InviaMessaggio(riga);
}

qsizetype CollegamentoGestore::byteTrattenuti() const {
    qsizetype totale = m_ricevitore.byteTrattenuti();
    if (m_socket)
        totale += static_cast<qsizetype>(m_socket->bytesAvailable());
    return totale;
}

} // namespace zt
