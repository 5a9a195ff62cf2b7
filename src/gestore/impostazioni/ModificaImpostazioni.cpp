/*
 * Moves the shared settings between TConfig and a form of plain texts: testi() fills the form,
 * salva() checks it and writes it to the ini file. All the checks come before the file is loaded,
 * so a refused value leaves it untouched. Failures go through errore(), which shows the message
 * and gives salva() its false. After a good write TConfig is loaded again, and only then is the
 * m_salvate listener called, so it can read the new values.
 */
#include "gestore/impostazioni/ModificaImpostazioni.h"
#include "config/Conversioni.h"
#include "config/IniFile.h"
#include "config/TConfig.h"
#include "platform/messages/IMessaggi.h"
#include "platform/regional/IRegionalSettings.h"

#include <QRegularExpression>
#include <cmath>

namespace zt {
namespace {

const QString kVarie = QStringLiteral("Varie");

// A text that cannot break the file's lines.
bool suUnaRiga(const QString& t) {
    // Either character alone could end an ini line and let the rest be read as another one. An
    // empty text passes, so a caller that needs a value tests for that itself.
    return !t.contains(QLatin1Char('\r')) && !t.contains(QLatin1Char('\n'));
}

// Passwords are typed and lowered A-Z before they are compared: capitals could never match.
bool haMaiuscole(const QString& t) {
    // Only the plain capitals count: "Rosa1" is refused at its R, while an accented È passes here
    // and is left to the encoding check in salva().
    for (const QChar c : t) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            return true;
    }
    return false;
}

} // namespace

ModificaImpostazioni::ModificaImpostazioni(TConfig& config, IMessaggi& messaggi,
                                           const IRegionalSettings& regionali)
    : m_config(config), m_messaggi(messaggi), m_regionali(regionali) {
    // The path is asked for once; loading, writing and the error message in salva() use this copy,
    // so a later change of path in TConfig is not followed here.
    m_percorso = m_config.percorsoFile();
}

const QString& ModificaImpostazioni::percorsoFile() const {
    return m_percorso;
}

// The password fields are left empty on purpose: a form saved as it was shown then keeps the
// current password.
TestiImpostazioni ModificaImpostazioni::testi() const {
    const QChar dec = m_regionali.separatoreDecimale();
    TestiImpostazioni t;
    t.disconnessioneCreditoEsaurito = m_config.DisconnessioneCreditoEsaurito;
    t.navigazioneGratis = m_config.NavigazioneGratis;
    t.costoOrario = decimaleInTesto(m_config.CostoOrario, dec);
    t.addebitoAllaConnessione = decimaleInTesto(m_config.AddebitoAllaConnessione, dec);
    t.disconnectMinutes = QString::number(m_config.DisconnectMinutes);
    t.minutiAvvisoCredito = QString::number(m_config.MinutiAvvisoCredito);
    t.giorniConservazione = QString::number(m_config.GiorniConservazione);
    t.homePage = m_config.HomePage;
    t.nomeHostServer = m_config.NomeHostServer;
    t.nomeNegozio = m_config.NomeNegozio;
    t.prezzoPagina = decimaleInTesto(m_config.PrezzoPagina, dec);
    t.prezzoPaginaColore = decimaleInTesto(m_config.PrezzoPaginaColore, dec);
    t.stampanteNegozio = m_config.StampanteNegozio;
    return t;
}

bool ModificaImpostazioni::errore(const QString& testo) {
    m_messaggi.messageBox(testo);
    return false;
}

