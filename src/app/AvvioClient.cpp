#include "app/DialoghiOperatore.h"
#include "app/FineProgramma.h"
#include "app/ProgrammiFinestra.h"
#include "app/RigaComando.h"
#include "app/TempiAvvio.h"
#include "app/TfrmBrowserLogin.h"
#include "app/VersioneBrowser.h"
#include "archive/Registro.h"
#include "archive/TdmDatiStile.h"
#include "browsing/Navigazione.h"
#include "config/Impostazioni.h"
#include "core/Lingue.h"
#include "lockdown/CriteriWindows.h"
#include "lockdown/MenuProgrammi.h"
#include "platform/chromium/ChromiumBrowser.h"
#include "platform/chromium/PoliticheChromium.h"
#include "platform/chromium/ProfiloChromium.h"
#include "platform/clock/IClock.h"
#include "platform/network/IVicinatoRete.h"
#include "platform/network/SchedaReteQt.h"
#include "platform/pcsc/LettorePcsc.h"
#include "platform/power/AlimentazioneLogind.h"
#include "platform/processes/ProcessiLinux.h"
#include "platform/regional/IRegionalSettings.h"
#include "platform/registry/RegistroFile.h"
#include "platform/stampa/CodaStampaPigra.h"
#include "platform/sysinfo/ISystemInfo.h"
#include "platform/x11/CaratteriInAnticipo.h"
#include "platform/x11/ConnessioneX11.h"
#include "platform/x11/X11AccessoClienti.h"
#include "platform/x11/X11DesktopLock.h"
#include "platform/x11/X11FolderWindows.h"
#include "platform/x11/X11IdleTime.h"
#include "session/AccessoClientiSessione.h"
#include "session/CollegamentoGestore.h"
#include "session/ComandiStazione.h"
#include "session/SessioneLogin.h"
#include "session/StampeSessione.h"
#include "session/StatoServizio.h"
#include "session/StatoSessione.h"
#include "session/carta/AutenticazioneCarta.h"
#include "ui/ApplicazioneZt.h"
#include "ui/IconaStile.h"
#include "ui/MessaggiQt.h"
#include "ui/TfrmClientConfig.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <malloc.h>
#include <optional>
#include <unistd.h>

