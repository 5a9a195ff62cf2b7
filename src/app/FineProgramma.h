#pragma once

#include "app/FineRichiesta.h"
#include "app/ServiziFinestra.h"
#include "platform/messages/IMessaggi.h"

namespace zt {

class IEventiSessione;
struct StatoFinestra;

// The end of the program, requested by the first show's checks, by the accepted close, or by a
// stop of the system (SIGTERM, SIGINT, SIGHUP, watched from the very start). Every request leaves
// the event loops that run, the main one and any modal dialog's, so the program goes on only to
// its destruction sequence. exit(), not quit(): quit() would ask the window to close, which asks
// for the administrator password.
class FineProgramma final : public IFineProgramma {
public:
    FineProgramma();

    void richiediFine() override;
    bool richiesta() const { return m_richiesta; }
    // The end came from a signal (SIGTERM, SIGINT, SIGHUP).
    bool perSegnale() const { return m_perSegnale; }

    // Once the session exists, a stop of the system first ends an open session (closed and
    // settled in the archive); null again before the session goes.
    void collegaSessione(IEventiSessione* sessione, const StatoFinestra* stato);

private:
    void arrestoDelSistema();

    FineRichiesta m_segnali;
    IEventiSessione* m_sessione = nullptr;
    const StatoFinestra* m_stato = nullptr;
    bool m_richiesta = false;
    bool m_perSegnale = false;
};

// The messages while the program may still be ending before its window is in use: once the end
// is requested nothing more is shown (the text goes to stderr) and every question is answered
// as declined, so a data module asking the operator gives up instead of waiting.
class MessaggiFinoAllaFine final : public IMessaggi {
public:
    MessaggiFinoAllaFine(IMessaggi& messaggi, const FineProgramma& fine)
        : m_messaggi(messaggi), m_fine(fine) {}

    void messageBox(const QString& testo) override;
    int MostraMessaggio(const QString& testo, int tipo, unsigned pulsanti,
                        int contestoAiuto = 0) override;
    void erroreGenerale(const QString& testo) override;
    void avviso(const QString& titolo, const QString& testo, int secondi) override;
    void chiudiAvviso() override { m_messaggi.chiudiAvviso(); }

private:
    IMessaggi& m_messaggi;
    const FineProgramma& m_fine;
};

} // namespace zt
