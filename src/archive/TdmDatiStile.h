#pragma once

#include "archive/Archivio.h"

#include <QString>
#include <functional>

namespace zt {

class IMessaggi;
class ILettoreCarte;
class IVicinatoRete;
class TClientConfig;
class TConfig;
struct Installazione;

// The data module: settles the archive folder (network search, then the operator), upgrades
// the archive, reloads the shared settings, opens the archive connection `cnUtenti` and
// prepares the card reader. Created after the settings and before the main window.
class TdmDatiStile {
public:
    // The archive folder on a network computer, tried in this order under RadiceRete/<name>.
    static const QStringList finaliCandidati;

    struct Servizi {
        IMessaggi& messaggi;
        IVicinatoRete& rete;
        ILettoreCarte& pcsc;
        // Shows the workstation configuration dialog modally (create, show, free).
        std::function<void()> dialogoConfigurazione;
        // Hourglass cursor on (true) and off (false) around the network search; may be empty.
        std::function<void(bool)> cursoreAttesa;
    };

    TdmDatiStile(TClientConfig& client, TConfig& config, const Installazione& installazione,
                 Servizi servizi);

    // The start-up. Afterwards cnUtenti() is open when the archive was reached, closed
    // otherwise (the user has been told why, or the operator declined the manual search).
    // An error of the network search, the upgrade or the card reader ends it and goes to the
    // general error report.
    void DataModuleCreate();

    // True when an archive folder was found; it is then already saved as PercorsoArchivi.
    bool CercaArchiviInRete();
    // The first candidate folder on that computer that holds the database, or empty.
    QString CartellaArchiviSuComputer(const QString& nomeComputer) const;
    // The computer name in a network list entry ("Description (NAME)" or "name"), upper case.
    static QString NomeComputerDaVoce(const QString& voce);
    // The schema upgrade of the archive in PercorsoArchivi. Throws ErroreArchivio.
    void VerificaPresenzaCampi();

    // PercorsoArchivi + "/ZentorivalExplorer.mdb", the folder text used unchanged.
    QString percorsoDatabase() const;
    // The file whose presence marks the archive folder: the database with SQLite, the shared
    // settings file with PostgreSQL (the folder holds only that file then).
    QString fileDellArchivio(const QString& cartella) const;
    // The archive of the installation: the file in PercorsoArchivi, or the server of [Archivio].
    IndirizzoArchivio indirizzoArchivio() const;
    Archivio& cnUtenti() { return m_cnUtenti; }
    ILettoreCarte& pcsc() { return m_servizi.pcsc; }

private:
    void avvio();
    bool cercaFinoAllArchivio();

    TClientConfig& m_client;
    TConfig& m_config;
    const Installazione& m_installazione;
    Servizi m_servizi;
    Archivio m_cnUtenti;
};

} // namespace zt
