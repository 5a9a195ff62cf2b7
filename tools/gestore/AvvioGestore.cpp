#include "tools/gestore/AvvioGestore.h"

#include "archive/Archivio.h"
#include "config/Impostazioni.h"
#include "gestore/archivio/RegistroOperazioni.h"
#include "gestore/postazioni/NomiComputer.h"
#include "platform/clock/IClock.h"
#include "platform/network/RisveglioUdp.h"
#include "platform/regional/IRegionalSettings.h"
#include "platform/sysinfo/ISystemInfo.h"
#include "tools/gestore/StazioneGestore.h"
#include "ui/ApplicazioneZt.h"
#include "ui/MessaggiQt.h"
#include "ui/TfrmBrowserAdminLogin.h"

#include <QCommandLineParser>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <optional>

namespace zt {
namespace {

// The station's command line.
struct OpzioniGestore {
    QCommandLineOption cartella{QStringLiteral("archivi"),
                                QStringLiteral("Cartella degli archivi (predefinita: quella delle "
                                               "impostazioni della postazione)."),
                                QStringLiteral("cartella")};
    QCommandLineOption porta{QStringLiteral("porta"),
                             QStringLiteral("Porta di ascolto delle postazioni."),
                             QStringLiteral("porta"), QStringLiteral("9393")};
    QCommandLineOption indirizzo{QStringLiteral("indirizzo"),
                                 QStringLiteral("Indirizzo di ascolto (predefinito: tutti)."),
                                 QStringLiteral("indirizzo")};
    QCommandLineOption schermate{
        QStringLiteral("schermate"),
        QStringLiteral("Salva un'immagine di ogni scheda nella cartella e termina."),
        QStringLiteral("cartella")};

    void descrivi(QCommandLineParser& parser) const {
        QCoreApplication::setApplicationName(QStringLiteral("zentorival-gestore"));
        QCoreApplication::setApplicationVersion(QStringLiteral(ZT_VERSIONE));
        parser.setApplicationDescription(
            QStringLiteral("Postazione del gestore: postazioni collegate, clienti, sessioni e "
                           "impostazioni comuni."));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOptions({cartella, porta, indirizzo, schermate});
    }
};

// Asks only for a text (the help or the version), which needs no window system.
bool soloTesto(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        for (const char* opzione : {"-h", "-?", "--help", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], opzione) == 0)
                return true;
        }
    }
    return false;
}

// The archive the workstations use: the file in the archive folder, or the server of the
// installation's [Archivio] section.
IndirizzoArchivio indirizzoArchivio(const Installazione& installazione, const QString& cartella) {
    if (installazione.archivio.motore == TipoMotore::PostgreSQL)
        return IndirizzoArchivio::postgresql(installazione.archivio,
                                             installazione.passwordArchivio);
    return IndirizzoArchivio::sqlite(cartella + QLatin1Char('/') +
                                     QString::fromLatin1(Archivio::nomeFile));
}

} // namespace

// The composition root of the station: settings, administrator password, then the station with
// the platform's services, until its window closes.
int avviaGestore(int argc, char* argv[]) {
    const OpzioniGestore o;
    if (soloTesto(argc, argv)) {
        // The help and the version end the program inside process(), before any display is
        // reached; an option that only looked like them goes on to the station below.
        QCoreApplication testo(argc, argv);
        QCommandLineParser opzioni;
        o.descrivi(opzioni);
        opzioni.process(testo);
    }

    ApplicazioneZt app(argc, argv);
    MessaggiQt messaggi;
    app.impostaMessaggi(&messaggi);
    QCommandLineParser opzioni;
    o.descrivi(opzioni);
    opzioni.process(app);
    bool ok = false;
    const uint numeroPorta = opzioni.value(o.porta).toUInt(&ok);
    const QHostAddress dove = opzioni.isSet(o.indirizzo) ? QHostAddress(opzioni.value(o.indirizzo))
                                                         : QHostAddress(QHostAddress::Any);
    if (!ok || numeroPorta > 65535 || dove.isNull()) {
        std::fprintf(stderr, "Opzioni non valide: porta 0-65535 e un indirizzo IP.\n");
        return 2;
    }

    LinuxSystemInfo sistema;
    SystemRegionalSettings regionali;
    SystemClock clock;
    std::optional<Impostazioni> impostazioni =
        Impostazioni::caricaOAvvisa(sistema, regionali, &messaggi);
    if (!impostazioni)
        return 2;
    TConfig& config = *impostazioni->config;
    if (opzioni.isSet(o.cartella)) {
        config.CartellaArchivi = opzioni.value(o.cartella);
        config.Carica();
    }

    // The desk opens only with the administrator password of the shared settings.
    int rifiutate = 0;
    const bool accesso = chiediPasswordAmministratore(config, messaggi, nullptr, &rifiutate);
    const IndirizzoArchivio archivio =
        indirizzoArchivio(impostazioni->installazione, config.CartellaArchivi);
    if (!accesso) {
        // Wrong passwords typed before giving up are in the operations' trail all the same.
        if (rifiutate > 0) {
            try {
                Archivio a(archivio);
                gestore::RegistroOperazioni registro(a, clock, sistema.nomeComputer().toUpper());
                registro.impostaOperatore(qEnvironmentVariable("USER"));
                for (int i = 0; i < rifiutate; ++i)
                    registro.scrivi(azione::passwordRifiutata);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "Registro delle operazioni non scritto: %s\n", e.what());
            }
        }
        return 0;
    }

    NomiComputerDns nomi;
    RisveglioUdp risveglio; // the local network's broadcast address
    StazioneGestore stazione({clock, messaggi, regionali, nomi, risveglio, *impostazioni->codePage,
                              sistema.nomeComputer().toUpper()},
                             config, archivio);
    // The system account that runs the desk is its operator in the operations' trail.
    stazione.impostaOperatore(qEnvironmentVariable("USER"));
    stazione.registraAccesso(rifiutate);
    stazione.impostaChiaveNegozio(impostazioni->installazione.chiaveNegozio);
    stazione.ascolta(dove, static_cast<quint16>(numeroPorta));
    FinestraGestore& finestra = stazione.finestra();
    finestra.show();
    if (opzioni.isSet(o.schermate)) {
        // A few seconds first, so that the workstations of a demo have connected.
        QTimer::singleShot(4000, &finestra, [&finestra, cartella = opzioni.value(o.schermate)] {
            finestra.salvaSchermate(cartella, [](const QStringList& file) {
                for (const QString& f : file)
                    std::printf("%s\n", qPrintable(f));
                QCoreApplication::exit(file.isEmpty() ? 1 : 0);
            });
        });
    }
    return app.exec();
}

} // namespace zt
