/*
 * Lists the network's computers from the configured names or, when those are all blank, from the
 * subfolders of the root folder.
 */
#include "platform/network/IVicinatoRete.h"

#include <QDir>
#include <QFileInfo>

namespace zt {

VicinatoReteLinux::VicinatoReteLinux(QStringList computerRete, QString radiceRete)
    : m_computerRete(std::move(computerRete)), m_radiceRete(std::move(radiceRete)) {}

QStringList VicinatoReteLinux::elencaComputer() {
    QStringList nomi;
    for (const QString& nome : m_computerRete)
        if (!nome.trimmed().isEmpty())
            nomi << nome.trimmed();
    if (!nomi.isEmpty())
        return nomi;
    const QFileInfo radice(m_radiceRete);
    // Tested before readability, so that a missing folder gives an empty list and does not reach
    // the throw below.
    if (!radice.exists())
        return {};
    if (!radice.isDir() || !radice.isReadable())
        throw ErroreRete(QStringLiteral("Impossibile leggere i computer della rete in %1")
                             .arg(m_radiceRete)
                             .toStdString());
    return QDir(m_radiceRete).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace zt
