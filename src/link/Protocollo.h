#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace zt {
class CodePage;
}

// The manager link's messages. On the wire a message is a group of lines "name=value"; the sender
// ends every line with CR LF. Every message has a "TipoMessaggio" line; the credit carries its
// amount in a "Valore" line, a decimal number with the workstation's own decimal separator.
namespace zt::collegamento {

inline constexpr quint16 portaPredefinita = 9393;

// Workstation to manager: a user has logged in (TipoMessaggio=1).
struct Login {
    bool operator==(const Login&) const = default;
};
// Workstation to manager: the session has ended (TipoMessaggio=2).
struct Logout {
    bool operator==(const Logout&) const = default;
};
// Manager to workstation: close the current session (TipoMessaggio=3).
struct ChiusuraSessione {
    bool operator==(const ChiusuraSessione&) const = default;
};
// Manager to workstation: credit added to the current user, in euro (TipoMessaggio=6).
struct Credito {
    double importo = 0;
    bool operator==(const Credito&) const = default;
};
// Any other type number: the receiving side ignores it.
struct AltroTipo {
    qint32 tipo = 0;
    bool operator==(const AltroTipo&) const = default;
};

// The messages below are the station's handshake and what it opens. Older managers never send a
// Presentazione, so a workstation that has not received one sends them nothing new; older
// workstations ignore every one of these types, so the station may announce itself to anybody.

// Manager to workstation, first thing on a connection: a station that knows the messages below
// (TipoMessaggio=100, "Versione" = the handshake's version, 1).
//
// A station that holds the shop key adds "Sfida": 32 fresh random bytes in hexadecimal, for the
// workstation's proof (see Prova); without a key the announcement is exactly the older one.
struct Presentazione {
    qint32 versione = 1;
    QByteArray sfida; // raw bytes; empty: the station has no key
    bool operator==(const Presentazione&) const = default;
};
// Workstation to manager, in answer to a Presentazione: who it is (TipoMessaggio=101,
// "Computer", "Versione" = program version, "MAC" = network card address for Wake-on-LAN,
// "AA:BB:CC:DD:EE:FF", empty when unknown, "FuoriServizio" = 0 or 1).
struct Identita {
    QString computer;
    QString versione;
    QString mac;
    bool fuoriServizio = false;
    bool operator==(const Identita&) const = default;
};
// Manager to workstation: keep-alive (TipoMessaggio=102); the workstation answers Presente.
struct Verifica {
    bool operator==(const Verifica&) const = default;
};
// Workstation to manager: the answer to a Verifica (TipoMessaggio=103).
struct Presente {
    bool operator==(const Presente&) const = default;
};
// Manager to workstation: a text for the customer (TipoMessaggio=104, "Testo", "Secondi" = how
// long it stays on screen at most).
struct Avviso {
    QString testo;
    qint32 secondi = 0;
    bool operator==(const Avviso&) const = default;
};
// Manager to workstation: out of service or back in service (TipoMessaggio=105, "Stato" = 1 out
// of service, 0 in service).
struct Servizio {
    bool fuoriServizio = false;
    bool operator==(const Servizio&) const = default;
};
// Manager to workstation: switch the computer off (TipoMessaggio=106) or restart it (107).
struct Spegnimento {
    bool riavvio = false;
    bool operator==(const Spegnimento&) const = default;
};

// The shop key's handshake and tags (link/Firma.h): only between a station and a workstation that
// both hold a key; older peers ignore these types like any unknown one.

// Workstation to station, in answer to a Presentazione with a Sfida (TipoMessaggio=108):
// "Risposta" = its proof over both challenges, "Sfida" = its own fresh challenge.
struct Prova {
    QByteArray risposta;
    QByteArray sfida;
    bool operator==(const Prova&) const = default;
};
// Station to workstation, in answer to a right Prova (TipoMessaggio=109): "Risposta" = the
// station's proof over both challenges.
struct Conferma {
    QByteArray risposta;
    bool operator==(const Conferma&) const = default;
};
// Either way, after both proofs: one message of the types above with its tag (TipoMessaggio=110,
// "Contatore" = 1, 2, ... per direction and connection, "Contenuto" = the message's exact bytes
// in Base64, "Firma" = the tag).
struct Firmato {
    quint64 contatore = 0;
    QByteArray contenuto;
    QByteArray firma;
    bool operator==(const Firmato&) const = default;
};

// Workstation to station, after its Identita: something the operator must know of the
// workstation's own state, shown on its row at the desk (TipoMessaggio=111, "Testo"; an empty
// text: nothing to tell any more). Older stations ignore the type.
struct Avvertenza {
    QString testo;
    bool operator==(const Avvertenza&) const = default;
};

using Messaggio = std::variant<Login, Logout, ChiusuraSessione, Credito, AltroTipo, Presentazione,
                               Identita, Verifica, Presente, Avviso, Servizio, Spegnimento, Prova,
                               Conferma, Firmato, Avvertenza>;

// What one received request says.
struct Lettura {
    // Nothing when the request has no "TipoMessaggio" line, its value is empty, or it is wrong.
    std::optional<Messaggio> messaggio;
    // When the request is wrong: the conversion error's text, as the general error report shows it.
    QString errore;
};

// Reads one request given as its lines. The first line named "TipoMessaggio" (letter case
// ignored) gives the type; a credit's amount comes from the first "Valore" line. Values lose
// blanks and control characters at both ends. Lines without "=" never match a name.
Lettura leggiRichiesta(const QStringList& righe, QChar separatoreDecimale);

// The lines of a message, without line ends. Amounts have at least two decimals and at most four
// (the archive's precision), with the given separator and no thousands separator; the amount
// must be finite.
QStringList righe(const Messaggio& messaggio, QChar separatoreDecimale);

// The bytes that carry these lines: each one in the code page and ended by CR LF.
QByteArray codificaRighe(const QStringList& righe, const CodePage& codePage);
QByteArray codifica(const Messaggio& messaggio, QChar separatoreDecimale, const CodePage& codePage);

// Whether a line is named `nome` (the part before its first "=", letter case ignored).
bool haNome(const QString& riga, QStringView nome);
// The value of the first line named `nome`, trimmed; nothing when no line has that name.
std::optional<QString> valore(const QStringList& righe, QStringView nome);

inline constexpr QStringView nomeTipo = u"TipoMessaggio";
inline constexpr QStringView nomeValore = u"Valore";
inline constexpr QStringView nomeVersione = u"Versione";
inline constexpr QStringView nomeComputer = u"Computer";
inline constexpr QStringView nomeMac = u"MAC";
inline constexpr QStringView nomeFuoriServizio = u"FuoriServizio";
inline constexpr QStringView nomeTesto = u"Testo";
inline constexpr QStringView nomeSecondi = u"Secondi";
inline constexpr QStringView nomeStato = u"Stato";
inline constexpr QStringView nomeSfida = u"Sfida";
inline constexpr QStringView nomeRisposta = u"Risposta";
inline constexpr QStringView nomeContatore = u"Contatore";
inline constexpr QStringView nomeContenuto = u"Contenuto";
inline constexpr QStringView nomeFirma = u"Firma";
// Bytes of a challenge, of a proof and of a tag.
inline constexpr qsizetype lunghezzaSfida = 32;
inline constexpr qsizetype lunghezzaFirma = 32;

// The lines a request of this type must hold before it is complete (a credit waits for its
// "Valore"); none for types without further lines and for unknown ones.
QList<QStringView> righeRichieste(qint32 tipo);

// A text as a message carries it: line ends and other control characters become blanks, so
// nothing typed can forge a second line; at most `massimo` characters.
QString testoSuUnaRiga(const QString& testo, qsizetype massimo = 1000);

} // namespace zt::collegamento
