#include "session/CollegamentoGestore.h"

#include "config/Conversioni.h"
#include "platform/codepage/CodePage.h"
#include "platform/messages/IMessaggi.h"
#include "platform/regional/IRegionalSettings.h"
#include "session/IComandiGestore.h"

#include <QScopeGuard>
#include <QTcpSocket>
#include <QTimer>

namespace zt {

namespace {

const QString nomeTipo = QStringLiteral("TipoMessaggio");
const QString nomeValore = QStringLiteral("Valore");
constexpr int tipoChiusura = 3;
constexpr int tipoCredito = 6;
constexpr qint64 bufferSocket = 64 * 1024; // what the socket reads ahead of us

// Blanks and control characters removed at both ends.
QString rifila(const QString& testo) {
    qsizetype inizio = 0;
    qsizetype fine = testo.size();
    while (inizio < fine && testo.at(inizio).unicode() <= 0x20)
        ++inizio;
    while (fine > inizio && testo.at(fine - 1).unicode() <= 0x20)
        --fine;
    return testo.mid(inizio, fine - inizio);
}

bool haNome(const QString& riga, const QString& nome) {
    const qsizetype uguale = riga.indexOf(QLatin1Char('='));
    return uguale >= 0 && QStringView(riga).left(uguale).compare(nome, Qt::CaseInsensitive) == 0;
}

// The value of the first line with this name, trimmed; nothing when no line has the name.
std::optional<QString> valore(const QStringList& righe, const QString& nome) {
    for (const QString& riga : righe) {
        if (haNome(riga, nome))
            return rifila(riga.mid(riga.indexOf(QLatin1Char('=')) + 1));
    }
    return std::nullopt;
}

qsizetype primaRigaTipo(const QStringList& righe, qsizetype da) {
    for (qsizetype i = da; i < righe.size(); ++i) {
        if (haNome(righe.at(i), nomeTipo))
            return i;
    }
    return -1;
}

// A credit request whose amount line has not arrived yet.
bool attendeValore(const QStringList& richiesta) {
    const auto tipo = valore(richiesta, nomeTipo);
    return tipo && testoInIntero(*tipo) == tipoCredito && !valore(richiesta, nomeValore);
}

} // namespace

CollegamentoGestore::CollegamentoGestore(QString host, IMessaggi& messaggi,
                                         const IRegionalSettings& regionali,
                                         const CodePage& codePage, quint16 porta, QObject* parent)
    : QObject(parent), m_host(std::move(host)), m_porta(porta), m_messaggi(messaggi),
      m_regionali(regionali), m_codePage(codePage), m_timer(new QTimer(this)) {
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
    // Errors are handled by the reconnection timer; nothing is shown.
    connect(m_socket, &QAbstractSocket::errorOccurred, this, [](QAbstractSocket::SocketError) {});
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
    m_parziale.clear();
    m_righe.clear();
    m_scartaRiga = false;
    m_dopoCR = false;
    m_socket->connectToHost(m_host, m_porta);
}

void CollegamentoGestore::ClientSocketRead() {
    // A command may open a modal message box whose event loop delivers the next read event
    // here again: that data waits in the socket for the loop below, so lines keep their order.
    if (!m_socket || m_leggendo)
        return;
    m_leggendo = true;
    const auto fine = qScopeGuard([this] { m_leggendo = false; });
    while (m_socket && m_socket->bytesAvailable() > 0) {
        aggiungiRighe(m_socket->read(bufferSocket));
        elaboraRighe();
    }
}

void CollegamentoGestore::aggiungiRighe(const QByteArray& dati) {
    for (const char c : dati) {
        const bool fineRiga = c == '\r' || c == '\n';
        if (c == '\n' && m_dopoCR) {
            m_dopoCR = false;
            continue;
        }
        m_dopoCR = c == '\r';
        if (!fineRiga) {
            if (m_scartaRiga)
                continue;
            m_parziale.append(c);
            if (m_parziale.size() > massimoRiga) {
                m_parziale.clear();
                m_scartaRiga = true;
            }
            continue;
        }
        if (!m_scartaRiga && !m_parziale.isEmpty())
            m_righe << m_codePage.decodifica(m_parziale);
        m_parziale.clear();
        m_scartaRiga = false;
        if (m_righe.size() > massimoRighe)
            elaboraRighe();
    }
}

// Acts on every complete request among the lines received. A request starts at its
// "TipoMessaggio" line and takes the lines up to the next one (lines before it belong to it
// too); the last one waits only while it is a credit request without its amount.
void CollegamentoGestore::elaboraRighe() {
    for (;;) {
        const qsizetype inizio = primaRigaTipo(m_righe, 0);
        if (inizio < 0) {
            // Lines that may precede a request; half the bound leaves room for its own lines.
            if (m_righe.size() > massimoRighe / 2)
                m_righe.remove(0, m_righe.size() - massimoRighe / 2);
            return;
        }
        const qsizetype prossima = primaRigaTipo(m_righe, inizio + 1);
        const qsizetype fine = prossima < 0 ? m_righe.size() : prossima;
        const QStringList richiesta = m_righe.mid(0, fine);
        if (prossima < 0 && attendeValore(richiesta) && m_righe.size() <= massimoRighe)
            return;
        m_righe.remove(0, fine);
        AnalizzaRichiesta(richiesta);
    }
}

void CollegamentoGestore::AnalizzaRichiesta(const QStringList& righe) {
    const auto tipo = valore(righe, nomeTipo);
    if (!tipo || tipo->isEmpty())
        return;
    const auto numero = testoInIntero(*tipo);
    if (!numero) {
        m_messaggi.erroreGenerale(QStringLiteral("'%1' non è un valore intero valido").arg(*tipo));
        return;
    }
    if (*numero == tipoChiusura) {
        if (m_destinatario)
            m_destinatario->ChiudiSessione();
    } else if (*numero == tipoCredito) {
        const QString testo = valore(righe, nomeValore).value_or(QString());
        const auto importo = testoInDecimale(testo, m_regionali.separatoreDecimale());
        if (!importo) {
            m_messaggi.erroreGenerale(
                QStringLiteral("'%1' non è un valore decimale valido").arg(testo));
            return;
        }
        if (m_destinatario)
            m_destinatario->aggiungiCredito(*importo);
    }
}

void CollegamentoGestore::InviaMessaggio(const QString& riga) {
    if (!connesso())
        return;
    m_socket->write(m_codePage.codifica(riga + QStringLiteral("\r\n")));
}

void CollegamentoGestore::NotificaConnessione(bool connesso) {
    InviaMessaggio(nomeTipo + QLatin1Char('=') + QString::number(connesso ? 1 : 2));
}

qsizetype CollegamentoGestore::byteTrattenuti() const {
    qsizetype totale = m_parziale.size();
    for (const QString& riga : m_righe)
        totale += riga.size() * 2;
    if (m_socket)
        totale += static_cast<qsizetype>(m_socket->bytesAvailable());
    return totale;
}

} // namespace zt
