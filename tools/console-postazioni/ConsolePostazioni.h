#pragma once

#include "gestore/postazioni/RegistroPostazioni.h"
#include "link/Protocollo.h"
#include "platform/clock/IClock.h"
#include "platform/codepage/CodePage.h"
#include "tools/console-postazioni/ServiziConsole.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

class QTextStream;

namespace zt {

// The console manager station, for demos and tests: the listening end of the link that the
// operator station uses (RegistroPostazioni), with the workstations' notices printed and the
// close and credit commands typed on its input. Its numbers count connections: a workstation
// that connects again gets a new one.
class ConsolePostazioni final : public QObject {
    Q_OBJECT
public:
    ConsolePostazioni(QTextStream& uscita, QChar separatoreDecimale, CodePage codePage,
                      QObject* parent = nullptr);

    bool ascolta(const QHostAddress& indirizzo, quint16 porta);
    quint16 porta() const;
    // One command line typed by the operator. Returns false for "esci".
    bool comando(const QString& riga);

private:
    // A connected workstation: the console's number, the link end's number, "address:port".
    struct Voce {
        int numero = 0;
        int numeroRegistro = 0;
        QString nome;
    };

    void connessa(int numeroRegistro);
    void disconnessa(int numeroRegistro);
    void annuncia(int numeroRegistro, const QString& cosa);
    const Voce* voce(int numeroRegistro) const;
    bool inSessione(const Voce& v) const;
    void scrivi(const QString& testo);
    void invia(const QString& chi, const collegamento::Messaggio& messaggio);
    QList<Voce> destinatari(const QString& chi) const;
    // The amount typed by the operator (either separator), or nothing when it is no amount.
    static std::optional<double> importo(const QString& testo);
    void aiuto();

    QTextStream& m_uscita;
    QChar m_separatore;
    MessaggiConsole m_messaggi;
    NomiNonCercati m_nomi;
    SystemClock m_clock;
    QList<Voce> m_voci;
    int m_prossimo = 1;
    RegistroPostazioni m_registro;
};

} // namespace zt