namespace zt {
namespace {

void cursoreAttesa(bool attivo) {
    if (attivo)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

OpzioniChromium opzioniBrowser(const Installazione& installazione) {
    OpzioniChromium o;
    o.eseguibile = installazione.browser;
    o.cartellaApritore = installazione.apritoreBrowser;
    // The customers' profiles live in a folder of their own, so that what a killed client left
    // behind is found and removed before the next customer logs in.
    o.cartellaProfili = QDir::homePath() + QStringLiteral("/.cache/zentorival/browser");
    QDir().mkpath(o.cartellaProfili);
    ProfiloChromium::rimuoviRimasti(o.cartellaProfili);
    // A kiosk installation runs the browser, like every customer program, under the customers'
    // account, through the starter that becomes that account: the account that owns it. Its
    // profiles are made in that account's home (the supervisor's call of the starter removes
    // what a killed client left there).
    if (!installazione.avvioClienti.isEmpty())
        o.sottoAccountDi(installazione.avvioClienti);
    return o;
}

// The manager link as the window's creation and destruction see it.
class CollegamentoFinestra final : public ICollegamentoFinestra {
public:
    explicit CollegamentoFinestra(CollegamentoGestore& collegamento) : m_c(collegamento) {}
    // The link was built for the shared settings' host, the one the window hands over.
    void AllocaSocket(const QString&) override {
        m_c.AllocaSocket();
        m_c.apri();
    }
    void DeallocaSocket() override { m_c.chiudi(); }

private:
    CollegamentoGestore& m_c;
};

// The archive connection the data module leaves.
// How often the held print queue is looked at: a customer waits at most this long for the
// question after pressing print.
constexpr int intervalloStampe = 2000;

// The session's start and end told to the manager link and to the prints: the queue is looked
// at only while a session is open (nothing of the customers' runs at the login window, and the
// print server's libraries stay unloaded there); what waits from before a login is cancelled
// unasked, what still waits unpaid at its logout too.
class NotificheConStampe final : public INotifiche {
public:
    NotificheConStampe(INotifiche& collegamento, StampeSessione& stampe, QTimer& timer)
        : m_collegamento(collegamento), m_stampe(stampe), m_timer(timer) {}
    void NotificaConnessione(bool connesso) override {
        m_collegamento.NotificaConnessione(connesso);
        if (connesso) {
            m_stampe.login();
            m_timer.start(intervalloStampe);
        } else {
            m_timer.stop();
            m_stampe.logout();
        }
    }

private:
    INotifiche& m_collegamento;
    StampeSessione& m_stampe;
    QTimer& m_timer;
};

class ArchivioAvvio final : public IArchivioAvvio {
public:
    explicit ArchivioAvvio(Archivio& archivio) : m_a(archivio) {}
    bool aperto() const override { return m_a.aperto(); }
    void chiudi() override { m_a.chiudi(); }

private:
    Archivio& m_a;
};

} // namespace

// The composition root. Start-up: settings, data module, main window, message loop; then the
// window, the data module and the settings are destroyed in this order (locals end in reverse
// order). Every service is built here and passed by reference; tests pass fakes the same way.
int avviaClient(int argc, char* argv[]) {
    segnaTempo("main");
    CaratteriInAnticipo caratteri;
    ApplicazioneZt app(argc, argv);
    segnaTempo("applicazione");
    // A stop of the system is watched from here on: whenever it comes, the program ends through
    // the destruction sequence of what exists by then.
    FineProgramma fine;
    MessaggiQt messaggiSchermo;
    MessaggiFinoAllaFine messaggi(messaggiSchermo, fine);
    app.impostaMessaggi(&messaggi);

    LinuxSystemInfo sistema;
    SystemRegionalSettings regionali;
    SystemClock clock;
    // On a screen the operator reads why the settings failed; headless runs (support scripts)
    // end at once.
    const bool schermo = !QGuiApplication::platformName().startsWith(QLatin1String("offscreen"));
    std::optional<Impostazioni> impostazioni =
        Impostazioni::caricaOAvvisa(sistema, regionali, schermo ? &messaggi : nullptr);
    if (!impostazioni)
        return esitoAvvioRifiutato;
    const Installazione& installazione = impostazioni->installazione;
    TClientConfig& client = *impostazioni->client;
    TConfig& config = *impostazioni->config;
    const int versioneWindows = TClientConfig::VersioneWindows(installazione);
    segnaTempo("impostazioni");

    // The browser answers its version while the data module works; the first show waits for it
    // unless the same browser file gave its version at an earlier start.
    const QString memoria = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                            QStringLiteral("/zentorival");
    ProvaVersioneBrowser versioneBrowser(installazione.browser, installazione.browserVersioneMinima,
                                         memoria + QStringLiteral("/versione-browser"));

    // Data module: archive folder, upgrade, shared settings again, archive connection, reader.
    segnaTempo("prova browser avviata");
    LettorePcsc lettore;
    VicinatoReteLinux rete(installazione.computerRete, installazione.radiceRete);
    TdmDatiStile dmDatiStile(
        client, config, installazione,
        {messaggi, rete, lettore, [&client] { mostraConfigurazione(client); }, cursoreAttesa});
    try {
        dmDatiStile.DataModuleCreate();
    } catch (const std::exception& e) {
        messaggi.erroreGenerale(QString::fromLocal8Bit(e.what()));
    }
    segnaTempo("modulo dati");
    Archivio& archivio = dmDatiStile.cnUtenti();
    ArchivioAvvio archivioAvvio(archivio);

    // The platform services of the window and of the session.
    RegistroFile registro(installazione.registroUtente, installazione.registroMacchina, &messaggi);
    segnaTempo("registro");
    ChromiumBrowser browser(opzioniBrowser(installazione), messaggi);
    // The lockdown hands the browser the look the login grants.
    CriteriWindows criteri(registro, client, config, versioneWindows);
    criteri.collega(browser);
    segnaTempo("browser");
    ProcessiLinux processi(3000, installazione.avvioClienti);
    // One connection to the X server for the idle time, the folder windows and the lock.
    ConnessioneX11 x11;
    X11IdleTime inattivita(x11);
    X11FolderWindows finestreCartelle(x11, installazione.fileManager);
    segnaTempo("servizi");
    X11DesktopLock winLock(x11);
    // DevTools does not tell when the browser moves a page into a new window of its own: every
    // window shown is the moment to look.
    QObject::connect(&winLock, &X11DesktopLock::finestraAltruiMostrata, &browser,
                     &ChromiumBrowser::controllaFinestre);
    segnaTempo("blocco desktop");
    // Customer programs (a kiosk installation's) reach the display only as untrusted clients,
    // with an authorisation of their own per session that their starter finds through the
    // variable; without it they cannot connect.
    std::optional<X11AccessoClienti> accessoClienti;
    if (!installazione.avvioClienti.isEmpty()) {
        accessoClienti.emplace(x11,
                               QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
                                   QStringLiteral("/zentorival-clienti.xauth"));
        qputenv("ZENTORIVAL_XAUTH_CLIENTI", QFile::encodeName(accessoClienti->file()));
    }
    CollegamentoGestore collegamento(config.NomeHostServer, messaggi, regionali,
                                     *impostazioni->codePage);
    // What the workstation tells a station that announces itself: the archive's name for it.
    SchedaReteQt schedaRete;
    collegamento.impostaIdentita(
        {sistema.nomeComputer(), QStringLiteral(ZT_VERSIONE), &schedaRete});
    // With the shop key it obeys only a station that proves the same key.
    collegamento.impostaChiave(installazione.chiaveNegozio);
    CollegamentoFinestra collegamentoFinestra(collegamento);
    // The desk's out-of-service state outlives the client; switching off goes through logind.
    StatoServizio statoServizio(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
        QStringLiteral("/zentorival/fuori-servizio"));
    AlimentazioneLogind alimentazione(QDBusConnection::systemBus());
    DialoghiOperatore dialoghi(config, client, messaggi);
    // Started again by the supervisor after an unexpected end: a row of the operations' trail,
    // and the variable is not passed on to what the client starts.
    if (const QString motivo = qEnvironmentVariable(variabileRiavvio); !motivo.isEmpty()) {
        qunsetenv(variabileRiavvio);
        try {
            registraRiavvioClient(archivio, clock.adesso(), sistema.nomeComputer(), motivo);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Registro delle operazioni non scritto: %s\n", e.what());
        }
    }
    // Logins and wrong passwords at the close box and the configuration button go to the
    // archive's operations' trail; an archive out of reach costs only the row (a line on stderr).
    dialoghi.quandoChiesta(
        [&archivio, &clock, nome = sistema.nomeComputer()](bool accettata, int rifiutate) {
            try {
                registraPasswordAmministratore(archivio, clock.adesso(),
                                               QStringLiteral("zentorival-explorer"), nome,
                                               accettata, rifiutate);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "Registro delle operazioni non scritto: %s\n", e.what());
            }
        });
    // The customer's language: the installation's default at every login window, Chromium's
    // own texts in the same one from the session's start.
    if (!linguaCliente(installazione.linguaPredefinita))
        messaggi.erroreGenerale(
            QStringLiteral("Impostazioni di installazione non valide: la lingua %1 non è tra "
                           "quelle dei clienti (LinguaPredefinita); si usa l'italiano.")
                .arg(installazione.linguaPredefinita));
    LinguaSessione lingua(installazione.linguaPredefinita);
    const auto linguaBrowser = [&browser, &lingua] {
        browser.impostaLingua(QLocale(lingua.corrente()));
    };
    linguaBrowser();
    QObject::connect(&lingua, &LinguaSessione::cambiata, &browser, linguaBrowser);

