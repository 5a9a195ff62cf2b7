#include "app/ApplicazioneZt.h"
#include "app/FineRichiesta.h"
#include "app/ProgrammiFinestra.h"
#include "app/RigaComando.h"
#include "app/TfrmBrowserLogin.h"
#include "archive/TdmDatiStile.h"
#include "browsing/Navigazione.h"
#include "config/Impostazioni.h"
#include "lockdown/CriteriWindows.h"
#include "lockdown/MenuProgrammi.h"
#include "platform/chromium/ChromiumBrowser.h"
#include "platform/chromium/ProfiloChromium.h"
#include "platform/clock/IClock.h"
#include "platform/network/IVicinatoRete.h"
#include "platform/pcsc/LettorePcsc.h"
#include "platform/processes/ProcessiLinux.h"
#include "platform/regional/IRegionalSettings.h"
#include "platform/registry/RegistroFile.h"
#include "platform/sysinfo/ISystemInfo.h"
#include "platform/x11/X11DesktopLock.h"
#include "platform/x11/X11FolderWindows.h"
#include "platform/x11/X11IdleTime.h"
#include "session/CollegamentoGestore.h"
#include "session/SessioneLogin.h"
#include "session/carta/AutenticazioneCarta.h"
#include "session/carta/EventiCarta.h"
#include "ui/MessaggiQt.h"
#include "ui/TfrmClientConfig.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>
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
    // The customers' profiles live in a folder of their own, so that what a killed client left
    // behind is found and removed before the next customer logs in.
    o.cartellaProfili = QDir::homePath() + QStringLiteral("/.cache/zentorival/browser");
    QDir().mkpath(o.cartellaProfili);
    ProfiloChromium::rimuoviRimasti(o.cartellaProfili);
    return o;
}

} // namespace

