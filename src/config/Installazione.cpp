/*
 * Reads the installation file into an Installazione and stops at the first missing or invalid
 * value. carica checks the file, then the required keys, then the optional platform and print
 * values, and leaves the archive section to leggiArchivio. Each refusal passes through fallisci,
 * which throws, so a returned object has met all the checks made here. Many optional keys pass the
 * field's own value as the default, which makes the initialisers in the header the defaults of the
 * file.
 */
#include "config/Installazione.h"

#include "config/Conversioni.h"
#include "config/IniFile.h"
#include "platform/codepage/CodePage.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <utility>

namespace zt {
namespace {

// Built during static initialisation, so carica must not be called from another file's static
// initialiser, which might run earlier.
const QString kSez = QStringLiteral("Installazione");
const QString kPiatt = QStringLiteral("Piattaforma");
const QString kArch = QStringLiteral("Archivio");

// Being noreturn, it lets callers go on after a failed check without a return of their own.
[[noreturn]] void fallisci(const QString& testo) {
    throw ErroreInstallazione(testo.toStdString());
}

QString espandiCasa(const QString& percorso) {
    // Only the user's own home is expanded: "~/a" becomes the home path plus "/a", while "~name/a"
    // stays as it is.
    if (percorso == QLatin1String("~") || percorso.startsWith(QLatin1String("~/")))
        return QDir::homePath() + percorso.mid(1);
    return percorso;
}

// Words separated by commas, semicolons or ASCII white space.
QStringList lista(const QString& testo) {
    QStringList out;
    QString parola;
    for (const QChar c : testo) {
        // The ASCII test must come before std::isspace, which is defined only for unsigned char
        // values and EOF, while a QChar can be far larger.
        if (c == QLatin1Char(',') || c == QLatin1Char(';') ||
            (c.unicode() < 0x80 && std::isspace(c.unicode()))) {
            // Separators in a row give no empty words: "a, b;;c" yields a, b and c. The exchange
            // also empties `parola` for the next word.
            if (!parola.isEmpty())
                out << std::exchange(parola, QString());
        } else {
            parola += c;
        }
    }
    if (!parola.isEmpty())
        out << parola;
    return out;
}

// `n` characters, each one that `ammesso` accepts.
bool fattaDi(const QString& testo, qsizetype n, bool (*ammesso)(char32_t)) {
    return testo.size() == n && std::all_of(testo.begin(), testo.end(),
                                            [ammesso](QChar c) { return ammesso(c.unicode()); });
}

bool alfanumericoAscii(char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
}

bool esadecimale(char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'F') || (c >= U'a' && c <= U'f');
}

void leggiArchivio(const IniFile& ini, const QString& percorso, ImpostazioniArchivio& a) {
    // Does not return, since fallisci throws; the assignments after each check rely on this.
    const auto nonValido = [&](const QString& chiave, const QString& ammessi) {
        fallisci(QStringLiteral("Impostazioni di installazione non valide: %1 della sezione [%2] "
                                "deve essere %3 (file %4).")
                     .arg(chiave, kArch, ammessi, percorso));
    };
    // A missing key means sqlite, but a key present with an empty value gives an empty text and is
    // refused below.
    const QString motore =
        ini.leggi(kArch, QStringLiteral("Motore"), QStringLiteral("sqlite")).trimmed().toLower();
    if (motore == QLatin1String("sqlite"))
        a.motore = ImpostazioniArchivio::Motore::SQLite;
    else if (motore == QLatin1String("postgresql"))
        a.motore = ImpostazioniArchivio::Motore::PostgreSQL;
    else
        nonValido(QStringLiteral("Motore"), QStringLiteral("sqlite o postgresql"));
    // The field's current value is the default, so a missing key keeps it; a key present but blank
    // is refused.
    const auto testo = [&](const char* chiave, QString& valore) {
        const QString letto = ini.leggi(kArch, QString::fromLatin1(chiave), valore).trimmed();
        if (letto.isEmpty())
            nonValido(QString::fromLatin1(chiave), QStringLiteral("un testo non vuoto"));
        valore = letto;
    };
    // These checks run whichever engine is chosen, so a blank Server or a port out of range
    // refuses an SQLite installation too.
    testo("Server", a.server);
    testo("Database", a.database);
    testo("Utente", a.utente);
    // The range check sees only what converts: "70000" is refused, while a text that is no number
    // becomes 5432.
    a.porta = leggiIntero(ini, kArch, QStringLiteral("Porta"), 5432);
    if (a.porta < 1 || a.porta > 65535)
        nonValido(QStringLiteral("Porta"), QStringLiteral("un numero da 1 a 65535"));
    a.portaPooler = leggiIntero(ini, kArch, QStringLiteral("PortaPooler"), 0);
    if (a.portaPooler < 0 || a.portaPooler > 65535)
        nonValido(QStringLiteral("PortaPooler"), QStringLiteral("0 o un numero da 1 a 65535"));
    // Lower-cased before comparing and storing, so "Require" is accepted and kept as "require".
    a.sicurezza = ini.leggi(kArch, QStringLiteral("Sicurezza"), a.sicurezza).trimmed().toLower();
    if (a.sicurezza != QLatin1String("prefer") && a.sicurezza != QLatin1String("require") &&
        a.sicurezza != QLatin1String("verify-full"))
        nonValido(QStringLiteral("Sicurezza"), QStringLiteral("prefer, require o verify-full"));
}

} // namespace

