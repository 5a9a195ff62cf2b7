/*
 * Runs the main window's life from creation to destruction: it applies and undoes the
 * workstation's restrictions, holds the desktop lock, opens and closes the manager link and ties
 * card events to the session. FormCreate sets all this up, verificaAvvio decides whether the
 * window may be shown, and FormShow needs the session to be connected first. FormDestroy undoes
 * the set-up once, whether called directly or by the destructor. State shared with the session
 * goes through m_stato, and what is seen on screen goes through m_vista.
 */
#include "app/CicloFinestra.h"

#include "app/FormaFinestra.h"
#include "app/VersioneBrowser.h"
#include "config/TClientConfig.h"
#include "config/TConfig.h"
#include "core/Parti.h"
#include "core/StatoFinestra.h"
#include "platform/desktop/IDesktopLock.h"
#include "platform/folderwindows/IFolderWindows.h"
#include "platform/idle/IIdleTime.h"
#include "platform/messages/IMessaggi.h"
#include "platform/smartcard/ILettoreCarte.h"

#include <QFileInfo>
#include <cstdio>
#include <stdexcept>

namespace zt {
namespace {

// Destruction goes on past a failing step; the failure is only written to stderr.
template <typename F> void chiamaSenzaErrori(const F& passo) noexcept {
    // Nothing may escape from here: the steps also run from the destructor, where an exception
    // would end the program before the remaining steps.
    try {
        passo();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Errore durante la chiusura: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Errore durante la chiusura\n");
    }
}

} // namespace

QDateTime limiteCattura() {
    return QDateTime(QDate(2006, 6, 16), QTime(0, 0), Qt::LocalTime);
}

// True when the file is missing or was last changed at or before the limit: a file stamped exactly
// 16 June 2006 00:00 local time still counts, one stamped a second later does not.
bool daCatturare(const QString& fileImpostazioniPostazione) {
    const QFileInfo info(fileImpostazioniPostazione);
    return !info.exists() || info.lastModified() <= limiteCattura();
}

CicloFinestra::CicloFinestra(ServiziFinestra servizi, StatoFinestra& stato, IVistaFinestra& vista)
    : m_servizi(std::move(servizi)), m_stato(stato), m_vista(vista) {}

CicloFinestra::~CicloFinestra() {
    // The callback holds this object's address, so it is removed before anything else is taken
    // down.
    m_servizi.browser.quandoCambia({});
    disarmaCarta();
    FormDestroy();
}

void CicloFinestra::FormCreate() {
    if (daCatturare(m_servizi.client.percorsoFile())) {
        // The capture comes before the restrictions are applied below; in the other order it would
        // record the restricted settings as the ones to restore.
        m_servizi.criteri.SalvaImpostazioniWindows();
        m_servizi.client.Salva();
    }
    m_servizi.criteri.ApplicaRestrizioniSistema();

    // From here on FormDestroy has something to undo; while this is false it returns at once.
    m_creata = true;
    AllocaWinLock(m_servizi.winLock, m_vista.pulsanteStart());

    const int versione = m_servizi.versioneWindows;
    // Both conditions must hold: with version 4 the detection stays off even if the idle time is
    // available.
    m_stato.RilevaInattivita =
        (versione == 5 || versione == 6) && m_servizi.inattivita.disponibile();

    m_servizi.winLock.impostaStartMenu(m_vista.creaMenuProgrammi());
    m_stato.ProgrammiAvviati.clear();
    if (versione != 6)
        m_vista.pulsanteStartSoloTesto();
    m_stato.UtenteConnesso = false;
    m_servizi.collegamento.AllocaSocket(m_servizi.config.NomeHostServer);
    m_servizi.finestreCartelle.chiudiFinestreCartelle();
    m_vista.impostaFormaDisconnessa();
}

bool CicloFinestra::verificaAvvio() {
    if (!m_servizi.archivio.aperto()) {
        // The data module has already said why.
        richiediFine();
        return false;
    }
    m_servizi.archivio.chiudi();

    IBrowserInstallato& browser = m_servizi.browser;
    if (!browserAccettato(browser.versione()))
        return false;
    // A version known from an earlier start is confirmed by the browser meanwhile; one that
    // turns out refused ends the program as at the start, after closing a session already open
    // (as a stop of the system does).
    browser.quandoCambia([this](const QString& versione) {
        // The logout comes before the message and the request to end. With nobody logged in, or no
        // session connected, only those two follow.
        if (rifiutoVersioneBrowser(versione, m_servizi.browser.versioneMinima()) &&
            m_stato.UtenteConnesso && m_sessione)
            m_sessione->btLogoutClick();
        browserAccettato(versione);
    });
    return true;
}

// An empty result from the check means accepted. Otherwise the operator reads the reason before
// the end is requested, both at the start and when the version changes later.
bool CicloFinestra::browserAccettato(const QString& versione) {
    const auto rifiuto = rifiutoVersioneBrowser(versione, m_servizi.browser.versioneMinima());
    if (!rifiuto)
        return true;
    m_servizi.messaggi.messageBox(*rifiuto);
    richiediFine();
    return false;
}

void CicloFinestra::FormShow() {
    if (!m_sessione)
        throw std::logic_error("La finestra è mostrata prima che la sessione esista");
    m_vista.focusUtente();

    m_stato.EventiCartaAttivi = false;
    ILettoreCarte& lettore = m_servizi.lettore;
    lettore.avviaMonitoraggio();
    // A window shown again would otherwise keep the earlier connections too, and one inserted card
    // would confirm the login twice.
    disarmaCarta();
    // The connection's context is the reader, not this object, so Qt does not drop it when this
    // object goes: disarmaCarta has to.
    m_cartaInserita = QObject::connect(&lettore, &ILettoreCarte::OnCardInserted, &lettore,
                                       [this] { m_sessione->btConfermaClick(false); });
    m_cartaRimossa = QObject::connect(&lettore, &ILettoreCarte::OnCardRemoved, &lettore,
                                      [this] { m_sessione->btLogoutClick(); });
    m_stato.EventiCartaAttivi = true;
}

bool CicloFinestra::FormClose() {
    // The close box is disabled while a user is logged in; a close asked anyway is refused.
    if (m_stato.UtenteConnesso)
        return false;
    if (!m_servizi.dialoghi.chiediPasswordAmministratore())
        return false;
    try {
        m_servizi.criteri.RipristinaImpostazioniBrowser();
        m_vista.fermaTimerSessione();
    } catch (...) {
        // The program ends all the same.
    }
    return true;
}

void CicloFinestra::btConfigClick() {
    if (!m_servizi.dialoghi.chiediPasswordAmministratore())
        return;
    m_servizi.dialoghi.mostraConfigurazione();
    // Whether the operator confirmed or cancelled, the shared settings follow the saved folder.
    m_servizi.config.CartellaArchivi = m_servizi.client.PercorsoArchivi;
    m_servizi.config.Carica();
}

void CicloFinestra::FormDestroy() {
    if (m_distrutta || !m_creata)
        return;
    // Set before the steps, so a second call, such as the destructor's after an explicit one, does
    // nothing.
    m_distrutta = true;
    disarmaCarta();
    chiamaSenzaErrori([this] { m_servizi.collegamento.DeallocaSocket(); });
    chiamaSenzaErrori([this] { m_servizi.criteri.RipristinaImpostazioniSistema(); });
    m_stato.ProgrammiAvviati.clear();
    chiamaSenzaErrori([this] { m_vista.rilasciaMenuProgrammi(); });
    m_stato.UrlPreferiti.clear();
    DeallocaWinLock(m_servizi.winLock);
}

void CicloFinestra::richiediFine() {
    m_servizi.fine.richiediFine();
}

// Disconnecting an empty or already disconnected handle has no effect in Qt, so this may run
// before the first show and more than once.
void CicloFinestra::disarmaCarta() {
    QObject::disconnect(m_cartaInserita);
    QObject::disconnect(m_cartaRimossa);
}

} // namespace zt
