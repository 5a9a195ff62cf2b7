/*
 * Runs a text console that accepts workstations over TCP and sends them messages typed as
 * commands. Each connection gets a Postazione, held in m_postazioni from connection to
 * disconnection; bytes read from its socket pass through its own receiver and end up in richiesta,
 * which logs them and tracks the session. In the other direction comando parses a line, and invia
 * encodes the message and writes it to the chosen sockets. ascolta must succeed before any
 * workstation can connect.
 */
#include "tools/manager/ConsoleGestore.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>

namespace zt {

// The stream is held by reference and must outlive the console.
ConsoleGestore::ConsoleGestore(QTextStream& uscita, QChar separatoreDecimale, CodePage codePage,
                               QObject* parent)
    : QObject(parent), m_uscita(uscita), m_separatore(separatoreDecimale),
      m_codePage(std::move(codePage)), m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, &ConsoleGestore::nuovaConnessione);
}

// The sockets belong to the server and are destroyed after this body. Their signals are cut first,
// otherwise a late disconnected would run the handler on a Postazione already deleted.
ConsoleGestore::~ConsoleGestore() {
    for (Postazione* p : m_postazioni) {
        p->socket->disconnect(this);
        delete p;
    }
}

bool ConsoleGestore::ascolta(const QHostAddress& indirizzo, quint16 porta) {
    if (!m_server->listen(indirizzo, porta)) {
        scrivi(QStringLiteral("Impossibile ascoltare sulla porta %1: %2")
                   .arg(porta)
                   .arg(m_server->errorString()));
        return false;
    }
    // The port is read back from the server: asking for port 0 lets the system choose one, and
    // this line shows which.
    scrivi(QStringLiteral("In ascolto sulla porta %1. Scrivere \"aiuto\" per i comandi.")
               .arg(m_server->serverPort()));
    return true;
}

quint16 ConsoleGestore::porta() const {
    return m_server->serverPort();
}

void ConsoleGestore::scrivi(const QString& testo) {
    // Qt::endl also flushes, so each line appears at once.
    m_uscita << QDateTime::currentDateTime().toString(QStringLiteral("[HH:mm:ss] ")) << testo
             << Qt::endl;
}

void ConsoleGestore::nuovaConnessione() {
    // One signal may stand for several waiting connections, so the queue is emptied until it
    // returns null.
    while (QTcpSocket* s = m_server->nextPendingConnection()) {
        auto* p = new Postazione;
        // Numbers only go up: if workstation 2 leaves and reconnects it gets a new number, so a
        // command typed for 2 cannot reach another one.
        p->numero = m_prossimo++;
        p->socket = s;
        p->nome = s->peerAddress().toString() + QLatin1Char(':') + QString::number(s->peerPort());
        s->setReadBufferSize(64 * 1024);
        p->ricevitore = collegamento::RicevitoreRichieste(m_codePage);
        m_postazioni << p;
        connect(s, &QTcpSocket::readyRead, this, [this, p] { leggi(*p); });
        connect(s, &QTcpSocket::disconnected, this, [this, p] {
            scrivi(QStringLiteral("postazione %1 (%2) disconnessa").arg(p->numero).arg(p->nome));
            // The entry leaves the list before it is deleted, so no command can find it
            // afterwards. The socket is still emitting this signal, hence deleteLater instead of
            // delete.
            m_postazioni.removeOne(p);
            p->socket->deleteLater();
            delete p;
        });
        scrivi(QStringLiteral("postazione %1 (%2) connessa").arg(p->numero).arg(p->nome));
    }
}

void ConsoleGestore::leggi(Postazione& p) {
    // TCP does not keep message boundaries: one read may complete no request, one or several, so
    // each workstation needs a receiver of its own.
    for (const QStringList& righe : p.ricevitore.aggiungi(p.socket->readAll()))
        richiesta(p, righe);
}

void ConsoleGestore::richiesta(Postazione& p, const QStringList& righe) {
    const auto lettura = collegamento::leggiRichiesta(righe, m_separatore);
    // The message is tested before it is dereferenced, since an unreadable request has none; that
    // case falls to the last branch, which logs at most 80 characters of it.
    if (lettura.messaggio && std::holds_alternative<collegamento::Login>(*lettura.messaggio)) {
        p.inSessione = true;
        scrivi(QStringLiteral("postazione %1 (%2): login").arg(p.numero).arg(p.nome));
    } else if (lettura.messaggio &&
               std::holds_alternative<collegamento::Logout>(*lettura.messaggio)) {
        p.inSessione = false;
        scrivi(QStringLiteral("postazione %1 (%2): logout").arg(p.numero).arg(p.nome));
    } else {
        scrivi(QStringLiteral("postazione %1 (%2): messaggio non previsto \"%3\"")
                   .arg(p.numero)
                   .arg(p.nome)
                   .arg(righe.join(QStringLiteral(" | ")).left(80)));
    }
}