// The start-up: settings, data module, main window, message loop; then the window, the data
// module and the settings are destroyed in this order (locals end in reverse order).
int avviaClient(int argc, char* argv[]) {
    ApplicazioneZt app(argc, argv);
    MessaggiQt messaggi;
    app.impostaMessaggi(&messaggi);

    LinuxSystemInfo sistema;
    SystemRegionalSettings regionali;
    SystemClock clock;
    std::optional<Impostazioni> impostazioni;
    try {
        impostazioni.emplace(Impostazioni::carica(sistema, regionali));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        // On a screen the operator reads why; headless runs (support scripts) end at once.
        if (!QGuiApplication::platformName().startsWith(QLatin1String("offscreen")))
            messaggi.messageBox(QString::fromLocal8Bit(e.what()));
        return 2;
    }
    const Installazione& installazione = impostazioni->installazione;
    TClientConfig& client = *impostazioni->client;
    TConfig& config = *impostazioni->config;
    const int versioneWindows = TClientConfig::VersioneWindows(installazione);

    // Data module: archive folder, upgrade, shared settings again, archive connection, reader.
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
    Archivio& archivio = dmDatiStile.cnUtenti();

    RegistroFile registro(installazione, &messaggi);
    CriteriWindows criteri(registro, client, config, versioneWindows);
    ChromiumBrowser browser(opzioniBrowser(installazione), messaggi, &registro);
    ProcessiLinux processi(3000, installazione.avvioClienti);
    X11IdleTime inattivita;
    X11FolderWindows finestreCartelle(installazione.fileManager);
    CollegamentoGestore collegamento(config.NomeHostServer, messaggi, regionali,
                                     *impostazioni->codePage);
    std::unique_ptr<SessioneLogin> sessione;

    ServiziFinestra servizi;
    servizi.client = &client;
    servizi.config = &config;
    servizi.messaggi = &messaggi;
    servizi.versioneWindows = versioneWindows;
    servizi.inattivita = &inattivita;
    servizi.finestreCartelle = &finestreCartelle;
    servizi.lettore = &lettore;
    servizi.browser = installazione.browser;
    servizi.browserVersioneMinima = installazione.browserVersioneMinima;
    servizi.SalvaImpostazioniWindows = [&criteri] { criteri.SalvaImpostazioniWindows(); };
    servizi.ApplicaRestrizioniSistema = [&criteri] { criteri.ApplicaRestrizioniSistema(); };
    servizi.RipristinaImpostazioniBrowser = [&criteri] { criteri.RipristinaImpostazioniBrowser(); };
    servizi.RipristinaImpostazioniSistema = [&criteri] { criteri.RipristinaImpostazioniSistema(); };
    servizi.creaDesktopLock = [] { return std::make_unique<X11DesktopLock>(); };
    servizi.AllocaSocket = [&collegamento](const QString&) {
        collegamento.AllocaSocket();
        collegamento.apri();
    };
    servizi.DeallocaSocket = [&collegamento] { collegamento.chiudi(); };
    servizi.archivioAperto = [&archivio] { return archivio.aperto(); };
    servizi.chiudiArchivio = [&archivio, &sessione] {
        archivio.chiudi();
        // What a logout during an archive outage left is settled now.
        if (sessione)
            sessione->applicaGiornale();
    };

    int esito = 0;
    {
        TfrmBrowserLogin frmBrowserLogin(std::move(servizi));
        StatoFinestra& stato = frmBrowserLogin.stato();

        Navigazione navigazione({stato, client, config, messaggi, clock, regionali,
                                 *impostazioni->codePage,
                                 [&archivio] { return archivio.preferiti(); },
                                 [&frmBrowserLogin] { frmBrowserLogin.portaInPrimoPiano(); }});
        navigazione.collega(browser);
        MenuProgrammi modelloProgrammi(
            {stato, client, config, installazione, registro, browser, messaggi, processi,
             [&archivio](qint32 id) { return archivio.programmiUtente(id); }});
        ProgrammiFinestra programmi(modelloProgrammi,
                                    [&frmBrowserLogin] { return frmBrowserLogin.MenuProgrammi(); });
        AutenticazioneCarta carta(
            lettore, archivio, stato, [] { QCoreApplication::processEvents(); },
            CodePage(installazione.codePage), installazione.codiceAccessoCarta);

        sessione = std::make_unique<SessioneLogin>(
            ContestoSessione{stato, client, config, archivio, clock, regionali, messaggi,
                             inattivita, frmBrowserLogin.WinLock(), frmBrowserLogin, criteri,
                             navigazione, programmi, carta, collegamento});
        collegamento.impostaDestinatario(sessione.get());
        SessioneLogin& s = *sessione;
        GestoriSessione gestori;
        gestori.btConfermaClick = [&s](bool daPulsante) { s.btConfermaClick(daPulsante); };
        gestori.btLogoutClick = [&s] { s.btLogoutClick(); };
        gestori.TimerAggiornaTimer = [&s] { s.TimerAggiornaTimer(); };
        gestori.TimerAddebitoTimer = [&s] { s.TimerAddebitoTimer(); };
        gestori.teUtenteKeyPress = [&s](int tasto) { return s.teUtenteKeyPress(tasto); };
        gestori.PasswordKeyPress = [&s](int tasto) { return s.PasswordKeyPress(tasto); };
        frmBrowserLogin.impostaGestori(std::move(gestori));

        // A stop of the system (service stop, shutdown) ends the program through its normal
        // sequence and never leaves a customer's session open or unsettled. A login attempt
        // under way finishes first; the status tells the stop from the administrator's close.
        // exit(), not quit(): quit() would ask the window to close,
        // which asks for the administrator password.
        QTimer attesaFine;
        attesaFine.setInterval(100);
        QObject::connect(&attesaFine, &QTimer::timeout, [&attesaFine, &stato, &s] {
            if (s.occupato())
                return;
            attesaFine.stop();
            if (stato.UtenteConnesso)
                s.btLogoutClick();
            QCoreApplication::exit(esitoArresto);
        });
        FineRichiesta fine([&attesaFine] { attesaFine.start(); });

        frmBrowserLogin.show();
        esito = app.exec();

        // The browser and the link outlive the parts their events reach.
        browser.impostaGestori({});
        collegamento.impostaDestinatario(nullptr);
        sessione.reset();
    }
    browser.chiudi();
    return esito;
}

} // namespace zt
