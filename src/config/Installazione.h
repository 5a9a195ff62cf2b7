#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace zt {

// Raised when the installation settings are missing or unusable; the message is Italian.
class ErroreInstallazione : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// [Archivio]: the engine that holds the archive. SQLite is the file in PercorsoArchivi; with
// PostgreSQL that folder keeps only the shared settings file and the archive is on the server.
// The server password is PasswordArchivio of [Installazione], never a value of this section.
struct ImpostazioniArchivio {
    enum class Motore { SQLite, PostgreSQL };
    Motore motore = Motore::SQLite;
    QString server = QStringLiteral("localhost");
    int porta = 5432;
    QString database = QStringLiteral("zentorival");
    QString utente = QStringLiteral("zentorival");
    QString sicurezza = QStringLiteral("prefer"); // libpq's sslmode: prefer, require, verify-full
    // Port of a transaction pooler (PgBouncer with pool_mode = transaction) on the same server,
    // through which the workstations connect; 0: none, they connect to Porta. The manager
    // station and the archive tool always connect to Porta.
    int portaPooler = 0;
};

// The installation's own settings: the values no program may carry in its code (passwords,
// keys) and the Linux platform settings. Read from /etc/zentorival/installazione.ini or from
// the file named by ZENTORIVAL_INSTALLAZIONE.
struct Installazione {
    // [Installazione]
    QString passwordArchivio;
    QString passwordPredefinita;
    QString chiaveCodifica;        // 28 letters or digits
    QByteArray codiceAccessoCarta; // three bytes
    // The shop's key for the manager link (ChiaveNegozio, 64 hexadecimal digits: 32 bytes); the
    // same on every workstation and on the desk. Empty: the link speaks without proofs, as the
    // older programs do. Kept here, never in the shared settings file.
    QByteArray chiaveNegozio;
    // [Piattaforma]
    int versioneWindows = 6;
    QString radiceRete = QStringLiteral("/net");
    // Folder of the workstation settings and of what the client writes (favourites, journals);
    // empty: the executable's own folder. A packaged kiosk keeps it out of /usr.
    QString cartellaProgramma;
    // Program that starts customer programs under the customers' account (a kiosk
    // installation's zentorival-esegui); empty: they start directly.
    QString avvioClienti;
    QStringList computerRete;
    QString registroUtente; // HKEY_CURRENT_USER store file
    QString registroMacchina = QStringLiteral("/etc/zentorival/HKLM.reg");
    QString cartellaWindows = QStringLiteral("/usr/bin");
    QString cartellaProgrammi = QStringLiteral("/opt");
    QString codePage = QStringLiteral("windows-1252");
    QString browser = QStringLiteral("/usr/bin/chromium");
    // The language of the login window when nobody has chosen one, and again after each logout
    // (a code of zt::lingueCliente(): it, en, fr, es, de, ro, ar, zh_CN).
    QString linguaPredefinita = QStringLiteral("it");
    int browserVersioneMinima = 100;
    // The managed policies' file that keeps the customer inside the browser, checked at start.
    QString politicheBrowser = QStringLiteral("/etc/chromium/policies/managed/zentorival.json");
    // The folder put first on the browser's PATH: its xdg-open refuses what the browser would
    // hand to the desktop (a downloaded file's "Open", "Show in folder", outside links).
    QString apritoreBrowser = QStringLiteral("/usr/lib/zentorival/browser");
    QStringList fileManager = {QStringLiteral("nautilus"), QStringLiteral("thunar"),
                               QStringLiteral("pcmanfm"),  QStringLiteral("caja"),
                               QStringLiteral("nemo"),     QStringLiteral("dolphin")};

    // [Stampa]: the held queue of the workstation's CUPS server where every customer's job
    // waits until paid (empty: the workstation does not watch any), the account the customers'
    // programs print as, and the print server ("host:port" or a socket path; empty: the
    // system's).
    QString codaStampa = QStringLiteral("zentorival");
    QString accountClienti = QStringLiteral("zentorival-clienti");
    QString serverStampa;
    // The folder of the print modules (libzentorival-cups.so, libzentorival-pagine.so), loaded
    // when a session first looks at the queue.
    QString moduliStampa = QStringLiteral("/usr/lib/zentorival");

    // [Archivio]
    ImpostazioniArchivio archivio;

    QString percorsoFile; // where the values were read from

    static constexpr const char* variabileAmbiente = "ZENTORIVAL_INSTALLAZIONE";
    static constexpr const char* percorsoPredefinito = "/etc/zentorival/installazione.ini";

    // The file named by the environment variable, or the standard one.
    static QString percorsoAttivo();
    // Reads and checks the file. Throws ErroreInstallazione with an Italian message.
    static Installazione carica(const QString& percorso);
    static Installazione carica() { return carica(percorsoAttivo()); }
};

} // namespace zt
