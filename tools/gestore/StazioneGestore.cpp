/*
 * Wires the operator station and keeps its trail of operations. One Archivio serves the archive
 * classes, one RegistroPostazioni the table, the commands and the notices, and the window's tabs
 * work on these members through references. A credit given from the workstations' table goes
 * through m_clienti, and top-ups announced by m_clienti go on to m_azioni. The constructor does
 * all the wiring and the first clean-up; listening starts only with ascolta(), so a station can be
 * built without opening a port.
 */
#include "tools/gestore/StazioneGestore.h"

#include "archive/Aggiornamento.h"
#include "config/TConfig.h"
#include "platform/clock/IClock.h"
#include "platform/messages/IMessaggi.h"
#include "platform/regional/IRegionalSettings.h"
#include "tools/gestore/SchedaImpostazioni.h"
#include "tools/gestore/SchedaPostazioni.h"
#include "tools/gestore/schede/SchedaBiglietti.h"
#include "tools/gestore/schede/SchedaClienti.h"
#include "tools/gestore/schede/SchedaPreferiti.h"
#include "tools/gestore/schede/SchedaProgrammi.h"
#include "tools/gestore/schede/SchedaRegistro.h"
#include "tools/gestore/schede/SchedaSessioni.h"
#include "tools/gestore/schede/SchedaStampe.h"
#include "tools/gestore/schede/SchedaStatistiche.h"

#include <cstdio>