QList<ConsoleGestore::Postazione*> ConsoleGestore::destinatari(const QString& chi) {
    // No name means all workstations. Otherwise only a connected number matches: "abc" or an
    // unknown number gives an empty list, which invia reports.
    if (chi.isEmpty() || chi == QLatin1String("tutte") || chi == QLatin1String("all"))
        return m_postazioni;
    bool ok = false;
    const int numero = chi.toInt(&ok);
    for (Postazione* p : m_postazioni) {
        if (ok && p->numero == numero)
            return {p};
    }
    return {};
}

void ConsoleGestore::invia(const QString& chi, const collegamento::Messaggio& messaggio) {
    const auto elenco = destinatari(chi);
    if (elenco.isEmpty()) {
        scrivi(QStringLiteral("Nessuna postazione \"%1\" connessa.").arg(chi));
        return;
    }
    // Encoded once, since all recipients get the same bytes; testo is the readable form for the
    // log.
    const QByteArray byte = collegamento::codifica(messaggio, m_separatore, m_codePage);
    const QString testo = collegamento::righe(messaggio, m_separatore).join(QLatin1Char(' '));
    for (Postazione* p : elenco) {
        p->socket->write(byte);
        scrivi(QStringLiteral("inviato a postazione %1 (%2): %3")
                   .arg(p->numero)
                   .arg(p->nome)
                   .arg(testo));
    }
}

std::optional<double> ConsoleGestore::importo(const QString& testo) {
    static const QRegularExpression forma(QStringLiteral("^\\d{1,12}([.,]\\d+)?$"));
    if (!forma.match(testo).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double valore = QString(testo).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return valore;
}

void ConsoleGestore::aiuto() {
    m_uscita << "Comandi:\n"
                "  elenco | list                      postazioni connesse\n"
                "  chiudi | close [N|tutte]           chiude la sessione (tutte se N manca)\n"
                "  credito | credit [N|tutte] 2,50    aggiunge credito all'utente in sessione\n"
                "  esci | quit                        termina\n"
             << Qt::flush;
}

// Returns false only for the verbs that end the program; an empty line, a wrong amount or an
// unknown verb returns true.
bool ConsoleGestore::comando(const QString& riga) {
    const QStringList parole = riga.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parole.isEmpty())
        return true;
    const QString verbo = parole.front().toLower();
    if (verbo == QLatin1String("esci") || verbo == QLatin1String("quit"))
        return false;
    if (verbo == QLatin1String("elenco") || verbo == QLatin1String("list")) {
        if (m_postazioni.isEmpty())
            scrivi(QStringLiteral("Nessuna postazione connessa."));
        for (const Postazione* p : std::as_const(m_postazioni))
            scrivi(QStringLiteral("postazione %1 (%2)%3")
                       .arg(p->numero)
                       .arg(p->nome)
                       .arg(p->inSessione ? QStringLiteral(" in sessione") : QString()));
    } else if (verbo == QLatin1String("chiudi") || verbo == QLatin1String("close")) {
        // value(1) is empty when the word is missing, which destinatari reads as all workstations.
        invia(parole.value(1), collegamento::ChiusuraSessione{});
    } else if (verbo == QLatin1String("credito") || verbo == QLatin1String("credit")) {
        // The amount is the last word, and a recipient is read only if there are more than two.
        // "credito 1 2,50" credits workstation 1, while "credito 3" credits 3 to all, not to
        // number 3.
        const QString chi = parole.size() > 2 ? parole.at(1) : QString();
        const auto valore = importo(parole.size() > 1 ? parole.last() : QString());
        if (!valore) {
            scrivi(QStringLiteral("Importo non valido: scrivere ad esempio \"credito 1 2,50\"."));
            return true;
        }
        invia(chi, collegamento::Credito{*valore});
    } else {
        // "aiuto" has no branch of its own: it lands here like any unknown verb.
        aiuto();
    }
    return true;
}

} // namespace zt
