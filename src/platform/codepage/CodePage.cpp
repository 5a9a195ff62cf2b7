/*
 * Converts text to and from a single-byte code page through a 256-entry table that the constructor
 * fills once with iconv. decodifica indexes the table by byte, while codifica searches it for the
 * character and takes the position as the byte.
 */
#include "platform/codepage/CodePage.h"

#include <iconv.h>

namespace zt {
namespace {

// Decodes one byte through iconv; U+FFFD when the code page leaves it undefined.
QChar decodificaByte(iconv_t cd, unsigned char b) {
    char in[1] = {static_cast<char>(b)};
    char out[8] = {};
    char* pin = in;
    char* pout = out;
    size_t inLeft = 1;
    size_t outLeft = sizeof out;
    // Resets the converter, so a byte that failed earlier cannot affect this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &pin, &inLeft, &pout, &outLeft) == static_cast<size_t>(-1))
        return QChar(0xFFFD);
    const QString s = QString::fromUtf8(out, static_cast<qsizetype>(sizeof out - outLeft));
    // Anything but exactly one UTF-16 unit becomes U+FFFD, which keeps one table entry per byte.
    return s.size() == 1 ? s.at(0) : QChar(0xFFFD);
}

} // namespace

CodePage::CodePage(QString nome) : m_nome(std::move(nome)) {
    iconv_t cd = iconv_open("UTF-8", m_nome.toLatin1().constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("Code page sconosciuta: " + m_nome.toStdString());
    m_tabella.reserve(256);
    for (int b = 0; b < 256; ++b)
        m_tabella.append(decodificaByte(cd, static_cast<unsigned char>(b)));
    iconv_close(cd);
}

bool CodePage::valido(const QString& nome) {
    iconv_t cd = iconv_open("UTF-8", nome.toLatin1().constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(cd);
    return true;
}

QByteArray CodePage::codifica(const QString& testo) const {
    QByteArray out;
    out.reserve(testo.size());
    for (QChar c : testo) {
        // U+FFFD marks undefined slots, so searching for it could return one of their bytes. In
        // windows-1252 the euro sign is found at 128, byte 0x80.
        const qsizetype i = (c == QChar(0xFFFD)) ? -1 : m_tabella.indexOf(c);
        out.append(i < 0 ? '?' : static_cast<char>(i));
    }
    return out;
}

QString CodePage::decodifica(const QByteArray& byte) const {
    QString out;
    out.reserve(byte.size());
    for (char b : byte)
        out.append(m_tabella.at(static_cast<unsigned char>(b)));
    return out;
}

} // namespace zt
