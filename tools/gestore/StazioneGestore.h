#pragma once

#include "archive/Archivio.h"
#include "gestore/archivio/BigliettiGestore.h"
#include "gestore/archivio/Clienti.h"
#include "gestore/archivio/PreferitiGestore.h"
#include "gestore/archivio/Programmi.h"
#include "gestore/archivio/PuliziaGiornaliera.h"
#include "gestore/archivio/RegistroOperazioni.h"
#include "gestore/archivio/StampeGestore.h"
#include "gestore/archivio/Statistiche.h"
#include "gestore/archivio/StoricoSessioni.h"
#include "gestore/impostazioni/ModificaImpostazioni.h"
#include "gestore/postazioni/ArchivioPostazioni.h"
#include "gestore/postazioni/AvvisiSessioni.h"
#include "gestore/postazioni/AzioniPostazioni.h"
#include "gestore/postazioni/ModelloPostazioni.h"
#include "gestore/postazioni/RegistroPostazioni.h"
#include "platform/codepage/CodePage.h"
#include "tools/gestore/FinestraGestore.h"

#include <QHostAddress>
#include <QString>
#include <QTimer>

namespace zt {

class IClock;
class IMessaggi;
class INomiComputer;
class IRisveglio;
class IRegionalSettings;
class TConfig;

// What the operator station takes from the program that starts it; tests pass their own.
struct ServiziGestore {
    const IClock& clock;
    IMessaggi& messaggi;
    const IRegionalSettings& regionali;
    INomiComputer& nomi;
    IRisveglio& risveglio; // "Accendi": Wake-on-LAN
    CodePage codePage;     // of the workstations' link
    QString nomeComputer;  // this station's, written with every top-up
};

// The operator station wired together: the desk's archive work, the listening end of the
// workstations' link with the operator's commands, and the window with one tab per job. A top-up
// from either tab ("Postazioni" or "Clienti") is recorded in the archive's top-ups with this
// station's name and reaches the clock of the workstation where the customer is in session.
class StazioneGestore {
public:
    // Upgrades the archive as the workstations do (which adds the desk's record of top-ups); an
    // archive that cannot be opened is told to the operator and the station goes on without it.
    StazioneGestore(ServiziGestore servizi, TConfig& config, IndirizzoArchivio archivio);

    // Starts listening for the workstations; false, with a message, when the port is taken.
    bool ascolta(const QHostAddress& indirizzo, quint16 porta);
    // The shop key of the installation file; before ascolta. Empty: no proofs asked.
    void impostaChiaveNegozio(QByteArray chiave) { m_registro.impostaChiave(std::move(chiave)); }
    quint16 porta() const { return m_registro.porta(); }
    FinestraGestore& finestra() { return m_finestra; }
    // Who works at the desk (the system account), written beside each of its actions in the
    // operations' trail.
    void impostaOperatore(const QString& operatore);
    // The administrator's login at the desk, after `rifiutate` wrong passwords: one row each.
    void registraAccesso(int rifiutate);
    // The daily clean-up of the archive, if today's is still to do (also every hour by itself).
    void puliziaGiornaliera();

private:
    void scriviRegistro(const QString& azione, const QString& dettaglio);

    ServiziGestore m_s;
    Archivio m_archivio;
    gestore::Clienti m_clienti;
    ArchivioPostazioni m_archivioPostazioni;
    RegistroPostazioni m_registro;
    ModelloPostazioni m_modelloPostazioni;
    AzioniPostazioni m_azioni;
    AvvisiSessioni m_avvisi;
    ModificaImpostazioni m_modificaImpostazioni;
    gestore::StoricoSessioni m_storico;
    gestore::Programmi m_programmi;
    gestore::PreferitiGestore m_preferiti;
    gestore::BigliettiGestore m_biglietti;
    gestore::Statistiche m_statistiche;
    gestore::RegistroOperazioni m_registroOperazioni;
    gestore::PuliziaGiornaliera m_pulizia;
    QTimer m_timerPulizia;
    gestore::StampeGestore m_stampe;
    // Last, so that the forms go before the logic they work on.
    FinestraGestore m_finestra;
};

} // namespace zt
