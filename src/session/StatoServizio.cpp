/*
 * Holds one flag in memory, loaded from a small file at construction and rewritten there on each
 * change.
 */
#include "session/StatoServizio.h"

#include "platform/files/FileAtomico.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zt {

StatoServizio::StatoServizio(QString percorso) : m_percorso(std::move(percorso)) {
    QFile file(m_percorso);
    // Trimming drops the newline that imposta() writes: "1\n" gives true, "0\n" or an empty file
    // false.
    if (file.open(QIODevice::ReadOnly))
        m_fuori = file.read(16).trimmed() == "1";
}

bool StatoServizio::imposta(bool fuori) {
    m_fuori = fuori;
    try {
        QDir().mkpath(QFileInfo(m_percorso).absolutePath());
        scriviFileAtomico(m_percorso, fuori ? QByteArray("1\n") : QByteArray("0\n"));
        return true;
    } catch (const ErroreScrittura&) {
        return false;
    }
}

} // namespace zt
