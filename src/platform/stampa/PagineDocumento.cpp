/*
 * Finds a document's page count by looking at its first bytes, not at its file name: PostScript is
 * scanned line by line for its page comment, PDF is opened with poppler, and the rest gives
 * nothing. A count below 1 also becomes nothing, so a caller that gets a number gets at least 1.
 */
#include "platform/stampa/PagineDocumento.h"

#include <QFile>
#include <QRegularExpression>
#include <memory>
#include <poppler/cpp/poppler-document.h>

namespace zt {

namespace {

std::optional<int> paginePostScript(QFile& file) {
    // The document-structuring comment; "(atend)" sends the reader to the trailer.
    static const QRegularExpression pagine(QStringLiteral("^%%Pages:\\s*(\\d+)\\s*$"));
    std::optional<int> trovate;
    while (!file.atEnd()) {
        // The cap keeps a file without line breaks from being read in whole. "%%Pages: 12" gives
        // 12.
        const QString riga = QString::fromLatin1(file.readLine(4096)).trimmed();
        const auto m = pagine.match(riga);
        if (m.hasMatch())
            trovate = m.captured(1).toInt(); // the last one wins, as the trailer's does
    }
    return trovate;
}

} // namespace

std::optional<int> pagineDocumento(const QString& percorso) {
    QFile file(percorso);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // peek leaves the position at the start, so the PostScript scan still sees the first line.
    const QByteArray inizio = file.peek(8);
    if (inizio.startsWith("%!PS")) {
        const auto n = paginePostScript(file);
        return n && *n > 0 ? n : std::nullopt;
    }
    if (!inizio.startsWith("%PDF-"))
        return std::nullopt;
    file.close();
    const std::unique_ptr<poppler::document> documento(
        poppler::document::load_from_file(percorso.toStdString()));
    if (!documento || documento->is_locked())
        return std::nullopt;
    const int n = documento->pages();
    return n > 0 ? std::optional<int>(n) : std::nullopt;
}

} // namespace zt