QString Installazione::percorsoAttivo() {
    const QString env = qEnvironmentVariable(variabileAmbiente);
    // A variable set to an empty text counts as not set.
    return env.isEmpty() ? QString::fromLatin1(percorsoPredefinito) : env;
}

Installazione Installazione::carica(const QString& percorso) {
    const QFileInfo info(percorso);
    if (!info.exists())
        fallisci(QStringLiteral("Impostazioni di installazione non trovate: manca il file %1.")
                     .arg(percorso));
    // Checked here because IniFile::carica returns an empty object for a file it cannot open, and
    // the failure would then be reported as a missing key.
    if (!info.isReadable() || info.isDir())
        fallisci(QStringLiteral("Impossibile leggere le impostazioni di installazione dal file %1.")
                     .arg(percorso));
    const IniFile ini = IniFile::carica(percorso);
    Installazione s;
    // Made absolute, so it still names the same file if the process changes its current directory;
    // the messages show the path as it was given.
    s.percorsoFile = info.absoluteFilePath();

    // Tests that the key is present, not what it holds; the shape of a value is checked after the
    // call where one is laid down.
    const auto richiesto = [&](const QString& chiave) {
        if (!ini.contiene(kSez, chiave))
            fallisci(QStringLiteral("Impostazioni di installazione incomplete: manca %1 nella "
                                    "sezione [%2] del file %3.")
                         .arg(chiave, kSez, percorso));
        return ini.leggi(kSez, chiave);
    };
    s.passwordArchivio = richiesto(QStringLiteral("PasswordArchivio"));
    s.passwordPredefinita = richiesto(QStringLiteral("PasswordPredefinita"));
    s.chiaveCodifica = richiesto(QStringLiteral("ChiaveCodifica"));
    if (!fattaDi(s.chiaveCodifica, 28, alfanumericoAscii))
        fallisci(QStringLiteral("Impostazioni di installazione non valide: ChiaveCodifica deve "
                                "essere di 28 lettere o cifre (file %1).")
                     .arg(percorso));
    const QString codice = richiesto(QStringLiteral("CodiceAccessoCarta"));
    if (!fattaDi(codice, 6, esadecimale))
        fallisci(QStringLiteral("Impostazioni di installazione non valide: CodiceAccessoCarta deve "
                                "essere di tre byte in esadecimale, ad esempio A5C3E1 (file %1).")
                     .arg(percorso));
    // fromHex skips characters that are not hexadecimal digits, so the check above has to come
    // first: six digits then give exactly three bytes.
    s.codiceAccessoCarta = QByteArray::fromHex(codice.toLatin1());
    // Optional: a missing or blank key leaves chiaveNegozio empty, while anything else must have
    // the full 64 digits, which give 32 bytes.
    const QString chiave = ini.leggi(kSez, QStringLiteral("ChiaveNegozio"), QString()).trimmed();
    if (!chiave.isEmpty()) {
        if (!fattaDi(chiave, 64, esadecimale))
            fallisci(QStringLiteral("Impostazioni di installazione non valide: ChiaveNegozio deve "
                                    "essere di 64 cifre esadecimali, come la stampa "
                                    "zentorival-archivio chiave-negozio (file %1).")
                         .arg(percorso));
        s.chiaveNegozio = QByteArray::fromHex(chiave.toLatin1());
    }

    // Also 6 when the text is no integer; no range is imposed.
    s.versioneWindows = leggiIntero(ini, kPiatt, QStringLiteral("VersioneWindows"), 6);
    s.radiceRete = ini.leggi(kPiatt, QStringLiteral("RadiceRete"), s.radiceRete);
    s.cartellaProgramma = ini.leggi(kPiatt, QStringLiteral("CartellaProgramma"), QString());
    s.avvioClienti = ini.leggi(kPiatt, QStringLiteral("AvvioClienti"), QString());
    s.computerRete = lista(ini.leggi(kPiatt, QStringLiteral("ComputerRete")));
    // The expansion covers the default as well, which itself starts with "~/".
    s.registroUtente = espandiCasa(ini.leggi(kPiatt, QStringLiteral("RegistroUtente"),
                                             QStringLiteral("~/.config/zentorival/HKCU.reg")));
    s.registroMacchina =
        espandiCasa(ini.leggi(kPiatt, QStringLiteral("RegistroMacchina"), s.registroMacchina));
    s.cartellaWindows = ini.leggi(kPiatt, QStringLiteral("CartellaWindows"), s.cartellaWindows);
    s.cartellaProgrammi =
        ini.leggi(kPiatt, QStringLiteral("CartellaProgrammi"), s.cartellaProgrammi);
    s.codePage = ini.leggi(kPiatt, QStringLiteral("CodePage"), s.codePage);
    // Refused here, with the file named in the message, before Impostazioni::carica builds its
    // CodePage from this name.
    if (!CodePage::valido(s.codePage))
        fallisci(QStringLiteral("Impostazioni di installazione non valide: la code page %1 non è "
                                "disponibile su questo sistema (file %2).")
                     .arg(s.codePage, percorso));
    s.browser = ini.leggi(kPiatt, QStringLiteral("Browser"), s.browser);
    s.linguaPredefinita =
        ini.leggi(kPiatt, QStringLiteral("LinguaPredefinita"), s.linguaPredefinita);
    s.browserVersioneMinima =
        leggiIntero(ini, kPiatt, QStringLiteral("BrowserVersioneMinima"), 100);
    // leggi trims outside the quotes and then removes them; this second trim drops blanks that
    // were inside.
    s.politicheBrowser =
        ini.leggi(kPiatt, QStringLiteral("PoliticheBrowser"), s.politicheBrowser).trimmed();
    s.apritoreBrowser =
        ini.leggi(kPiatt, QStringLiteral("ApritoreBrowser"), s.apritoreBrowser).trimmed();
    // The presence test separates two cases: a missing key keeps the built-in names, while
    // "FileManager=" empties the list. Reading without it would empty the list in both.
    if (ini.contiene(kPiatt, QStringLiteral("FileManager")))
        s.fileManager = lista(ini.leggi(kPiatt, QStringLiteral("FileManager")));
    const QString kStampa = QStringLiteral("Stampa");
    // The default applies only when the key is missing; "Coda=" gives an empty name, which turns
    // the watching of the queue off.
    s.codaStampa = ini.leggi(kStampa, QStringLiteral("Coda"), s.codaStampa).trimmed();
    s.accountClienti =
        ini.leggi(kStampa, QStringLiteral("AccountClienti"), s.accountClienti).trimmed();
    s.serverStampa = ini.leggi(kStampa, QStringLiteral("ServerCups"), QString()).trimmed();
    s.moduliStampa = ini.leggi(kStampa, QStringLiteral("Moduli"), s.moduliStampa).trimmed();
    // Comes last, so an error in the archive section shows only once the other sections have
    // passed.
    leggiArchivio(ini, percorso, s.archivio);
    return s;
}

} // namespace zt