    int esito = esitoAvvioRifiutato;
    {
        // The session's state and timers: made before the window that observes them, gone
        // after it.
        StatoSessione statoSessione(client);
        StatoFinestra& stato = statoSessione.stato();
        TfrmBrowserLogin frmBrowserLogin(
            ServiziFinestra{client, config, messaggi, criteri, winLock, collegamentoFinestra,
                            archivioAvvio, versioneBrowser, dialoghi, inattivita, finestreCartelle,
                            lettore, fine, versioneWindows, memoria, &lingua},
            statoSessione);
        segnaTempo("finestra creata");

        // The session's parts and the session itself, which handles the window's events.
        Navigazione navigazione({statoSessione, client, config, messaggi, clock, regionali,
                                 *impostazioni->codePage,
                                 [&archivio] { return archivio.preferiti(); },
                                 [&frmBrowserLogin] { frmBrowserLogin.portaInPrimoPiano(); }});
        navigazione.collega(browser);
        MenuProgrammi modelloProgrammi(
            {stato, client, config, installazione, registro, browser, messaggi, processi,
             [&archivio](qint32 id) { return archivio.programmiUtente(id); }});
        ProgrammiFinestra programmi(modelloProgrammi,
                                    [&frmBrowserLogin] { return frmBrowserLogin.MenuProgrammi(); });
        AutenticazioneCarta carta(lettore, archivio, stato, CodePage(installazione.codePage),
                                  installazione.codiceAccessoCarta);
        // The customers' prints: held on the workstation's queue until paid, looked at on the
        // window's clock; at logout what still waits is cancelled.
        CodaStampaPigra codaStampa(installazione.moduliStampa, installazione.codaStampa,
                                   installazione.serverStampa);
        StampeSessione stampe({codaStampa, archivio, statoSessione, config, messaggi, clock,
                               regionali, installazione.accountClienti,
                               config.LeggiNomeComputer().toUpper()});
        QTimer timerStampe;
        NotificheConStampe notificheConStampe(collegamento, stampe, timerStampe);
        INotifiche& notificheSessione = installazione.codaStampa.isEmpty()
                                            ? static_cast<INotifiche&>(collegamento)
                                            : notificheConStampe;
        std::optional<AccessoClientiSessione> accessoSessione;
        if (accessoClienti) {
            accessoSessione.emplace(notificheSessione, *accessoClienti);
            if (!accessoSessione->apri())
                std::fprintf(stderr, "Accesso al display per i programmi dei clienti non "
                                     "creato: non potranno mostrare finestre\n");
        }
        if (!installazione.codaStampa.isEmpty()) {
            QObject::connect(&timerStampe, &QTimer::timeout, &app,
                             [&stampe] { stampe.controlla(); });
            QTimer::singleShot(0, &app, [&stampe] { stampe.avvio(); });
        }
        SessioneLogin sessione(ContestoSessione{
            statoSessione, client, config, archivio, clock, regionali, messaggi, inattivita,
            winLock, frmBrowserLogin, criteri, navigazione, programmi, carta,
            accessoSessione ? static_cast<INotifiche&>(*accessoSessione) : notificheSessione});
        collegamento.impostaDestinatario(&sessione);
        sessione.impostaServizio(&statoServizio);
        ComandiStazione comandiStazione(
            {messaggi, statoServizio, alimentazione,
             [&sessione] {
                 if (sessione.inSessione())
                     sessione.Logout(true);
             },
             [&frmBrowserLogin](bool fuori) { frmBrowserLogin.mostraFuoriServizio(fuori); }});
        collegamento.impostaStazione(&comandiStazione);
        frmBrowserLogin.collegaSessione(&sessione);
        fine.collegaSessione(&sessione, &stato);

        // A refused start (archive not open, browser refused, a stop of the system meanwhile)
        // never shows the login window: the program goes straight to its destruction sequence.
        segnaTempo("sessione");
        if (!fine.richiesta() && frmBrowserLogin.verificaAvvio()) {
            segnaTempo("verifiche");
            // What a logout during an archive outage left is settled now.
            sessione.applicaGiornale();
            frmBrowserLogin.show();
            segnaTempo("show");
            // Without the package's managed policies Chromium lets the customer reach the
            // workstation's files (file choosers, file: pages): the operator is told on screen,
            // in the log and at the desk; the workstation stays usable.
            collegamento.impostaAvvertenza(politicheChromium::controlla(
                installazione.politicheBrowser, installazione.apritoreBrowser, messaggi,
                [](const QString& riga) {
                    std::fprintf(stderr, "zentorival-explorer: %s\n", qPrintable(riga));
                    std::fflush(stderr);
                }));
            // What the start-up allocated and freed goes back to the system once the checks
            // made after the show are done: the login window then waits with the least memory.
            QTimer::singleShot(IconaStile::ritardoConferma + 1000, &app, [] { malloc_trim(0); });
            esito = app.exec();
        }

        // The browser and the link outlive the parts their events reach.
        timerStampe.stop();
        fine.collegaSessione(nullptr, nullptr);
        browser.impostaGestori({});
        collegamento.impostaDestinatario(nullptr);
        collegamento.impostaStazione(nullptr);
        sessione.impostaServizio(nullptr);
        frmBrowserLogin.collegaSessione(nullptr);
    }
    browser.chiudi();
    // A stop by signal and a refused start are told apart from the administrator's close (0):
    // a kiosk's supervisor starts the client again unless the stop was its own.
    return fine.perSegnale() ? esitoArresto : esito;
}

} // namespace zt
