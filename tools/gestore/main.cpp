// zentorival-gestore: the operator station at the shop's desk. The composition root: settings,
// administrator password, archive, manager link, then the window with its tabs.
#include "app/ApplicazioneZt.h"
#include "archive/Aggiornamento.h"
#include "archive/Archivio.h"
#include "config/Impostazioni.h"
#include "gestore/archivio/Clienti.h"
#include "gestore/archivio/PreferitiGestore.h"
#include "gestore/archivio/Programmi.h"
#include "gestore/archivio/StoricoSessioni.h"
#include "gestore/impostazioni/ModificaImpostazioni.h"
#include "gestore/postazioni/ArchivioPostazioni.h"
#include "gestore/postazioni/AzioniPostazioni.h"
#include "gestore/postazioni/ModelloPostazioni.h"
#include "gestore/postazioni/NomiComputer.h"
#include "gestore/postazioni/RegistroPostazioni.h"
#include "platform/clock/IClock.h"
#include "platform/regional/IRegionalSettings.h"
#include "platform/sysinfo/ISystemInfo.h"
#include "tools/gestore/FinestraGestore.h"
#include "tools/gestore/SchedaImpostazioni.h"
#include "tools/gestore/SchedaPostazioni.h"
#include "tools/gestore/schede/SchedaClienti.h"
#include "tools/gestore/schede/SchedaPreferiti.h"
#include "tools/gestore/schede/SchedaProgrammi.h"
#include "tools/gestore/schede/SchedaSessioni.h"
#include "ui/MessaggiQt.h"
#include "ui/TfrmBrowserAdminLogin.h"

#include <QCommandLineParser>
#include <QHostAddress>
#include <QTimer>
#include <cstdio>
#include <optional>

using namespace zt;

namespace {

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

int main(int argc, char* argv[]) {
    ApplicazioneZt app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zentorival-gestore"));
    MessaggiQt messaggi;
    app.impostaMessaggi(&messaggi);

    QCommandLineParser opzioni;
    opzioni.setApplicationDescription(QStringLiteral(
        "Postazione del gestore: postazioni collegate, clienti, sessioni e impostazioni comuni."));
    opzioni.addHelpOption();
    const QCommandLineOption cartella(
        QStringLiteral("archivi"),
        QStringLiteral("Cartella degli archivi (predefinita: quella delle impostazioni della "
                       "postazione)."),
        QStringLiteral("cartella"));
    const QCommandLineOption porta(QStringLiteral("porta"),
                                   QStringLiteral("Porta di ascolto delle postazioni."),
                                   QStringLiteral("porta"), QStringLiteral("9393"));
    const QCommandLineOption indirizzo(QStringLiteral("indirizzo"),
                                       QStringLiteral("Indirizzo di ascolto (predefinito: tutti)."),
                                       QStringLiteral("indirizzo"));
    const QCommandLineOption schermate(
        QStringLiteral("schermate"),
        QStringLiteral("Salva un'immagine di ogni scheda nella cartella e termina."),
        QStringLiteral("cartella"));
    opzioni.addOptions({cartella, porta, indirizzo, schermate});
    opzioni.process(app);
    bool ok = false;
    const uint numeroPorta = opzioni.value(porta).toUInt(&ok);
    const QHostAddress dove = opzioni.isSet(indirizzo) ? QHostAddress(opzioni.value(indirizzo))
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
    const Installazione& installazione = impostazioni->installazione;
    TConfig& config = *impostazioni->config;
    if (opzioni.isSet(cartella)) {
        config.CartellaArchivi = opzioni.value(cartella);
        config.Carica();
    }

    // The desk opens only with the administrator password of the shared settings.
    if (!chiediPasswordAmministratore(config, messaggi))
        return 0;

    Archivio archivio(indirizzoArchivio(installazione, config.CartellaArchivi));
    try {
        // The workstations' upgrade, which also adds the desk's record of top-ups.
        AggiornamentoArchivio(archivio.indirizzo()).VerificaPresenzaCampi();
        archivio.apri();
        archivio.chiudi();
    } catch (const std::exception& e) {
        messaggi.messageBox(
            QStringLiteral("Impossibile aprire l'archivio %1: %2\nLe postazioni "
                           "collegate si vedono lo stesso, senza i clienti.")
                .arg(archivio.indirizzo().descrizione(), QString::fromUtf8(e.what())));
    }

    NomiComputerDns nomi;
    // Every top-up, from either tab, is recorded with this station's name.
    gestore::Clienti clienti(archivio, clock, sistema.nomeComputer().toUpper());
    ArchivioPostazioni archivioPostazioni(archivio, [&clienti](qint32 idUtente, double importo) {
        return clienti.accredita(idUtente, importo);
    });
    RegistroPostazioni registro({clock, messaggi, nomi, &archivioPostazioni,
                                 regionali.separatoreDecimale(), *impostazioni->codePage});
    registro.ascolta(dove, static_cast<quint16>(numeroPorta));
    ModelloPostazioni modelloPostazioni(registro, config, clock, regionali);
    AzioniPostazioni azioni(registro, &archivioPostazioni, messaggi, regionali, clock);
    ModificaImpostazioni modificaImpostazioni(config, messaggi, regionali);

    // A top-up made in "Clienti" for a customer in session reaches his workstation's clock too.
    clienti.quandoRicaricato([&registro](qint32 idUtente, double importo) {
        for (const Postazione& p : registro.postazioni())
            if (p.stato == Postazione::Stato::Occupata && p.idUtente == idUtente)
                registro.inviaCredito(p.numero, importo);
    });
    gestore::StoricoSessioni storico(archivio, clock);
    gestore::Programmi programmi(archivio);
    gestore::PreferitiGestore preferiti(archivio);

    FinestraGestore finestra;
    finestra.aggiungiScheda(new SchedaPostazioni(modelloPostazioni, registro, azioni),
                            QStringLiteral("Postazioni"));
    finestra.aggiungiScheda(new gestore::SchedaClienti(clienti, messaggi),
                            QStringLiteral("Clienti"));
    finestra.aggiungiScheda(new gestore::SchedaSessioni(storico, messaggi),
                            QStringLiteral("Sessioni"));
    finestra.aggiungiScheda(new gestore::SchedaProgrammi(programmi, messaggi),
                            QStringLiteral("Programmi"));
    finestra.aggiungiScheda(new gestore::SchedaPreferiti(preferiti, messaggi),
                            QStringLiteral("Preferiti"));
    finestra.aggiungiScheda(new SchedaImpostazioni(modificaImpostazioni),
                            QStringLiteral("Impostazioni"));
    finestra.show();
    if (opzioni.isSet(schermate)) {
        // A few seconds first, so that the workstations of a demo have connected.
        QTimer::singleShot(4000, &finestra, [&finestra, dove = opzioni.value(schermate)] {
            finestra.salvaSchermate(dove, [](const QStringList& file) {
                for (const QString& f : file)
                    std::printf("%s\n", qPrintable(f));
                QCoreApplication::exit(file.isEmpty() ? 1 : 0);
            });
        });
    }
    return app.exec();
}
