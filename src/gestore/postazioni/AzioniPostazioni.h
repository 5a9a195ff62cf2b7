#pragma once

#include <QChar>
#include <QString>
#include <optional>

namespace zt {

class IArchivioPostazioni;
class IClock;
class IMessaggi;
class IRegionalSettings;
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

    // Euro per credit: guards against a typo, like the customers' tab's top-up.
    static constexpr double importoMassimo = 1000.0;

    // An amount typed by the operator: digits with at most two decimals after "," or ".",
    // greater than zero and at most importoMassimo.
    static std::optional<double> leggiImporto(const QString& testo);
    // How a workstation is named in messages: its computer name, else its address.
    static QString nome(const Postazione& p);

private:
    // The row of a workstation in session, or null after telling the operator why not.
    const Postazione* inSessione(int numero);

    RegistroPostazioni& m_registro;
    IArchivioPostazioni* m_archivio;
    IMessaggi& m_messaggi;
    const IRegionalSettings& m_regionali;
    const IClock& m_clock;
};

} // namespace zt
