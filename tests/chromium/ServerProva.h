/*
 * Answers HTTP requests from tables of pages and redirects filled by the test, and records each
 * path in order of arrival. Each connection carries one request: its bytes are gathered until the
 * headers are complete, then a redirect, a page or a 404 is sent and the connection is closed. It
 * has no thread of its own, so the test must keep the event loop running while the browser loads,
 * and must register a path before it is asked for.
 */
#pragma once

#include <QHash>
#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

namespace zt::test {

// A tiny HTTP server on a loopback address: serves fixed pages and remembers every path asked.
class ServerProva {
public:
    explicit ServerProva(const QString& indirizzo) {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection())
                servi(s);
        });
        // Port 0 lets the system choose a free one, so serverPort() has a meaning only after this
        // call. If listening fails, inAscolto() tells.
        m_server.listen(QHostAddress(indirizzo), 0);
        m_radice = QStringLiteral("http://%1:%2").arg(indirizzo).arg(m_server.serverPort());
    }
    bool inAscolto() const { return m_server.isListening(); }
    // "http://address:port", without a final slash.
    QString radice() const { return m_radice; }
    QString url(const QString& percorso) const { return m_radice + percorso; }
    void pagina(const QString& percorso, const QByteArray& html) { m_pagine[percorso] = html; }
    // A document of another type (a PDF, for instance).
    void documento(const QString& percorso, const QByteArray& corpo, const QByteArray& tipo) {
        m_pagine[percorso] = corpo;
        m_tipi[percorso] = tipo;
    }
    // A path that answers "302 Found" towards `destinazione`.
    void rinvio(const QString& percorso, const QString& destinazione) {
        m_rinvii[percorso] = destinazione.toUtf8();
    }
    const QStringList& richieste() const { return m_richieste; }
    // Requests for pages (favicons and the like left out).
    QStringList richiestePagine() const {
        // Order and repeats are kept. A path known only to rinvio() is left out, as it has no
        // entry in m_pagine.
        QStringList out;
        for (const auto& r : m_richieste)
            if (m_pagine.contains(r))
                out << r;
        return out;
    }

private:
    void servi(QTcpSocket* s) {
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
            // A request may arrive in several pieces, so they are joined per socket until the
            // empty line that ends the headers.
            m_parziali[s] += s->readAll();
            const QByteArray& dati = m_parziali[s];
            if (!dati.contains("\r\n\r\n"))
                return;
            // "GET /a?b=1 HTTP/1.1" gives "/a?b=1": the query is part of the path and of the
            // lookup. The pieces are copies, which matters because dati refers to the entry
            // removed on the next line.
            const QList<QByteArray> prima = dati.left(dati.indexOf("\r\n")).split(' ');
            m_parziali.remove(s);
            const QString percorso =
                prima.size() > 1 ? QString::fromLatin1(prima[1]) : QStringLiteral("/");
            m_richieste << percorso;
            // Checked first, so a redirect wins over a page registered under the same path.
            if (m_rinvii.contains(percorso)) {
                s->write("HTTP/1.1 302 Found\r\nLocation: " + m_rinvii[percorso] +
                         "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                s->disconnectFromHost();
                return;
            }
            const bool trovata = m_pagine.contains(percorso);
            const QByteArray corpo = trovata ? m_pagine[percorso] : QByteArray("non trovata");
            s->write(QByteArray(trovata ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                     "Content-Type: " + m_tipi.value(percorso, "text/html; charset=utf-8") +
                     "\r\nCache-Control: no-store\r\nConnection: close\r\nContent-Length: " +
                     QByteArray::number(corpo.size()) + "\r\n\r\n" + corpo);
            // Qt sends what is still waiting to be written before it closes the connection, so the
            // body is not cut off.
            s->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    QString m_radice;
    QHash<QString, QByteArray> m_pagine;
    QHash<QString, QByteArray> m_tipi;
    QHash<QString, QByteArray> m_rinvii;
    QHash<QTcpSocket*, QByteArray> m_parziali;
    QStringList m_richieste;
};

} // namespace zt::test
