#include "Comandi.h"

#include "Utenti.h"
#include "archive/Aggiornamento.h"
#include "archive/Archivio.h"
#include "archive/Connessione.h"
#include "archive/Schema.h"
#include "config/IniFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <stdexcept>

namespace zt::archivio {

namespace {

const char* const aiuto =
    "Uso: zentorival-archivio COMANDO CARTELLA [argomenti]\n"
    "CARTELLA è la cartella degli archivi, che contiene ZentorivalExplorer.mdb.\n\n"
    "Comandi:\n"
    "  crea CARTELLA              crea un archivio nuovo e aggiornato (non sovrascrive mai)\n"
    "  demo CARTELLA              come crea, più le impostazioni condivise e dati di prova\n"
    "  sessioni CARTELLA          elenca le sessioni aperte\n"
    "  chiudi-sessione CARTELLA ID\n"
    "                             chiude una sessione rimasta aperta (per esempio dopo un\n"
    "                             blocco della postazione): solo così l'utente può rientrare\n"
    "  aggiorna CARTELLA          aggiunge all'archivio le tabelle e i campi mancanti\n";

class ErroreUso : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QString fileArchivio(const QString& cartella) {
    return cartella + QLatin1Char('/') + QString::fromLatin1(Archivio::nomeFile);
}

// A connection of the tool's own on an existing archive, removed at the end of the command.
class Connessione {
public:
    explicit Connessione(const QString& cartella)
        : m_nome(nuovoNomeConnessione(QStringLiteral("zt_strumento_"))) {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_nome);
        apriConnessione(m_db, fileArchivio(cartella));
    }
    ~Connessione() {
        m_db.close();
        m_db = QSqlDatabase();
        rimuoviConnessione(m_nome);
    }
    Connessione(const Connessione&) = delete;
    Connessione& operator=(const Connessione&) = delete;
    QSqlDatabase& db() { return m_db; }

private:
    QString m_nome;
    QSqlDatabase m_db;
};

void crea(const QString& cartella, QTextStream& out) {
    if (!QDir().mkpath(cartella))
        throw std::runtime_error("Impossibile creare la cartella " + cartella.toStdString());
    creaArchivioNuovo(fileArchivio(cartella));
    out << "Archivio creato: " << fileArchivio(cartella) << '\n';
}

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

void demo(const QString& cartella, QTextStream& out) {
    const QString ini = cartella + QStringLiteral("/ZentorivalExplorer.ini");
    if (QFileInfo::exists(ini))
        throw std::runtime_error("Il file esiste già: " + ini.toStdString());
    crea(cartella, out);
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

    Connessione c(cartella);
    QSqlDatabase& db = c.db();
    zt::esegui(db, QStringLiteral("BEGIN IMMEDIATE"));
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
    zt::esegui(db,
               QStringLiteral("INSERT INTO ApplicazioniUtente (IDUtente, IDApplicazione, Autorun) "
                              "VALUES (1, 1, 1), (1, 2, 0), (2, 1, 1), (3, 1, 1), (3, 2, 0), "
                              "(12, 1, 1)"));
    zt::esegui(db, QStringLiteral("INSERT INTO TabPreferiti (Sito, URL) VALUES "
                                  "('Pagina iniziale', 'http://127.0.0.1:8080/'), "
                                  "('Notizie', 'http://127.0.0.1:8080/notizie.html'), "
                                  "('Orari', 'http://127.0.0.1:8080/orari.html')"));
    zt::esegui(db, QStringLiteral("COMMIT"));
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

void sessioni(const QString& cartella, QTextStream& out) {
    Archivio archivio(fileArchivio(cartella));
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

void chiudiSessione(const QString& cartella, const QString& testoId, QTextStream& out) {
    bool ok = false;
    const qint32 id = testoId.toInt(&ok);
    if (!ok)
        throw ErroreUso("IDSessione non valido: " + testoId.toStdString());
    Archivio archivio(fileArchivio(cartella));
    archivio.apri();
    const auto riga = archivio.sessione(id);
    if (!riga)
        throw std::runtime_error("Sessione inesistente: " + testoId.toStdString());
    archivio.iniziaTransazione();
    const bool chiusa =
        archivio.chiudiSessione(id, riga->IDUtente, QDateTime::currentDateTime(), riga->Log, true);
    archivio.conferma();
    if (!chiusa)
        throw std::runtime_error("La sessione " + testoId.toStdString() + " è già chiusa");
    out << "Sessione " << id << " chiusa (IDUtente " << riga->IDUtente << ").\n";
}

void aggiorna(const QString& cartella, QTextStream& out) {
    AggiornamentoArchivio(fileArchivio(cartella)).VerificaPresenzaCampi();
    out << "Archivio aggiornato: " << fileArchivio(cartella) << '\n';
}

} // namespace

int esegui(const QStringList& argomenti, QTextStream& out, QTextStream& err, QTextStream& in) {
    const QString comando = argomenti.value(0);
    if (comando.isEmpty() || comando == QLatin1String("--help") || comando == QLatin1String("-h") ||
        comando == QLatin1String("aiuto")) {
        (comando.isEmpty() ? err : out) << aiuto << aiutoUtente;
        return comando.isEmpty() ? 2 : 0;
    }
    try {
        const QString cartella = argomenti.value(1);
        if (cartella.isEmpty())
            throw ErroreUso("Manca la CARTELLA degli archivi");
        const auto numeroArgomenti = [&](qsizetype n) {
            if (argomenti.size() != n)
                throw ErroreUso("Numero di argomenti errato per " + comando.toStdString());
        };
        if (comando == QLatin1String("crea")) {
            numeroArgomenti(2);
            crea(cartella, out);
        } else if (comando == QLatin1String("demo")) {
            numeroArgomenti(2);
            demo(cartella, out);
        } else if (comando == QLatin1String("sessioni")) {
            numeroArgomenti(2);
            sessioni(cartella, out);
        } else if (comando == QLatin1String("chiudi-sessione")) {
            numeroArgomenti(3);
            chiudiSessione(cartella, argomenti[2], out);
        } else if (comando == QLatin1String("aggiorna")) {
            numeroArgomenti(2);
            aggiorna(cartella, out);
        } else if (comando == QLatin1String("utente")) {
            Connessione c(cartella);
            comandoUtente(c.db(), argomenti.mid(2), out, in);
        } else {
            throw ErroreUso("Comando sconosciuto: " + comando.toStdString());
        }
        out.flush();
        return 0;
    } catch (const ErroreUso& e) {
        out.flush();
        err << "Errore: " << QString::fromUtf8(e.what())
            << "\nUsare --help per l'elenco dei comandi.\n";
        return 2;
    } catch (const std::exception& e) {
        out.flush();
        err << "Errore: " << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
}

} // namespace zt::archivio
