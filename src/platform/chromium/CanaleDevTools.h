#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>

class QSocketNotifier;

namespace zt {

// One DevTools connection over a pair of pipes: JSON messages, each ended by a NUL byte.
// Nothing here waits: a command's answer, if wanted, reaches a callback from the main loop, and
// events are handed out as they come, in their order. The browser may need an event answered
// before it answers a command, so a caller never blocks on an answer.
class CanaleDevTools final : public QObject {
    Q_OBJECT
public:
    using Risposta = std::function<void(const QJsonObject& risultato, const QString& errore)>;

    // Takes ownership of both descriptors: `fdScrittura` carries commands to the browser,
    // `fdLettura` brings its answers and events.
    CanaleDevTools(int fdScrittura, int fdLettura, QObject* parent = nullptr);
    ~CanaleDevTools() override;

    bool aperto() const { return m_fdLettura >= 0; }
    // Sends a command. `risposta` gets the result, or an error text (an error answer, the pipe
    // closed, or no answer within `attesaMs` when that is above zero).
    void invia(const QString& metodo, const QJsonObject& parametri = {},
               const QString& sessione = {}, Risposta risposta = {}, int attesaMs = 0);
    void chiudi();

signals:
    void evento(const QString& metodo, const QJsonObject& parametri, const QString& sessione);

private:
    void leggiDisponibili();
    void separaMessaggi();
    void consegnaInAttesa();
    void consegna(const QJsonObject& messaggio);
    void scrivi(const QByteArray& dati);
    void segnalaChiusura();

    int m_fdScrittura = -1;
    int m_fdLettura = -1;
    QSocketNotifier* m_notifier = nullptr;
    QByteArray m_buffer;
    std::deque<QJsonObject> m_messaggi;
    QHash<qint64, Risposta> m_risposte;
    qint64 m_prossimoId = 1;
    bool m_traccia = false; // every message on stderr, for diagnosing a browser's conduct
};

} // namespace zt
