#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <stdexcept>

class QSocketNotifier;

namespace zt {

// The browser went away or answered a command with an error.
class ErroreDevTools : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One DevTools connection over a pair of pipes: JSON messages, each ended by a NUL byte.
// Commands may be sent without waiting (the answer, if wanted, reaches a callback) or waited
// for; while waiting, the main loop runs as in a modal dialog (user input aside), and events are
// handed out as they come, in their order: the browser may need one of them answered first.
class CanaleDevTools final : public QObject {
    Q_OBJECT
public:
    using Risposta = std::function<void(const QJsonObject& risultato, const QString& errore)>;

    // Takes ownership of both descriptors: `fdScrittura` carries commands to the browser,
    // `fdLettura` brings its answers and events.
    CanaleDevTools(int fdScrittura, int fdLettura, QObject* parent = nullptr);
    ~CanaleDevTools() override;

    bool aperto() const { return m_fdLettura >= 0; }
    void invia(const QString& metodo, const QJsonObject& parametri = {},
               const QString& sessione = {}, Risposta risposta = {});
    // Waits for the answer; throws ErroreDevTools on an error answer, a closed pipe or timeout.
    QJsonObject chiama(const QString& metodo, const QJsonObject& parametri = {},
                       const QString& sessione = {}, int attesaMs = 30000);
    void chiudi();

signals:
    void evento(const QString& metodo, const QJsonObject& parametri, const QString& sessione);
    void interrotto();

private:
    void leggiDisponibili();
    bool leggiBloccante(int attesaMs);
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
    bool m_chiusuraSegnalata = false;
    bool m_traccia = false; // every message on stderr, for diagnosing a browser's conduct
};

} // namespace zt
