/*
 * Carries JSON commands, answers and events over two descriptors, with the main loop driving the
 * reading. Each wake-up of the notifier drains the input into a buffer, cuts whole messages from
 * it into a queue and then hands them out: an answer goes to the callback stored under its id,
 * anything without an id goes out as an event. A failed write or the end of input closes the
 * channel and gives the awaited callbacks an error, whereas a plain close drops them silently.
 */
#include "platform/chromium/CanaleDevTools.h"

#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zt {

CanaleDevTools::CanaleDevTools(int fdScrittura, int fdLettura, QObject* parent)
    : QObject(parent), m_fdScrittura(fdScrittura), m_fdLettura(fdLettura),
      m_traccia(!qEnvironmentVariableIsEmpty("ZT_DEVTOOLS_TRACCIA")) {
    ::fcntl(m_fdLettura, F_SETFL, ::fcntl(m_fdLettura, F_GETFL) | O_NONBLOCK);
    // The descriptor has to be non-blocking by now: the reading loop stops only when a read finds
    // nothing left, and a blocking read would freeze the main loop there.
    m_notifier = new QSocketNotifier(m_fdLettura, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        leggiDisponibili();
        consegnaInAttesa();
    });
}

CanaleDevTools::~CanaleDevTools() {
    chiudi();
}

void CanaleDevTools::chiudi() {
    // Answers still awaited are dropped: whoever closes the channel has given up on them.
    m_risposte.clear();
    // This can run inside the notifier's own signal, when reading meets the end of input, so the
    // notifier is deleted later and not on the spot.
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_fdScrittura >= 0)
        ::close(m_fdScrittura);
    if (m_fdLettura >= 0)
        ::close(m_fdLettura);
    m_fdScrittura = m_fdLettura = -1;
}

void CanaleDevTools::segnalaChiusura() {
    // Callbacks waiting for an answer get an error, so nobody waits for ever.
    const auto risposte = std::exchange(m_risposte, {});
    // Closing clears the stored callbacks, hence the exchange before it. A callback that sends
    // another command finds the channel closed and gets its error at once.
    chiudi();
    for (const auto& r : risposte)
        if (r)
            r({}, QStringLiteral("canale chiuso"));
}

void CanaleDevTools::scrivi(const QByteArray& dati) {
    qsizetype fatto = 0;
    while (m_fdScrittura >= 0 && fatto < dati.size()) {
        // A socket, so a browser that went away gives EPIPE instead of killing us with SIGPIPE.
        const ssize_t n = ::send(m_fdScrittura, dati.constData() + fatto,
                                 static_cast<size_t>(dati.size() - fatto), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            segnalaChiusura();
            return;
        }
        // A send may take only part: of 100 bytes with 60 taken, the next round sends 40 from
        // offset 60.
        fatto += n;
    }
}

void CanaleDevTools::invia(const QString& metodo, const QJsonObject& parametri,
                           const QString& sessione, Risposta risposta, int attesaMs) {
    if (!aperto()) {
        if (risposta)
            risposta({}, QStringLiteral("canale chiuso"));
        return;
    }
    const qint64 id = m_prossimoId++;
    QJsonObject messaggio{{QStringLiteral("id"), id},
                          {QStringLiteral("method"), metodo},
                          {QStringLiteral("params"), parametri}};
    if (!sessione.isEmpty())
        messaggio.insert(QStringLiteral("sessionId"), sessione);
    if (risposta) {
        // Stored before the write, because a failing write must find it; the callback can
        // therefore run before this method returns.
        m_risposte.insert(id, std::move(risposta));
        if (attesaMs > 0)
            QTimer::singleShot(attesaMs, this, [this, id] {
                // The timer is not stopped by an answer; it then finds no callback and does
                // nothing. Ids are not reused, so a late answer is dropped likewise.
                if (const Risposta r = m_risposte.take(id))
                    r({}, QStringLiteral("nessuna risposta"));
            });
    }
    const QByteArray testo = QJsonDocument(messaggio).toJson(QJsonDocument::Compact);
    if (m_traccia)
        qDebug("devtools >> %s", testo.left(400).constData());
    scrivi(testo + '\0');
}

void CanaleDevTools::leggiDisponibili() {
    char blocco[65536];
    while (m_fdLettura >= 0) {
        const ssize_t n = ::read(m_fdLettura, blocco, sizeof blocco);
        if (n > 0) {
            m_buffer.append(blocco, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        separaMessaggi();
        segnalaChiusura();
        return;
    }
    separaMessaggi();
}

void CanaleDevTools::separaMessaggi() {
    qsizetype inizio = 0;
    for (qsizetype fine = m_buffer.indexOf('\0'); fine >= 0;
         fine = m_buffer.indexOf('\0', inizio)) {
        const QByteArray testo = m_buffer.mid(inizio, fine - inizio);
        inizio = fine + 1;
        const QJsonDocument doc = QJsonDocument::fromJson(testo);
        if (m_traccia)
            qDebug("devtools << %s", testo.left(400).constData());
        if (doc.isObject())
            m_messaggi.push_back(doc.object());
    }
    // An unfinished message stays for the next read: from "{a}\0{b}\0{c" the first 8 bytes go and
    // "{c" remains.
    m_buffer.remove(0, inizio);
}

void CanaleDevTools::consegnaInAttesa() {
    // One message at a time: a handler may open a modal dialog that comes back in here.
    while (!m_messaggi.empty()) {
        const QJsonObject messaggio = m_messaggi.front();
        // Removed before delivery, so a nested call goes on with the next message and does not
        // repeat this one.
        m_messaggi.pop_front();
        consegna(messaggio);
    }
}

void CanaleDevTools::consegna(const QJsonObject& messaggio) {
    const QJsonValue id = messaggio.value(QStringLiteral("id"));
    if (!id.isUndefined()) {
        const Risposta risposta = m_risposte.take(id.toInteger());
        if (!risposta)
            return;
        const QJsonObject errore = messaggio.value(QStringLiteral("error")).toObject();
        risposta(messaggio.value(QStringLiteral("result")).toObject(),
                 errore.isEmpty()
                     ? QString()
                     : errore.value(QStringLiteral("message")).toString(QStringLiteral("errore")));
        return;
    }
    emit evento(messaggio.value(QStringLiteral("method")).toString(),
                messaggio.value(QStringLiteral("params")).toObject(),
                messaggio.value(QStringLiteral("sessionId")).toString());
}

} // namespace zt
