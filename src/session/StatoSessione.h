#pragma once

#include "core/StatoFinestra.h"
#include "session/SessioneInCorso.h"

#include <QTimer>

namespace zt {

class TClientConfig;

// The one owner of the open session's state: the customer, the session row, the domain, the
// balance and times, the log, the two session timers and the record a dead client's successor
// settles from. The login logic changes it, the window observes it (the timers' signals), the
// other parts reach the same instance. The workstation settings keep a copy of the customer,
// the session and the domain for whoever reads that file; only this object writes it.
class StatoSessione final : public IStatoSessione {
public:
    static constexpr int intervalloAggiorna = 900;   // ms, `TimerAggiorna`: clock and checks
    static constexpr int intervalloAddebito = 30000; // ms, `TimerAddebito`: periodic debit

    // The record lives beside the workstation settings. The timers start stopped.
    explicit StatoSessione(TClientConfig& client);

    StatoFinestra& stato() override { return m_stato; }
    const StatoFinestra& stato() const override { return m_stato; }
    void ImpostaDominio(const QString& dominio) override;

    // The customer accepted at login.
    void ImpostaUtente(qint32 idUtente);
    // The session row just opened: the domain starts empty; the settings file is written.
    void ApriSessione(qint32 idSessione);
    // Puts back a copy taken before a login the archive refused (the settings file as well,
    // in memory: what was written stays until the next write).
    void Ripristina(const StatoFinestra& prima);

    QTimer& timerAggiorna() override { return m_timerAggiorna; }
    QTimer& timerAddebito() override { return m_timerAddebito; }

    SessioneInCorso& registro() { return m_registro; }

private:
    void copiaInImpostazioni();

    TClientConfig& m_client;
    StatoFinestra m_stato;
    QTimer m_timerAggiorna;
    QTimer m_timerAddebito;
    SessioneInCorso m_registro;
};

} // namespace zt