bool ModificaImpostazioni::salva(const TestiImpostazioni& t) {
    const QChar dec = m_regionali.separatoreDecimale();
    // Reads an amount from 0 to 10000, both included. With a comma as separator, " 3,50 " is
    // trimmed and gives 3.5, while 10001 gives nothing.
    const auto importo = [dec](const QString& testo) -> std::optional<double> {
        const auto v = testoInDecimale(testo.trimmed(), dec);
        // The isfinite test is needed for NaN, which compares false with both limits and would
        // otherwise pass as an amount.
        if (!v || !std::isfinite(*v) || *v < 0 || *v > 10000)
            return std::nullopt;
        return v;
    };
    // Takes whole numbers within the limits of the field: for 1 to 1440, "15" passes, while "0",
    // "15,5" and an empty text do not. toInt() also clears ok on overflow, so a very long number
    // cannot wrap round into the range.
    const auto intero = [](const QString& testo, int minimo, int massimo) -> std::optional<int> {
        bool ok = false;
        const int v = testo.trimmed().toInt(&ok);
        if (!ok || v < minimo || v > massimo)
            return std::nullopt;
        return v;
    };
    const QString esempio = QStringLiteral("3") + dec + QStringLiteral("00");
    const auto costo = importo(t.costoOrario);
    if (!costo)
        return errore(QStringLiteral("Costo orario non valido: scrivere un importo in euro come "
                                     "%1.")
                          .arg(esempio));
    const auto addebito = importo(t.addebitoAllaConnessione);
    if (!addebito)
        return errore(QStringLiteral("Addebito alla connessione non valido: scrivere un importo "
                                     "in euro come %1, oppure 0.")
                          .arg(esempio));
    const auto inattivita = intero(t.disconnectMinutes, 1, 1440);
    if (!inattivita)
        return errore(QStringLiteral("Minuti di inattività non validi: scrivere un numero intero "
                                     "da 1 a 1440."));
    const auto avviso = intero(t.minutiAvvisoCredito, 0, 1440);
    if (!avviso)
        return errore(QStringLiteral("Minuti di avviso del credito non validi: scrivere un numero "
                                     "intero da 0 (nessun avviso) a 1440."));
    // An empty field (a form that does not show it) keeps the value of the file.
    const auto conservazione = t.giorniConservazione.trimmed().isEmpty()
                                   ? std::optional<int>(m_config.GiorniConservazione)
                                   : intero(t.giorniConservazione, 0, 36500);
    // Nothing is found here only when the field held text: an empty one was already replaced by
    // the number in TConfig, which does not go through the limits.
    if (!conservazione)
        return errore(QStringLiteral("Giorni di conservazione non validi: scrivere un numero "
                                     "intero da 0 (si conserva tutto) a 36500."));
    const QString homePage = t.homePage.trimmed();
    // Trimming comes first, so a line break pasted at the end is dropped, while one in the middle
    // is refused.
    if (homePage.isEmpty() || !suUnaRiga(homePage))
        return errore(QStringLiteral("Pagina iniziale non valida: scrivere un indirizzo su una "
                                     "sola riga, ad esempio https://www.example.org/."));
    // The plus asks for at least one character, so an empty host is refused, unlike an empty
    // printer queue below. The colon lets through a port or an IPv6 address.
    static const QRegularExpression host(QStringLiteral("^[A-Za-z0-9._:-]+$"));
    const QString nomeHost = t.nomeHostServer.trimmed();
    if (!host.match(nomeHost).hasMatch())
        return errore(QStringLiteral("Computer del gestore non valido: scrivere un nome o un "
                                     "indirizzo senza spazi, ad esempio gestore o 192.168.1.10."));
    const QString negozio = t.nomeNegozio.trimmed();
    if (!suUnaRiga(negozio) || negozio.size() > 80)
        return errore(QStringLiteral("Nome del negozio non valido: scrivere al più 80 caratteri "
                                     "su una sola riga."));
    const auto prezzo = importo(t.prezzoPagina);
    const QString esempioPagina = QStringLiteral("0") + dec + QStringLiteral("10");
    if (!prezzo)
        return errore(QStringLiteral("Prezzo per pagina non valido: scrivere un importo in euro "
                                     "come %1, oppure 0.")
                          .arg(esempioPagina));
    const auto prezzoColore = importo(t.prezzoPaginaColore);
    if (!prezzoColore)
        return errore(QStringLiteral("Prezzo per pagina a colori non valido: scrivere un importo "
                                     "in euro come %1, oppure 0.")
                          .arg(esempioPagina));
    // A queue of the workstations' print server (an IPP printer is reached through a queue
    // pointing at it): handed to CUPS as a name, never to a shell.
    static const QRegularExpression stampante(QStringLiteral("^[A-Za-z0-9._-]*$"));
    const QString nomeStampante = t.stampanteNegozio.trimmed();
    if (!stampante.match(nomeStampante).hasMatch() || nomeStampante.size() > 127)
        return errore(QStringLiteral("Stampante del negozio non valida: scrivere il nome della "
                                     "coda CUPS delle postazioni, senza spazi, ad esempio "
                                     "Negozio."));
    // Text in either field asks for a change, so filling only one ends in the mismatch message
    // instead of being ignored. Passwords are not trimmed: a space at either end is part of them.
    const bool cambiaPassword = !t.nuovaPassword.isEmpty() || !t.confermaPassword.isEmpty();
    if (cambiaPassword) {
        if (t.nuovaPassword != t.confermaPassword)
            return errore(QStringLiteral("Le due password non coincidono: la password "
                                         "dell'amministratore non è stata cambiata."));
        if (haMaiuscole(t.nuovaPassword))
            return errore(QStringLiteral("La password dell'amministratore non può contenere "
                                         "lettere maiuscole: le postazioni le rendono minuscole "
                                         "quando viene digitata."));
        // The password must survive encoding and decoding unchanged; a character lost on the way
        // would leave a stored password that no longer matches what is typed.
        if (!suUnaRiga(t.nuovaPassword) || m_config.DecodificaPassword(m_config.CodificaPassword(
                                               t.nuovaPassword)) != t.nuovaPassword)
            return errore(QStringLiteral("La password dell'amministratore contiene caratteri "
                                         "che le postazioni non possono leggere."));
    }

    // Loaded at the moment of saving, not when the form was filled, so changes made meanwhile to
    // other keys are kept. The writes below touch this copy in memory; the disk is reached only by
    // ini.salva().
    IniFile ini = IniFile::carica(m_percorso);
    const auto flag = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
    ini.scrivi(kVarie, QStringLiteral("DisconnessioneCreditoEsaurito"),
               flag(t.disconnessioneCreditoEsaurito));
    ini.scrivi(kVarie, QStringLiteral("NavigazioneGratis"), flag(t.navigazioneGratis));
    ini.scrivi(kVarie, QStringLiteral("CostoOrario"), decimaleInTesto(*costo, dec));
    ini.scrivi(kVarie, QStringLiteral("AddebitoAllaConnessione"), decimaleInTesto(*addebito, dec));
    ini.scrivi(kVarie, QStringLiteral("HomePage"), homePage);
    ini.scrivi(kVarie, QStringLiteral("NomeHostServer"), nomeHost);
    ini.scrivi(kVarie, QStringLiteral("NomeNegozio"), negozio);
    ini.scrivi(kVarie, QStringLiteral("PrezzoPagina"), decimaleInTesto(*prezzo, dec));
    ini.scrivi(kVarie, QStringLiteral("PrezzoPaginaColore"), decimaleInTesto(*prezzoColore, dec));
    ini.scrivi(kVarie, QStringLiteral("StampanteNegozio"), nomeStampante);
    ini.scrivi(kVarie, QStringLiteral("DisconnectMinutes"), QString::number(*inattivita));
    ini.scrivi(kVarie, QStringLiteral("MinutiAvvisoCredito"), QString::number(*avviso));
    ini.scrivi(kVarie, QStringLiteral("GiorniConservazione"), QString::number(*conservazione));
    if (cambiaPassword)
        ini.scrivi(kVarie, QStringLiteral("AdminPassword"),
                   m_config.CodificaPassword(t.nuovaPassword));
    // A failed write leaves before the reload and the listener, so TConfig keeps the values it
    // had.
    try {
        ini.salva(m_percorso);
    } catch (const std::exception& e) {
        // Both values go into one arg() call: with two chained calls, a %2 inside the path would
        // be taken for a placeholder.
        return errore(QStringLiteral("Impossibile salvare le impostazioni in %1: %2")
                          .arg(m_percorso, QString::fromUtf8(e.what())));
    }
    m_config.Carica();
    if (m_salvate)
        m_salvate(cambiaPassword);
    return true;
}

} // namespace zt
