#include "session/SessioneLogin.h"

#include "archive/Archivio.h"
#include "config/TClientConfig.h"
#include "config/TConfig.h"
#include "core/Importi.h"
#include "core/Parti.h"
#include "core/StatoFinestra.h"
#include "core/VoceLog.h"
#include "platform/clock/IClock.h"
#include "platform/desktop/IDesktopLock.h"
#include "platform/idle/IIdleTime.h"
#include "platform/messages/IMessaggi.h"
#include "session/StatoServizio.h"
#include "session/TestiSessione.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <utility>

namespace zt {

namespace {

// A customer's text in the language chosen at the login window.
QString testo(const char* t) {
    return QCoreApplication::translate("Cliente", t);
}

// Rolls back and closes whatever state the archive connection is in; never throws.
void chiudiSenzaConfermare(Archivio& archivio) noexcept {
    try {
        archivio.chiudi();
    } catch (...) {
    }
}

} // namespace

SessioneLogin::SessioneLogin(const ContestoSessione& contesto)
    : m_c(contesto), m_s(contesto.sessione.stato()),
      m_giornale(contesto.clientConfig.cartellaProgramma()) {}

QString SessioneLogin::FormattaImporto(double importo, const IRegionalSettings& regionali) {
    return zt::FormattaImporto(importo, regionali);
}

// ---- login ---------------------------------------------------------------------------------

void SessioneLogin::btConfermaClick(bool daPulsanteAccedi) {
    if (!m_s.EventiCartaAttivi || m_s.UtenteConnesso)
        return;
    if (m_servizio && m_servizio->fuori())
        avvisa(Avviso::Tipo::Attenzione, testo(testi::fuoriServizio));
    else
        tentaAccesso(daPulsanteAccedi);
    mostraAvviso();
}

bool SessioneLogin::inSessione() const {
    return m_s.UtenteConnesso;
}

void SessioneLogin::avvisa(Avviso::Tipo tipo, const QString& testo, bool focusPassword) {
    if (!m_avviso)
        m_avviso = Avviso{tipo, testo, focusPassword};
}

void SessioneLogin::mostraAvviso() {
    const auto avviso = std::exchange(m_avviso, std::nullopt);
    if (!avviso)
        return;
    switch (avviso->tipo) {
    case Avviso::Tipo::Messaggio:
        m_c.messaggi.messageBox(avviso->testo);
        break;
    case Avviso::Tipo::Attenzione:
        m_c.messaggi.MostraMessaggio(avviso->testo, mtWarning, mbOK);
        break;
    case Avviso::Tipo::Errore:
        m_c.messaggi.erroreGenerale(avviso->testo);
        break;
    }
    if (avviso->focusPassword)
        m_c.finestra.focusPassword();
}

void SessioneLogin::tentaAccesso(bool daPulsanteAccedi) {
    m_c.finestra.ImpostaFinestra(nullptr);
    m_biglietto.reset();
    std::optional<RigaUtente> utente;
    try {
        m_c.archivio.apri();
        applicaGiornaleAperto();
        utente = identifica(daPulsanteAccedi);
    } catch (const std::exception&) {
        chiudiSenzaConfermare(m_c.archivio);
        avvisa(Avviso::Tipo::Messaggio, testo(testi::erroreConnessione));
        return;
    }
    try {
        if (utente && accettabile(*utente)) {
            m_c.sessione.ImpostaUtente(utente->IDUtente);
            m_c.navigazione.CreaPreferiti();
            Login(*utente);
        }
    } catch (const std::exception& e) {
        // The favourites could not be written, or the session could not be opened: nothing is
        // kept, the window stays logged out and the error is reported.
        chiudiSenzaConfermare(m_c.archivio);
        m_c.finestra.ImpostaFinestra(nullptr);
        avvisa(Avviso::Tipo::Errore, QString::fromUtf8(e.what()));
        return;
    }
    chiudiSenzaConfermare(m_c.archivio);
}

// Throws when the archive cannot be read: that is a connection failure to the user.
std::optional<RigaUtente> SessioneLogin::identifica(bool daPulsanteAccedi) {
    if (daPulsanteAccedi) {
        // Typed text goes to the archive only as bound values.
        auto utente = m_c.archivio.cercaPerCredenziali(m_c.finestra.testoUtente(),
                                                       m_c.finestra.testoPassword());
        if (!utente)
            avvisa(Avviso::Tipo::Attenzione, testo(testi::credenzialiNonValide), true);
        return utente;
    }
    auto utente = m_c.carta.AutenticaSmartCard();
    if (!utente)
        avvisa(Avviso::Tipo::Attenzione, testo(testi::cartaNonRiconosciuta));
    return utente;
}

bool SessioneLogin::accettabile(const RigaUtente& utente) {
    m_s.SaldoCorrente = utente.Saldo;
    m_s.ModalitaPrepagataUtente = utente.ModalitaPrepagata;
    if (UtenteGiaConnesso(utente.IDUtente)) {
        avvisa(Avviso::Tipo::Messaggio, testo(testi::utenteGiaConnesso));
        return false;
    }
    // A prepaid ticket: a cancelled or expired one is refused before any session row exists.
    m_biglietto = m_c.archivio.biglietto(utente.IDUtente);
    if (m_biglietto) {
        if (const auto rifiuto = rifiutoBiglietto(*m_biglietto, m_c.clock.adesso())) {
            avvisa(Avviso::Tipo::Messaggio, *rifiuto, true);
            return false;
        }
    }
    if (!m_c.config.NavigazioneGratis && m_s.ModalitaPrepagataUtente &&
        m_c.config.AddebitoAllaConnessione + 0.01 >= m_s.SaldoCorrente) {
        avvisa(Avviso::Tipo::Messaggio, testo(testi::creditoInsufficiente), true);
        return false;
    }
    return true;
}

bool SessioneLogin::UtenteGiaConnesso(qint32 idUtente) {
    return m_c.archivio.UtenteGiaConnesso(idUtente);
}

void SessioneLogin::Login(const RigaUtente& utente) {
    const QDateTime adesso = m_c.clock.adesso();
    // What the opening changes before its commit, put back if the archive refuses it.
    const StatoFinestra statoPrima = m_s;
    m_c.archivio.iniziaTransazione();
    try {
        apriSessione(utente, adesso);
        m_c.archivio.conferma();
    } catch (...) {
        try {
            m_c.archivio.annulla();
        } catch (...) {
        }
        m_c.sessione.Ripristina(statoPrima);
        throw;
    }
    m_s.UtenteConnesso = true;
    m_s.InizioSessione = adesso;
    m_s.UltimoAddebito = adesso;
    registraSessione(adesso);
    m_c.sessione.timerAddebito().start();
    m_c.finestra.ImpostaFinestra(&utente);
    completaLogin();
}

// Inside the opening transaction: the session row, the log, the settings and the user's rights.
void SessioneLogin::apriSessione(const RigaUtente& utente, const QDateTime& adesso) {
    const qint32 idUtente = m_s.IDUtenteCorrente;
    const qint32 idSessione =
        m_c.archivio.aggiungiSessione(idUtente, adesso, m_c.config.LeggiNomeComputer().toUpper());
    m_s.SessionLog = voceLog(adesso, m_c.config.HomePage, m_c.regionali);
    m_c.sessione.ApriSessione(idSessione);
    m_c.finestra.svuotaCredenziali();

    // The first login of a ticket starts its validity, in the same transaction as the row.
    m_s.ScadenzaBiglietto =
        m_biglietto ? m_c.archivio.accessoBiglietto(*m_biglietto, adesso) : QDateTime();

    m_c.restrizioni.ApplicaRestrizioniBrowser(utente.VisualizzaBarraIndirizzi);
    m_s.VisualizzaMenuIEUtente = utente.VisualizzaMenuIE;
    m_s.LinkEsterniDisabilitati = utente.DisabilitaLinkEsterni;
    if (m_s.LinkEsterniDisabilitati)
        m_c.navigazione.ImpostaDominiocorrente(m_c.config.HomePage);
    m_c.winLock.imposta(ProprietaLock::noRButton, !utente.AbilitaTastoDestro);
    m_c.restrizioni.ImpostaDriveAbilitati(utente.DriveAbilitati);

    if (m_c.config.AddebitoAllaConnessione > 0) {
        const auto saldo = m_c.archivio.addebita(idUtente, m_c.config.AddebitoAllaConnessione);
        if (!saldo)
            throw ErroreArchivio("L'utente non è più presente negli archivi.");
        m_s.SaldoCorrente = *saldo;
    }
}

// After the commit the session is open: a failing programs menu is reported but must not leave
// the session without its announcement and clock.
void SessioneLogin::completaLogin() {
    try {
        m_c.programmi.CaricaListaProgrammi();
    } catch (const std::exception& e) {
        avvisa(Avviso::Tipo::Errore, QString::fromUtf8(e.what()));
    }
    m_c.notifiche.NotificaConnessione(true);
    m_c.sessione.timerAggiorna().start();
}

bool SessioneLogin::teUtenteKeyPress(int tasto) {
    if (tasto != Qt::Key_Return && tasto != Qt::Key_Enter)
        return false;
    m_c.finestra.focusPassword();
    return true;
}

bool SessioneLogin::PasswordKeyPress(int tasto) {
    if (tasto != Qt::Key_Return && tasto != Qt::Key_Enter)
        return false;
    btConfermaClick(true);
    return true;
}

// ---- clock and charging --------------------------------------------------------------------

void SessioneLogin::TimerAggiornaTimer() {
    StatoFinestra& s = m_s;
    if (!s.UtenteConnesso)
        return;
    m_c.finestra.portaInCima();
    const QDateTime adesso = m_c.clock.adesso();
    if (m_ultimoBattito.msecsTo(adesso) >= SessioneInCorso::intervalloBattitoMs)
        registraSessione(adesso);
    if (bigliettoScaduto(adesso))
        return;
    const qint64 trascorsi = s.InizioSessione.msecsTo(adesso);
    const QString durata = testoDurata(trascorsi, m_c.regionali);
    if (m_c.config.NavigazioneGratis) {
        m_c.finestra.impostaTestoOrologio(QCoreApplication::translate("Cliente", " Tempo : ") +
                                          durata);
    } else {
        const double costo = costoPeriodo(trascorsi, m_c.config.CostoOrario);
        QString orologio =
            durata + QStringLiteral(" € ") +
            FormattaImporto(costo + m_c.config.AddebitoAllaConnessione, m_c.regionali);
        if (s.ModalitaPrepagataUtente) {
            const double residuo = s.SaldoCorrente - costo;
            orologio +=
                QStringLiteral(" (€ ") + FormattaImporto(residuo, m_c.regionali) + QLatin1Char(')');
            m_c.finestra.impostaTestoOrologio(orologio);
            if (m_c.config.DisconnessioneCreditoEsaurito && residuo < 0) {
                m_c.sessione.timerAggiorna().stop();
                const QString avviso = testo(testi::creditoEsaurito); // the session's language
                Logout(true);
                m_c.finestra.portaInPrimoPiano();
                m_c.messaggi.messageBox(avviso);
            } else {
                m_avvisoCredito.controlla(s.IDSessioneCorrente, residuo, m_c.config.CostoOrario,
                                          m_c.config.MinutiAvvisoCredito);
            }
        } else {
            m_c.finestra.impostaTestoOrologio(orologio);
        }
    }
    if (s.RilevaInattivita && s.UtenteConnesso) {
        // An idle time that could not be measured never ends a session.
        const auto inattivo = SecondiInattivita();
        if (inattivo &&
            static_cast<qint64>(*inattivo) > static_cast<qint64>(m_c.config.DisconnectMinutes) * 60)
            Logout(true);
    }
}

// A ticket's validity bounds its sessions too: the one running when it ends is closed as an
// exhausted credit is (row closed, time charged), with a message of its own. What is left on
// the ticket stays in the archive, unusable.
bool SessioneLogin::bigliettoScaduto(const QDateTime& adesso) {
    if (!m_s.ScadenzaBiglietto.isValid() || adesso < m_s.ScadenzaBiglietto)
        return false;
    m_c.sessione.timerAggiorna().stop();
    const QString avviso = testo(testi::bigliettoScadutoInSessione); // in the session's language
    Logout(true);
    m_c.finestra.portaInPrimoPiano();
    m_c.messaggi.messageBox(avviso);
    return true;
}

std::optional<unsigned> SessioneLogin::SecondiInattivita() const {
    if (!m_c.inattivita.disponibile())
        return std::nullopt;
    return m_c.inattivita.SecondiInattivita();
}

void SessioneLogin::TimerAddebitoTimer() {
    StatoFinestra& s = m_s;
    if (!s.UtenteConnesso || m_c.config.NavigazioneGratis)
        return;
    const QDateTime adesso = m_c.clock.adesso();
    try {
        m_c.archivio.apri();
        applicaGiornaleAperto();
        m_c.archivio.iniziaTransazione();
        const auto saldo =
            m_c.archivio.addebita(s.IDUtenteCorrente, costoPeriodo(s.UltimoAddebito.msecsTo(adesso),
                                                                   m_c.config.CostoOrario));
        passo("addebito");
        // With the debit, in its transaction: the archive knows what was charged even if this
        // program stops before it writes the record of the session again.
        if (saldo)
            m_c.archivio.segnaAddebitatoFino(
                idAddebitiSessione(s.IDSessioneCorrente, s.IDUtenteCorrente), adesso);
        passo("segno");
        m_c.archivio.conferma();
        passo("conferma");
        m_c.archivio.chiudi();
        if (saldo) {
            s.UltimoAddebito = adesso;
            registraSessione(adesso);
        }
        passo("registrazione");
    } catch (const std::exception& e) {
        chiudiSenzaConfermare(m_c.archivio);
        m_c.messaggi.erroreGenerale(QString::fromUtf8(e.what()));
    }
}

void SessioneLogin::passo(const char* nome) const {
    if (m_passo)
        m_passo(nome);
}

// ---- logout --------------------------------------------------------------------------------

void SessioneLogin::Logout(bool chiudiRiga) {
    StatoFinestra& s = m_s;
    m_c.sessione.timerAggiorna().stop();
    const QDateTime adesso = m_c.clock.adesso();
    ChiusuraInSospeso chiusura;
    chiusura.IDSessione = s.IDSessioneCorrente;
    chiusura.IDUtente = s.IDUtenteCorrente;
    chiusura.Fine = adesso;
    chiusura.Log = s.SessionLog;
    chiusura.chiudiSessione = chiudiRiga;
    chiusura.importo = costoPeriodo(s.UltimoAddebito.msecsTo(adesso), m_c.config.CostoOrario);
    chiusura.azzeraSeNegativo =
        s.ModalitaPrepagataUtente && m_c.config.DisconnessioneCreditoEsaurito;

    // Written ahead: a stop at any moment from here on leaves the settlement in the journal or
    // in the archive, never in neither and never counted twice.
    bool nelGiornale = false;
    try {
        m_giornale.aggiungi(chiusura);
        nelGiornale = true;
    } catch (const std::exception&) {
        // Settled directly below; the journal is written again only if the archive fails too.
    }

    bool utentePresente = true;
    QString errore;
    bool saldata = nelGiornale; // in the journal or in the archive: the record may go
    try {
        m_c.archivio.apri();
        applicaGiornaleAperto(chiusura.IDVoce);
        m_c.archivio.iniziaTransazione();
        m_c.archivio.segnaVoceGiornale(chiusura.IDVoce, chiusura.Fine);
        utentePresente = m_c.archivio.cercaPerId(chiusura.IDUtente).has_value();
        // The session row is closed even when its user has been deleted meanwhile: the
        // session is over either way.
        if (chiudiRiga)
            m_c.archivio.chiudiSessione(chiusura.IDSessione, chiusura.IDUtente, chiusura.Fine,
                                        chiusura.Log);
        if (utentePresente)
            m_c.archivio.addebita(chiusura.IDUtente, chiusura.importo, chiusura.azzeraSeNegativo);
        m_c.archivio.conferma();
        m_c.archivio.chiudi();
        saldata = true;
    } catch (const std::exception& e) {
        chiudiSenzaConfermare(m_c.archivio);
        errore = testo(testi::addebitoInSospeso) + QLatin1Char('\n') + QString::fromUtf8(e.what());
        try {
            if (!nelGiornale)
                m_giornale.aggiungi(chiusura);
            saldata = true;
        } catch (const std::exception& scrittura) {
            errore += QLatin1Char('\n') + QString::fromUtf8(scrittura.what());
        }
    }
    if (nelGiornale && errore.isEmpty()) {
        try {
            m_giornale.togli(chiusura.IDVoce);
        } catch (const std::exception&) {
            // The entry stays; its mark in the archive keeps it from counting again.
        }
    }

    if (saldata)
        m_c.sessione.registro().rimuovi();

    // The customer's last messages are in the session's language: the logged-out window goes
    // back to the workstation's.
    const QString utenteAssente = utentePresente ? QString() : testo(testi::utenteNonPiuPresente);
    // The customer's session ends on the workstation whatever the archive said.
    s.UtenteConnesso = false;
    s.ScadenzaBiglietto = QDateTime();
    m_c.sessione.timerAddebito().stop();
    m_avvisoCredito.fineSessione();
    for (const QString& programma : s.ProgrammiAvviati)
        m_c.programmi.TerminaProcesso(QFileInfo(programma).fileName());
    m_c.programmi.RipulisciClienti();
    m_c.finestra.ImpostaFinestra(nullptr);
    m_c.notifiche.NotificaConnessione(false);
    if (!utentePresente)
        m_c.messaggi.messageBox(utenteAssente);
    if (!errore.isEmpty())
        m_c.messaggi.erroreGenerale(errore);
}

void SessioneLogin::btLogoutClick() {
    if (m_s.UtenteConnesso)
        Logout(true);
}

void SessioneLogin::ChiudiSessione() {
    if (!m_s.UtenteConnesso)
        return;
    const QString avviso = testo(testi::chiusaDalGestore); // in the session's language
    Logout(false);
    m_c.finestra.portaInPrimoPiano();
    m_c.messaggi.messageBox(avviso);
}

void SessioneLogin::aggiungiCredito(double importo) {
    m_s.SaldoCorrente += importo;
}

// ---- journal -------------------------------------------------------------------------------

void SessioneLogin::applicaGiornaleAperto(const QString& tranne) {
    riprendiSessioneInterrotta();
    try {
        m_giornale.applica(m_c.archivio, tranne);
    } catch (const std::exception&) {
        // The journal stays as it is and is tried again at the next archive operation.
    }
}

// Written at login, after each debit and every few seconds of the clock, so that a client that
// dies leaves what its successor needs to settle the session.
void SessioneLogin::registraSessione(const QDateTime& momento) {
    const StatoFinestra& s = m_s;
    m_ultimoBattito = momento;
    try {
        m_c.sessione.registro().registra(
            {s.IDSessioneCorrente, s.IDUtenteCorrente, s.UltimoAddebito, momento, s.SessionLog,
             s.ModalitaPrepagataUtente && m_c.config.DisconnessioneCreditoEsaurito});
        m_registroNonScritto = false;
    } catch (const std::exception& e) {
        if (!std::exchange(m_registroNonScritto, true))
            m_c.messaggi.erroreGenerale(QString::fromUtf8(e.what()));
    }
}

// A record left while nobody is logged in means the previous client died during a session: its
// settlement goes into the journal (applied once, as any other entry), then the record goes.
void SessioneLogin::riprendiSessioneInterrotta() {
    if (m_s.UtenteConnesso)
        return;
    const auto interrotta = m_c.sessione.registro().leggi();
    if (!interrotta)
        return;
    const double costoOrario = m_c.config.NavigazioneGratis ? 0.0 : m_c.config.CostoOrario;
    try {
        m_giornale.aggiungi(SessioneInCorso::chiusuraDopoInterruzione(*interrotta, costoOrario));
        m_c.sessione.registro().rimuovi();
    } catch (const std::exception& e) {
        m_c.messaggi.erroreGenerale(QString::fromUtf8(e.what()));
    }
}

void SessioneLogin::applicaGiornale() {
    riprendiSessioneInterrotta();
    if (m_giornale.vuoto())
        return;
    try {
        m_c.archivio.apri();
        applicaGiornaleAperto();
    } catch (const std::exception&) {
    }
    chiudiSenzaConfermare(m_c.archivio);
}

} // namespace zt
