#pragma once

#include "link/Protocollo.h"
#include "link/RicevitoreRichieste.h"
#include "platform/codepage/CodePage.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;
class QTextStream;

namespace zt {

// The manager station's end of the link, for demos and tests: accepts the workstations,
// prints their notices and sends them the close and credit commands typed on its input. It speaks
// the link protocol of link/, as the workstations do.
class ConsoleGestore final : public QObject {
    Q_OBJECT
public:
    ConsoleGestore(QTextStream& uscita, QChar separatoreDecimale, CodePage codePage,
                   QObject* parent = nullptr);
    ~ConsoleGestore() override;

    bool ascolta(const QHostAddress& indirizzo, quint16 porta);
    quint16 porta() const;
    // One command line typed by the operator. Returns false for "esci".
    bool comando(const QString& riga);

private:
    struct Postazione {
        int numero = 0;
        QTcpSocket* socket = nullptr;
        QString nome; // address:port
        collegamento::RicevitoreRichieste ricevitore;
        bool inSessione = false;
    };

    void nuovaConnessione();
    void leggi(Postazione& p);
    void richiesta(Postazione& p, const QStringList& righe);
    void scrivi(const QString& testo);
    void invia(const QString& chi, const collegamento::Messaggio& messaggio);
    QList<Postazione*> destinatari(const QString& chi);
    // The amount typed by the operator (either separator), or nothing when it is no amount.
    static std::optional<double> importo(const QString& testo);
    void aiuto();

    QTextStream& m_uscita;
    QChar m_separatore;
    CodePage m_codePage;
    QTcpServer* m_server;
    QList<Postazione*> m_postazioni;
    int m_prossimo = 1;
};

} // namespace zt
