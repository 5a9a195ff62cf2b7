#pragma once

#include <QByteArray>
#include <QChar>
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

using Messaggio = std::variant<Login, Logout, ChiusuraSessione, Credito, AltroTipo>;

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

} // namespace zt::collegamento
