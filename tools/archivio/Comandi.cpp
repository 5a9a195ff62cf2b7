/*
 * Runs one archive command per call and turns its outcome into an exit status: 0 for success, 2
 * for wrong usage, 1 for other exceptions. esegui strips the optional password switch, answers the
 * commands that need no archive, then builds the address and hands it to the code for that
 * command. Some commands open the archive through the archive classes, others through a
 * Connessione that lives as long as the command. They report failure by throwing, and the type
 * thrown decides the status. The input stream is shared: server passwords are read from it first,
 * and the user command gets what follows.
 */
#include "Comandi.h"

#include "Biglietti.h"
#include "Copia.h"
#include "Stampe.h"
#include "Utenti.h"
#include "archive/Aggiornamento.h"
#include "archive/Archivio.h"
#include "archive/ChiusuraSessione.h"
#include "archive/Connessione.h"
#include "archive/Conservazione.h"
#include "archive/Schema.h"
#include "config/IniFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <stdexcept>

namespace zt::archivio {

namespace {

// The first part of the help; esegui prints the texts of the user, ticket and print commands after
// it. A new command needs an entry here as well as a branch in esegui.
const char* const aiuto =
    "Uso: zentorival-archivio [--password-stdin] COMANDO ARCHIVIO [argomenti]\n"
    "ARCHIVIO è la cartella degli archivi, che contiene ZentorivalExplorer.mdb (SQLite),\n"
    "oppure un server PostgreSQL: postgresql://UTENTE@SERVER:PORTA/DATABASE.\n"
    "La password del server non va mai nell'indirizzo: --password-stdin la legge dalla\n"
    "prima riga dell'input (una riga per ogni server indicato, nell'ordine), altrimenti\n"
    "vale la variabile d'ambiente PGPASSWORD.\n\n"
    "Comandi:\n"
    "  crea CARTELLA              crea un archivio nuovo e aggiornato (non sovrascrive mai)\n"
    "  demo CARTELLA              come crea, più le impostazioni condivise e dati di prova\n"
    "  sessioni CARTELLA          elenca le sessioni aperte\n"
    "  chiudi-sessione CARTELLA ID\n"
    "                             chiude una sessione rimasta aperta (per esempio dopo un\n"
    "                             blocco della postazione): solo così l'utente può rientrare\n"
    "  aggiorna CARTELLA          aggiunge all'archivio le tabelle e i campi mancanti\n"
    "  pulisci CARTELLA GIORNI    toglie il registro delle pagine visitate e il cliente dalle\n"
    "                             sessioni finite da più di GIORNI giorni; inizio, fine,\n"
    "                             postazione e importi restano\n"
    "  copia SORGENTE DESTINAZIONE\n"
    "                             copia un intero archivio, anche tra SQLite e PostgreSQL;\n"
    "                             rifiuta una destinazione che contiene già dati e verifica\n"
    "                             alla fine il numero di righe e la somma dei saldi\n"
    "  chiave-negozio             stampa una chiave del negozio nuova e casuale, la riga\n"
    "                             ChiaveNegozio= da copiare in [Installazione] del file di\n"
    "                             installazione di ogni postazione e del banco\n";

// Marks a mistake in the command line. esegui answers it with status 2 and a pointer to --help,
// where other exceptions give status 1.
class ErroreUso : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QString fileArchivio(const QString& cartella) {
    return cartella + QLatin1Char('/') + QString::fromLatin1(Archivio::nomeFile);
}

// A folder (SQLite) or a server address; the server password from the input or PGPASSWORD.
IndirizzoArchivio indirizzo(const QString& testo, bool passwordDaInput, QTextStream& in) {
    // Text that daUrl doesn't accept as a server address is taken as a folder, and then no
    // password line is read.
    auto server = IndirizzoArchivio::daUrl(testo);
    if (!server)
        return IndirizzoArchivio::sqlite(fileArchivio(testo));
    // Each call takes one line from the input, so the order of the calls must match the order of
    // the addresses on the command line. If the input has ended, the password is empty.
    server->password = passwordDaInput ? in.readLine() : qEnvironmentVariable("PGPASSWORD");
    return *server;
}

// A connection of the tool's own on an existing archive, removed at the end of the command.
class Connessione {
public:
    // The name is kept because the destructor needs it after the handle has been given up.
    explicit Connessione(const IndirizzoArchivio& archivio) {
        m_db = nuovaConnessione(archivio, QStringLiteral("zt_strumento_"));
        m_nome = m_db.connectionName();
        apriConnessione(m_db, archivio);
    }
    // The order matters: Qt expects no handle to be using a connection when its name is removed,
    // so m_db is closed and replaced by an empty one first. Queries made on db() must be gone by
    // then too, which holds when they are declared after this object.
    ~Connessione() {
        m_db.close();
        m_db = QSqlDatabase();
        rimuoviConnessione(m_nome);
    }
    Connessione(const Connessione&) = delete;
    Connessione& operator=(const Connessione&) = delete;
    // Returned by reference, so that callers needn't keep a copy of the handle that would outlive
    // this object.
    QSqlDatabase& db() { return m_db; }

private:
    QString m_nome;
    QSqlDatabase m_db;
};

// For SQLite the folder is made first, with its parents; one that already exists is no error. A
// server address has no folder, so that step is skipped.
void crea(const IndirizzoArchivio& archivio, QTextStream& out) {
    if (archivio.motore == TipoMotore::SQLite) {
        const QString cartella = QFileInfo(archivio.percorsoFile).path();
        if (!QDir().mkpath(cartella))
            throw std::runtime_error("Impossibile creare la cartella " + cartella.toStdString());
    }
    creaArchivioNuovo(archivio);
    out << "Archivio creato: " << archivio.descrizione() << '\n';
}

// Returns the path of the first candidate that can be executed and puts its label in descrizione.
// The order of the list is the order of preference. If none is found it still returns xterm, so
// the caller always has a row to insert.
QString programmaDiProva(QString& descrizione) {
    const std::pair<const char*, const char*> candidati[] = {
        {"Calcolatrice", "/usr/bin/gnome-calculator"},
        {"Calcolatrice", "/usr/bin/galculator"},
        {"Calcolatrice", "/usr/bin/xcalc"},
        {"Editor di testo", "/usr/bin/mousepad"},
        {"Editor di testo", "/usr/bin/gedit"},
        {"Editor di testo", "/usr/bin/xedit"},
        {"Terminale", "/usr/bin/xterm"},
        {"Orologio", "/usr/bin/xclock"},
    };
    for (const auto& [nome, percorso] : candidati)
        if (QFileInfo(QString::fromLatin1(percorso)).isExecutable()) {
            descrizione = QString::fromLatin1(nome);
            return QString::fromLatin1(percorso);
        }
    descrizione = QStringLiteral("Terminale");
    return QStringLiteral("/usr/bin/xterm");
}

// Writes the settings shared by the workstations into the archive folder. An existing file is
// never replaced: the function throws before it writes anything.
void impostazioniDemo(const QString& cartella, QTextStream& out) {
    const QString ini = cartella + QStringLiteral("/ZentorivalExplorer.ini");
    if (QFileInfo::exists(ini))
        throw std::runtime_error("Il file esiste già: " + ini.toStdString());
    IniFile impostazioni;
    const QString varie = QStringLiteral("Varie");
    impostazioni.scrivi(varie, QStringLiteral("HomePage"),
                        QStringLiteral("http://127.0.0.1:8080/"));
    impostazioni.scrivi(varie, QStringLiteral("CostoOrario"), QStringLiteral("3"));
    impostazioni.scrivi(varie, QStringLiteral("AddebitoAllaConnessione"), QStringLiteral("0"));
    impostazioni.scrivi(varie, QStringLiteral("NomeHostServer"), QStringLiteral("localhost"));
    impostazioni.scrivi(varie, QStringLiteral("DisconnectMinutes"), QStringLiteral("5"));
    impostazioni.scrivi(varie, QStringLiteral("DisconnessioneCreditoEsaurito"),
                        QStringLiteral("1"));
    impostazioni.scrivi(varie, QStringLiteral("NavigazioneGratis"), QStringLiteral("0"));
    impostazioni.salva(ini);
    out << "Impostazioni condivise: " << ini
        << " (HomePage http://127.0.0.1:8080/, CostoOrario 3, NomeHostServer localhost)\n";
}

void demo(const IndirizzoArchivio& archivio, QTextStream& out) {
    const bool server = archivio.motore == TipoMotore::PostgreSQL;
    // Checked before crea, although impostazioniDemo checks again: otherwise a settings file left
    // in the folder would stop the command only after a new archive had been made.
    if (!server && QFileInfo::exists(QFileInfo(archivio.percorsoFile).path() +
                                     QStringLiteral("/ZentorivalExplorer.ini")))
        throw std::runtime_error(
            "Il file esiste già: " + QFileInfo(archivio.percorsoFile).path().toStdString() +
            "/ZentorivalExplorer.ini");
    crea(archivio, out);
    // With the server the shared settings stay in the workstations' archive folder.
    if (!server)
        impostazioniDemo(QFileInfo(archivio.percorsoFile).path(), out);

    Connessione c(archivio);
    QSqlDatabase& db = c.db();
    // The sample rows go in as one transaction. If a statement throws, COMMIT is not reached and
    // closing the connection drops them all, but the archive and the settings file made above
    // remain.
    zt::esegui(db, Motore(archivio.motore).inizioTransazione());
    // Fills what the sample users have in common, with the address bar and the menu shown; the
    // lines below then change single fields to give each user a different case to try.
    auto utente = [&](qint32 id, const char* login, const char* password, const char* nome,
                      const char* cognome, double saldo) {
        RigaUtente u;
        u.IDUtente = id;
        u.Login = QString::fromUtf8(login);
        u.Password = QString::fromUtf8(password);
        u.Nome = QString::fromUtf8(nome);
        u.Cognome = QString::fromUtf8(cognome);
        u.Saldo = saldo;
        u.VisualizzaBarraIndirizzi = true;
        u.VisualizzaMenuIE = true;
        return u;
    };
    RigaUtente mario = utente(1, "mario", "rossi", "Mario", "Rossi", 10);
    mario.AbilitaTastoDestro = true;
    RigaUtente anna = utente(2, "anna", "bianchi", "Anna", "Bianchi", 2);
    anna.ModalitaPrepagata = true;
    RigaUtente luca = utente(3, "luca", "verdi", "Luca", "Verdi", 10);
    luca.DisabilitaLinkEsterni = true;
    luca.VisualizzaBarraIndirizzi = false;
    // Login and password are left empty because this user is meant to enter with a smart card.
    RigaUtente giulia = utente(12, "", "", "Giulia", "Neri", 10);
    giulia.UsaSmartCard = true;
    for (const RigaUtente& u : {mario, anna, luca, giulia})
        inserisciUtente(db, u);

    QString descrizione;
    const QString programma = programmaDiProva(descrizione);
    QSqlQuery app = preparaQuery(db, QStringLiteral("INSERT INTO Applicazioni (Descrizione, "
                                                    "ExeName) VALUES (:d, :e)"));
    app.bindValue(QStringLiteral(":d"), descrizione);
    app.bindValue(QStringLiteral(":e"), programma);
    zt::esegui(app);
    // Each triple is user, program, automatic start. Program 1 is not inserted here, so the new
    // archive must already hold it, and the row inserted above must have received number 2. Thus
    // (1, 1, 1), (1, 2, 0) gives mario both programs, with only the first starting by itself.
    zt::esegui(db,
               QStringLiteral("INSERT INTO ApplicazioniUtente (IDUtente, IDApplicazione, Autorun) "
                              "VALUES (1, 1, 1), (1, 2, 0), (2, 1, 1), (3, 1, 1), (3, 2, 0), "
                              "(12, 1, 1)"));
    zt::esegui(db, QStringLiteral("INSERT INTO TabPreferiti (Sito, URL) VALUES "
                                  "('Pagina iniziale', 'http://127.0.0.1:8080/'), "
                                  "('Notizie', 'http://127.0.0.1:8080/notizie.html'), "
                                  "('Orari', 'http://127.0.0.1:8080/orari.html')"));
    zt::esegui(db, QStringLiteral("COMMIT"));
    // These lines repeat by hand the values inserted above, so a change to the sample users or
    // programs has to be made here too.
    out << "Utenti:\n"
           "  IDUtente 1  login mario / password rossi    saldo 10,00  (a consumo)\n"
           "  IDUtente 2  login anna  / password bianchi  saldo 2,00   (prepagato)\n"
           "  IDUtente 3  login luca  / password verdi    saldo 10,00  (solo il dominio della "
           "pagina iniziale)\n"
           "  IDUtente 12 Giulia Neri, solo con smart card, saldo 10,00\n"
        << "Programmi: 1 Chromium (IExplore.exe, cioè il browser, avvio automatico "
           "per tutti), 2 "
        << descrizione << " (" << programma << ", per mario e luca)\n"
        << "Preferiti: Pagina iniziale, Notizie, Orari (http://127.0.0.1:8080/...)\n";
}

// Prints a header and one tab-separated line per open session, or a single sentence without the
// header when there are none.
void sessioni(const IndirizzoArchivio& indirizzo, QTextStream& out) {
    Archivio archivio(indirizzo);
    archivio.apri();
    const auto aperte = archivio.sessioniAperte();
    if (aperte.isEmpty()) {
        out << "Nessuna sessione aperta.\n";
        return;
    }
    out << "IDSessione\tIDUtente\tInizio\tHost\n";
    for (const RigaSessione& s : aperte)
        out << s.IDSessione << '\t' << s.IDUtente << '\t'
            << s.Inizio.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << '\t' << s.Host << '\n';
}

// The number is parsed before the archive is opened, so a mistyped one is a usage error and
// touches nothing. The user's number printed at the end comes from the call that closes the
// session.
void chiudiSessione(const IndirizzoArchivio& indirizzo, const QString& testoId, QTextStream& out) {
    bool ok = false;
    const qint32 id = testoId.toInt(&ok);
    if (!ok)
        throw ErroreUso("IDSessione non valido: " + testoId.toStdString());
    Archivio archivio(indirizzo);
    archivio.apri();
    const qint32 idUtente = chiudiSessioneRimastaAperta(archivio, id, QDateTime::currentDateTime());
    out << "Sessione " << id << " chiusa (IDUtente " << idUtente << ").\n";
}

// Zero and negative numbers are refused before connecting, because the limit is counted back from
// now and 0 days would reach sessions that have just ended.
void pulisci(const IndirizzoArchivio& indirizzo, const QString& testoGiorni, QTextStream& out) {
    bool ok = false;
    const int giorni = testoGiorni.toInt(&ok);
    if (!ok || giorni < 1)
        throw ErroreUso("GIORNI deve essere un numero intero maggiore di zero: " +
                        testoGiorni.toStdString());
    Connessione c(indirizzo);
    const EsitoPulizia esito =
        pulisciArchivio(c.db(), limiteConservazione(QDateTime::currentDateTime(), giorni));
    out << "Sessioni rese anonime: " << esito.sessioni << '\n';
}

void aggiorna(const IndirizzoArchivio& indirizzo, QTextStream& out) {
    AggiornamentoArchivio(indirizzo).VerificaPresenzaCampi();
    out << "Archivio aggiornato: " << indirizzo.descrizione() << '\n';
}

} // namespace

namespace {
// 32 bytes from the system's cryptographic generator, as the installation file writes them.
QString nuovaChiaveNegozio() {
    // Left uninitialized because fillRange overwrites it all: it counts in 32-bit words, and 32 /
    // 4 = 8 words fill the 32 bytes. In hexadecimal the key is 64 characters long.
    QByteArray chiave(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(chiave.data()),
                                          chiave.size() / 4);
    return QString::fromLatin1(chiave.toHex().toUpper());
}
} // namespace

// Returns the exit status and does not let a std::exception out once it has reached the commands
// that need an archive. The streams come from the caller, so results and errors can go to
// different places.
int esegui(const QStringList& tutti, QTextStream& out, QTextStream& err, QTextStream& in) {
    QStringList argomenti = tutti;
    // Recognised only as the first word. It is removed at once, so the positions used below are
    // the same with and without it.
    const bool passwordDaInput =
        !argomenti.isEmpty() && argomenti.first() == QLatin1String("--password-stdin");
    if (passwordDaInput)
        argomenti.removeFirst();
    // value(0) gives an empty string when there are no words, which the next test treats as a
    // request for help.
    const QString comando = argomenti.value(0);
    if (comando.isEmpty() || comando == QLatin1String("--help") || comando == QLatin1String("-h") ||
        comando == QLatin1String("aiuto")) {
        (comando.isEmpty() ? err : out) << aiuto << aiutoUtente << aiutoBiglietti << aiutoStampe;
        // Help that was asked for goes to out with status 0; a missing command prints the same
        // text to err with status 2.
        return comando.isEmpty() ? 2 : 0;
    }
    if (comando == QLatin1String("--version")) {
        out << "zentorival-archivio " << ZT_VERSIONE << '\n';
        return 0;
    }
    // Handled before the folder check because it takes no archive; for the same reason it counts
    // its arguments itself.
    if (comando == QLatin1String("chiave-negozio")) {
        if (argomenti.size() != 1) {
            err << "Numero di argomenti errato per chiave-negozio\n";
            return 2;
        }
        out << "ChiaveNegozio=" << nuovaChiaveNegozio() << '\n';
        return 0;
    }
    try {
        // "biglietti AZIONE CARTELLA ...": the action comes before the folder.
        QString azione;
        if (comando == QLatin1String("biglietti")) {
            azione = argomenti.value(1);
            // Puts the folder at position 1 as in the other commands: "biglietti crea DIR --quanti
            // 5" becomes "biglietti DIR --quanti 5", and mid(2) later yields just the options.
            argomenti.removeAt(1);
        }
        const QString cartella = argomenti.value(1);
        if (cartella.isEmpty())
            throw ErroreUso("Manca la CARTELLA degli archivi");
        // The count includes the command itself, so "crea CARTELLA" is 2.
        const auto numeroArgomenti = [&](qsizetype n) {
            if (argomenti.size() != n)
                throw ErroreUso("Numero di argomenti errato per " + comando.toStdString());
        };
        // A function and not a value, because building the address may read a password line from
        // the input. Branches with a fixed number of arguments check it first, and each branch
        // calls this once; a second call would take the next line.
        const auto archivio = [&] { return indirizzo(cartella, passwordDaInput, in); };
        if (comando == QLatin1String("crea")) {
            numeroArgomenti(2);
            crea(archivio(), out);
        } else if (comando == QLatin1String("demo")) {
            numeroArgomenti(2);
            demo(archivio(), out);
        } else if (comando == QLatin1String("sessioni")) {
            numeroArgomenti(2);
            sessioni(archivio(), out);
        } else if (comando == QLatin1String("chiudi-sessione")) {
            numeroArgomenti(3);
            chiudiSessione(archivio(), argomenti[2], out);
        } else if (comando == QLatin1String("pulisci")) {
            numeroArgomenti(3);
            pulisci(archivio(), argomenti[2], out);
        } else if (comando == QLatin1String("aggiorna")) {
            numeroArgomenti(2);
            aggiorna(archivio(), out);
        } else if (comando == QLatin1String("copia")) {
            numeroArgomenti(3);
            // Stored first so that the source's password line is read before the destination's. As
            // two arguments of one call, they could be evaluated in either order.
            const IndirizzoArchivio sorgente = archivio();
            copiaArchivio(sorgente, indirizzo(argomenti[2], passwordDaInput, in), out);
        } else if (comando == QLatin1String("biglietti")) {
            Connessione c(archivio());
            comandoBiglietti(azione, c.db(), argomenti.mid(2), out);
        } else if (comando == QLatin1String("stampe")) {
            Connessione c(archivio());
            comandoStampe(c.db(), argomenti.mid(2), out);
        } else if (comando == QLatin1String("utente")) {
            Connessione c(archivio());
            // The connection above has already taken its password line, if there was one, so the
            // user command reads from the line after it.
            comandoUtente(c.db(), argomenti.mid(2), out, in);
        } else {
            throw ErroreUso("Comando sconosciuto: " + comando.toStdString());
        }
        // Pushes out buffered text before the status is returned.
        out.flush();
        return 0;
    } catch (const ErroreUso& e) {
        out.flush();
        err << "Errore: " << QString::fromUtf8(e.what())
            << "\nUsare --help per l'elenco dei comandi.\n";
        return 2;
    } catch (const std::exception& e) {
        // What the command printed before failing is written out first, so it comes before the
        // error when both streams end in the same place.
        out.flush();
        // The messages were turned into UTF-8 when thrown; reading them back as UTF-8 keeps the
        // accented letters.
        err << "Errore: " << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
}

} // namespace zt::archivio
