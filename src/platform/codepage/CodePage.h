#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace zt {

// The workstation's single-byte code page (windows-1252 by default), used where bytes leave or
// enter the program: card fields, manager link, shortcut files, password scrambling.
// Built on iconv, which knows every code page glibc ships.
class CodePage {
public:
    explicit CodePage(QString nome = QStringLiteral("windows-1252"));
    const QString& nome() const { return m_nome; }
    // Characters the code page cannot hold become '?'.
    QByteArray codifica(const QString& testo) const;
    // Bytes the code page does not define become U+FFFD.
    QString decodifica(const QByteArray& byte) const;
    // True when the name is a code page this system can convert.
    static bool valido(const QString& nome);

private:
    QString m_nome;
    QString m_tabella; // the 256 characters of the code page, byte order
};

} // namespace zt
