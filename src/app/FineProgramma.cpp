#include "app/FineProgramma.h"

#include "core/Parti.h"
#include "core/StatoFinestra.h"

#include <QCoreApplication>
#include <cstdio>

namespace zt {
namespace {

void suStderr(const QString& testo) {
    std::fprintf(stderr, "%s\n", testo.toLocal8Bit().constData());
}

int declinata(unsigned pulsanti) {
    if (pulsanti & mbNo)
        return mrNo;
    if (pulsanti & mbCancel)
        return mrCancel;
    if (pulsanti & mbAbort)
        return mrAbort;
    return mrOk;
}

} // namespace

FineProgramma::FineProgramma() : m_segnali([this] { arrestoDelSistema(); }) {}

void FineProgramma::richiediFine() {
    m_richiesta = true;
    QCoreApplication::exit(0);
}

void FineProgramma::collegaSessione(IEventiSessione* sessione, const StatoFinestra* stato) {
    m_sessione = sessione;
    m_stato = stato;
}

void FineProgramma::arrestoDelSistema() {
    m_perSegnale = true;
    // The session's handlers never let events run in the middle of their work, so the session
    // is between two handlers here: an open one is closed and settled at once.
    if (m_sessione && m_stato && m_stato->UtenteConnesso)
        m_sessione->btLogoutClick();
    richiediFine();
}

void MessaggiFinoAllaFine::messageBox(const QString& testo) {
    if (m_fine.richiesta())
        return suStderr(testo);
    m_messaggi.messageBox(testo);
}

int MessaggiFinoAllaFine::MostraMessaggio(const QString& testo, int tipo, unsigned pulsanti,
                                          int contestoAiuto) {
    if (m_fine.richiesta()) {
        suStderr(testo);
        return declinata(pulsanti);
    }
    const int risposta = m_messaggi.MostraMessaggio(testo, tipo, pulsanti, contestoAiuto);
    // A stop of the system closed the dialog: whatever it returned, the question is declined.
    return m_fine.richiesta() ? declinata(pulsanti) : risposta;
}

void MessaggiFinoAllaFine::erroreGenerale(const QString& testo) {
    if (m_fine.richiesta())
        return suStderr(testo);
    m_messaggi.erroreGenerale(testo);
}

void MessaggiFinoAllaFine::avviso(const QString& titolo, const QString& testo, int secondi) {
    if (m_fine.richiesta())
        return suStderr(testo);
    m_messaggi.avviso(titolo, testo, secondi);
}

} // namespace zt
