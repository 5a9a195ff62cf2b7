/*
 * Holds the session state in memory and mirrors its customer, session and domain into the
 * workstation settings. Only ApriSessione calls Salva() here; the other changes stay in memory
 * until a later save.
 */
#include "session/StatoSessione.h"

#include "config/TClientConfig.h"

namespace zt {

StatoSessione::StatoSessione(TClientConfig& client)
    : m_client(client), m_registro(client.cartellaProgramma()) {
    m_timerAggiorna.setObjectName(QStringLiteral("TimerAggiorna"));
    m_timerAggiorna.setInterval(intervalloAggiorna);
    m_timerAddebito.setObjectName(QStringLiteral("TimerAddebito"));
    m_timerAddebito.setInterval(intervalloAddebito);
}

void StatoSessione::ImpostaDominio(const QString& dominio) {
    m_stato.DominioCorrenteSessione = dominio;
    m_client.DominioCorrente = dominio;
}

void StatoSessione::ImpostaUtente(qint32 idUtente) {
    m_stato.IDUtenteCorrente = idUtente;
    m_client.IDUtenteCorrente = idUtente;
}

void StatoSessione::ApriSessione(qint32 idSessione) {
    m_stato.IDSessioneCorrente = idSessione;
    // Cleared before the copy, so the settings are saved with the new session's id and not the
    // previous domain.
    m_stato.DominioCorrenteSessione.clear();
    copiaInImpostazioni();
    m_client.Salva();
}

void StatoSessione::Ripristina(const StatoFinestra& prima) {
    // Must come first: the copy below takes its three values from m_stato.
    m_stato = prima;
    copiaInImpostazioni();
}

void StatoSessione::copiaInImpostazioni() {
    m_client.IDUtenteCorrente = m_stato.IDUtenteCorrente;
    m_client.IDSessioneCorrente = m_stato.IDSessioneCorrente;
    m_client.DominioCorrente = m_stato.DominioCorrenteSessione;
}

} // namespace zt
