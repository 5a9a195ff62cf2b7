#include "app/CicloFinestra.h"

#include "app/FormaFinestra.h"
#include "app/VersioneBrowser.h"
#include "config/TClientConfig.h"
#include "config/TConfig.h"
#include "core/StatoFinestra.h"
#include "platform/desktop/IDesktopLock.h"
#include "platform/folderwindows/IFolderWindows.h"
#include "platform/idle/IIdleTime.h"
#include "platform/messages/IMessaggi.h"
#include "platform/smartcard/ILettoreCarte.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace zt {
namespace {

template <typename F, typename... A> void chiama(const F& gancio, A&&... argomenti) {
    if (gancio)
        gancio(std::forward<A>(argomenti)...);
}

// Destruction goes on past a failing step; the failure is only written to stderr.
template <typename F> void chiamaSenzaErrori(const F& passo) noexcept {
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

bool daCatturare(const QString& fileImpostazioniPostazione) {
    const QFileInfo info(fileImpostazioniPostazione);
    return !info.exists() || info.lastModified() <= limiteCattura();
}

CicloFinestra::CicloFinestra(ServiziFinestra servizi, StatoFinestra& stato, IVistaFinestra& vista)
    : m_servizi(std::move(servizi)), m_stato(stato), m_vista(vista) {}

CicloFinestra::~CicloFinestra() {
    disarmaCarta();
    FormDestroy();
}

void CicloFinestra::FormCreate() {
    if (daCatturare(m_servizi.client->percorsoFile())) {
        chiama(m_servizi.SalvaImpostazioniWindows);
        m_servizi.client->Salva();
    }
    chiama(m_servizi.ApplicaRestrizioniSistema);

    m_winLock = m_servizi.creaDesktopLock ? m_servizi.creaDesktopLock() : nullptr;
    if (!m_winLock)
        m_winLock = std::make_unique<NullDesktopLock>();
    AllocaWinLock(*m_winLock, m_vista.pulsanteStart());

    const int versione = m_servizi.versioneWindows;
    m_stato.RilevaInattivita = (versione == 5 || versione == 6) && m_servizi.inattivita &&
                               m_servizi.inattivita->disponibile();

    m_winLock->impostaStartMenu(m_vista.creaMenuProgrammi());
    m_stato.ProgrammiAvviati.clear();
    if (versione != 6)
        m_vista.pulsanteStartSoloTesto();
    m_stato.UtenteConnesso = false;
    chiama(m_servizi.AllocaSocket, m_servizi.config->NomeHostServer);
    if (m_servizi.finestreCartelle)
        m_servizi.finestreCartelle->chiudiFinestreCartelle();
    m_vista.impostaFormaDisconnessa();
}

void CicloFinestra::FormShow() {
    if (m_servizi.archivioAperto && !m_servizi.archivioAperto()) {
        richiediFine();
        return;
    }
    chiama(m_servizi.chiudiArchivio);

    const QString versione = m_servizi.leggiVersioneBrowser
                                 ? m_servizi.leggiVersioneBrowser(m_servizi.browser)
                                 : leggiVersioneBrowser(m_servizi.browser);
    if (const auto rifiuto = rifiutoVersioneBrowser(versione, m_servizi.browserVersioneMinima)) {
        m_servizi.messaggi->messageBox(*rifiuto);
        richiediFine();
        return;
    }

    m_vista.focusUtente();

    m_stato.EventiCartaAttivi = false;
    if (ILettoreCarte* lettore = m_servizi.lettore) {
        lettore->avviaMonitoraggio();
        disarmaCarta();
        m_cartaInserita = QObject::connect(lettore, &ILettoreCarte::OnCardInserted, lettore,
                                           [this] { chiama(m_gestori.btConfermaClick, false); });
        m_cartaRimossa = QObject::connect(lettore, &ILettoreCarte::OnCardRemoved, lettore,
                                          [this] { chiama(m_gestori.btLogoutClick); });
    }
    m_stato.EventiCartaAttivi = true;
}

bool CicloFinestra::FormClose() {
    // The close box is disabled while a user is logged in; a close asked anyway is refused.
    if (m_stato.UtenteConnesso)
        return false;
    const bool confermato =
        m_servizi.chiediPasswordAmministratore ? m_servizi.chiediPasswordAmministratore() : false;
    if (!confermato)
        return false;
    try {
        chiama(m_servizi.RipristinaImpostazioniBrowser);
        m_vista.fermaTimerSessione();
    } catch (...) {
        // The program ends all the same.
    }
    return true;
}

void CicloFinestra::btConfigClick() {
    const bool confermato =
        m_servizi.chiediPasswordAmministratore ? m_servizi.chiediPasswordAmministratore() : false;
    if (!confermato)
        return;
    chiama(m_servizi.mostraConfigurazione);
    // Whether the operator confirmed or cancelled, the shared settings follow the saved folder.
    m_servizi.config->CartellaArchivi = m_servizi.client->PercorsoArchivi;
    m_servizi.config->Carica();
}

void CicloFinestra::FormDestroy() {
    if (m_distrutta || !m_winLock)
        return;
    m_distrutta = true;
    disarmaCarta();
    chiamaSenzaErrori([this] { chiama(m_servizi.DeallocaSocket); });
    chiamaSenzaErrori([this] { chiama(m_servizi.RipristinaImpostazioniSistema); });
    m_stato.ProgrammiAvviati.clear();
    chiamaSenzaErrori([this] { m_vista.rilasciaMenuProgrammi(); });
    m_stato.UrlPreferiti.clear();
    DeallocaWinLock(*m_winLock);
}

void CicloFinestra::richiediFine() {
    if (m_servizi.richiediFine)
        m_servizi.richiediFine();
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
}

void CicloFinestra::disarmaCarta() {
    QObject::disconnect(m_cartaInserita);
    QObject::disconnect(m_cartaRimossa);
}

} // namespace zt
