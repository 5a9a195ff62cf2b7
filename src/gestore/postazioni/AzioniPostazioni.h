#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <optional>

namespace zt {

class IArchivioPostazioni;
class IClock;
class IMessaggi;
class IRegionalSettings;
class IRisveglio;
class RegistroPostazioni;
struct Postazione;

// The operator's commands to a workstation, each confirmed first. Refusals and confirmations go
// through the message seam, so their Italian texts are what tests read.
class AzioniPostazioni {
public:
    AzioniPostazioni(RegistroPostazioni& registro, IArchivioPostazioni* archivio,
                     IMessaggi& messaggi, const IRegionalSettings& regionali, const IClock& clock);

    // Closes the session on the workstation ("TipoMessaggio=3") after the operator's yes, and its
    // row in the archive, which the workstation leaves open on this command. True when the
    // command was sent.
    bool chiudiSessione(int numero);
    // Adds the typed amount to the customer's balance in the archive and tells the workstation
    // ("TipoMessaggio=6", "Valore"), after the operator's yes. True when both were done.
    bool aggiungiCredito(int numero, const QString& testoImporto);
    // A top-up the archive already holds, made away from this table (the customers' tab): the
    // credit reaches the clock of every workstation where that customer is in session, without
    // asking. Returns how many workstations were told.
    int annunciaRicarica(qint32 idUtente, double importo);

    // The newer commands, to workstations that introduced themselves, each after the operator's
    // yes. A text for the customers of the given workstations (all connected ones when none is
    // given), on top of their screen for `secondi`; returns how many got it.
    int inviaMessaggio(const QList<int>& numeri, const QString& testo,
                       int secondi = secondiMessaggio);
    // Out of service (logins refused there) or back in service.
    bool impostaServizio(int numero, bool fuori);
    // Switches the workstation off or restarts it; an open session is closed and charged there
    // first.
    bool spegni(int numero, bool riavvio);
    // Wakes a workstation by the network card address it gave (Wake-on-LAN).
    bool accendi(int numero);
    // Removes a disconnected workstation from the table.
    bool rimuovi(int numero);
    // Who sends the Wake-on-LAN packet (the station's choice, in main()).
    void impostaRisveglio(IRisveglio* risveglio) { m_risveglio = risveglio; }

    static constexpr int secondiMessaggio = 60; // how long a message stays on screen at most
    static constexpr qsizetype lunghezzaMessaggio = 500;

    // Euro per credit: guards against a typo, like the customers' tab's top-up.
    static constexpr double importoMassimo = 1000.0;

    // An amount typed by the operator: digits with at most two decimals after "," or ".",
    // greater than zero and at most importoMassimo.
    static std::optional<double> leggiImporto(const QString& testo);
    // How a workstation is named in messages: its computer name, else its address.
    static QString nome(const Postazione& p);

private:
    // The row of a workstation in session, or null after telling the operator why not.
    const Postazione* raggiungibile(int numero);
    const Postazione* inSessione(int numero);
    // The row of a connected workstation that knows the newer commands, or null after telling
    // the operator why not.
    const Postazione* presentata(int numero);
    bool conferma(const QString& domanda);

    RegistroPostazioni& m_registro;
    IArchivioPostazioni* m_archivio;
    IMessaggi& m_messaggi;
    const IRegionalSettings& m_regionali;
    const IClock& m_clock;
    IRisveglio* m_risveglio = nullptr;
};

} // namespace zt