namespace zt {

// Members are built in the order the class declares them, whatever the order of this list, and
// many take a reference to an earlier one: m_pulizia needs m_registroOperazioni, m_azioni needs
// m_registro and m_archivioPostazioni. Keep that in mind before moving a declaration. Everything
// reads m_s and m_archivio, since the parameters have been moved from. `config` and the services
// are held by reference, so the caller must keep them alive longer than the station.
StazioneGestore::StazioneGestore(ServiziGestore servizi, TConfig& config,
                                 IndirizzoArchivio archivio)
    : m_s(std::move(servizi)), m_archivio(std::move(archivio)),
      m_clienti(m_archivio, m_s.clock, m_s.nomeComputer),
      // A credit from the workstations' table goes through the desk's archive code, so that it
      // is recorded as a top-up like one from the customers' tab.
      m_archivioPostazioni(m_archivio,
                           [this](qint32 idUtente, double importo) {
                               return m_clienti.accredita(idUtente, importo);
                           }),
      m_registro({m_s.clock, m_s.messaggi, m_s.nomi, &m_archivioPostazioni,
                  m_s.regionali.separatoreDecimale(), m_s.codePage}),
      m_modelloPostazioni(m_registro, config, m_s.clock, m_s.regionali),
      m_azioni(m_registro, &m_archivioPostazioni, m_s.messaggi, m_s.regionali, m_s.clock),
      m_avvisi(m_registro, config, m_s.clock, m_s.regionali),
      m_modificaImpostazioni(config, m_s.messaggi, m_s.regionali),
      m_storico(m_archivio, m_s.clock, m_s.nomeComputer), m_programmi(m_archivio),
      m_preferiti(m_archivio),
      m_biglietti(
          m_archivio, m_s.clock,
          [&config] {
              // Read from config when called, not copied at start, so a rate changed while the
              // station runs counts from the next call.
              return gestore::Tariffa{config.CostoOrario, config.AddebitoAllaConnessione};
          },
          m_s.nomeComputer),
      m_statistiche(m_archivio), m_registroOperazioni(m_archivio, m_s.clock, m_s.nomeComputer),
      m_pulizia(
          m_archivio, m_s.clock, [&config] { return config.GiorniConservazione; },
          m_registroOperazioni),
      m_stampe(m_archivio) {
    // The fields are checked before the archive is opened. The open and close that follow are a
    // trial: a failure shows up here, once, instead of at the operator's first action. An
    // exception from any of the three steps ends in the message, and the constructor goes on to
    // build all the tabs.
    try {
        AggiornamentoArchivio(m_archivio.indirizzo()).VerificaPresenzaCampi();
        m_archivio.apri();
        m_archivio.chiudi();
    } catch (const std::exception& e) {
        m_s.messaggi.messageBox(
            QStringLiteral("Impossibile aprire l'archivio %1: %2\nLe postazioni "
                           "collegate si vedono lo stesso, senza i clienti.")
                .arg(m_archivio.indirizzo().descrizione(), QString::fromUtf8(e.what())));
    }
    // The workstations that know the station's newer messages are told it is one, and kept alive.
    m_registro.attivaPresentazione();
    m_azioni.impostaRisveglio(&m_s.risveglio);
    // A top-up made in "Clienti" for a customer in session reaches his workstation's clock too.
    // The clean-up runs at start and then whenever the desk's day changes (checked hourly).
    puliziaGiornaliera();
    // The station is no QObject, so the timer itself is the context: the connection ends with it,
    // and the timer is a member, so `this` is valid for as long as it can fire.
    QObject::connect(&m_timerPulizia, &QTimer::timeout, &m_timerPulizia,
                     [this] { puliziaGiornaliera(); });
    m_timerPulizia.start(std::chrono::hours(1));
    // The trail gets the fact that the password changed, not the password; any other saving is
    // written with an empty detail.
    m_modificaImpostazioni.quandoSalvate([this](bool passwordCambiata) {
        scriviRegistro(azione::impostazioniSalvate,
                       passwordCambiata ? QStringLiteral("Password amministratore cambiata")
                                        : QString());
    });
    m_clienti.quandoRicaricato(
        [this](qint32 idUtente, double importo) { m_azioni.annunciaRicarica(idUtente, importo); });

    m_finestra.aggiungiScheda(
        new SchedaPostazioni(m_modelloPostazioni, m_registro, m_azioni, m_avvisi),
        QStringLiteral("Postazioni"));
    m_finestra.aggiungiScheda(new gestore::SchedaClienti(m_clienti, m_s.messaggi),
                              QStringLiteral("Clienti"));
    m_finestra.aggiungiScheda(new gestore::SchedaSessioni(m_storico, m_s.messaggi),
                              QStringLiteral("Sessioni"));
    m_finestra.aggiungiScheda(new gestore::SchedaProgrammi(m_programmi, m_s.messaggi),
                              QStringLiteral("Programmi"));
    m_finestra.aggiungiScheda(new gestore::SchedaPreferiti(m_preferiti, m_s.messaggi),
                              QStringLiteral("Preferiti"));
    m_finestra.aggiungiScheda(
        new gestore::SchedaBiglietti(m_biglietti, m_s.messaggi,
                                     [&config] { return config.NomeNegozio; }),
        QStringLiteral("Biglietti"));
    // The date is the one at start, while the shop name goes as a function and is read from config
    // at the moment it is asked for.
    m_finestra.aggiungiScheda(
        new gestore::SchedaStatistiche(m_statistiche, m_s.messaggi, m_s.clock.adesso().date(),
                                       [&config] { return config.NomeNegozio; }),
        QStringLiteral("Statistiche"));
    m_finestra.aggiungiScheda(
        new gestore::SchedaRegistro(m_registroOperazioni, m_s.messaggi, m_s.clock.adesso().date()),
        QStringLiteral("Registro"));
    m_finestra.aggiungiScheda(new gestore::SchedaStampe(m_stampe, m_s.messaggi),
                              QStringLiteral("Stampe"));
    m_finestra.aggiungiScheda(new SchedaImpostazioni(m_modificaImpostazioni),
                              QStringLiteral("Impostazioni"));
}

// Each of the three is told separately; one left out would not learn the new name.
void StazioneGestore::impostaOperatore(const QString& operatore) {
    m_clienti.impostaOperatore(operatore);
    m_storico.impostaOperatore(operatore);
    m_registroOperazioni.impostaOperatore(operatore);
}

// With `rifiutate` at 2 it writes three rows: two refusals, then the login. With 0 only the login
// is written. The first failure skips the rows still to come.
void StazioneGestore::registraAccesso(int rifiutate) {
    // An archive that cannot be opened was already reported at start: no second message.
    try {
        for (int i = 0; i < rifiutate; ++i)
            m_registroOperazioni.scrivi(azione::passwordRifiutata);
        m_registroOperazioni.scrivi(azione::accessoAmministratore);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Registro delle operazioni non scritto: %s\n", e.what());
    }
}

// Called by the constructor and by the timer, so nothing derived from std::exception may get out:
// it would stop the station from being built, or pass through Qt's event loop, which does not
// support it.
void StazioneGestore::puliziaGiornaliera() {
    try {
        m_pulizia.seNecessaria();
    } catch (const std::exception& e) {
        // An archive out of reach is tried again at the next hour.
        std::fprintf(stderr, "Pulizia dell'archivio non eseguita: %s\n", e.what());
    }
}

// For actions already completed, which is why a failure is shown but not passed on to the caller.
// Both values go into one arg() call, so a "%1" inside the error text is not taken for a place to
// fill.
void StazioneGestore::scriviRegistro(const QString& azione, const QString& dettaglio) {
    try {
        m_registroOperazioni.scrivi(azione, dettaglio);
    } catch (const std::exception& e) {
        // What was done stays done; the operator learns that the trail missed it.
        m_s.messaggi.messageBox(
            QStringLiteral("Impossibile scrivere nel registro delle operazioni (%1): %2")
                .arg(azione, QString::fromUtf8(e.what())));
    }
}

bool StazioneGestore::ascolta(const QHostAddress& indirizzo, quint16 porta) {
    return m_registro.ascolta(indirizzo, porta);
}

} // namespace zt
