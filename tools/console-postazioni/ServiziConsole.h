#pragma once

#include "gestore/postazioni/NomiComputer.h"
#include "platform/messages/IMessaggi.h"

class QTextStream;

namespace zt {

// One line of the console: the time, then the text.
void scriviRiga(QTextStream& uscita, const QString& testo);

// The messages of the link's end, as lines of the console. Nobody is there to answer a question:
// it is printed and left unanswered (mrNone).
class MessaggiConsole final : public IMessaggi {
public:
    explicit MessaggiConsole(QTextStream& uscita) : m_uscita(uscita) {}
    void messageBox(const QString& testo) override;
    int MostraMessaggio(const QString& testo, int tipo, unsigned pulsanti,
                        int contestoAiuto = 0) override;
    void erroreGenerale(const QString& testo) override;
    void avviso(const QString& titolo, const QString& testo, int secondi) override;
    void chiudiAvviso() override {}

private:
    QTextStream& m_uscita;
};

// The console names the workstations by address and port: no computer name is looked up.
class NomiNonCercati final : public INomiComputer {
public:
    void risolvi(const QHostAddress&, std::function<void(const QString&)> risposta) override {
        risposta({});
    }
};

} // namespace zt
