#pragma once

#include <QByteArray>
#include <QString>

#include "config/TConfig.h"

namespace zt::test {

// Writes bytes to a file, creating folders; fails the test on error.
void scriviFile(const QString& percorso, const QByteArray& contenuto);
QByteArray leggiFile(const QString& percorso);
// The shipped installation settings file.
QString installazioneStandard();

// The scrambling key of the shipped installation settings.
inline const QString kChiaveProva = QStringLiteral("whFrGHOvIO7iWo1eJqfIscpTJXgP");

// Shared settings of a test workstation read from `cartellaArchivi`, with the administrator
// password "pw" by default.
inline TConfig configDiProva(const QString& cartellaArchivi, const CodePage& codePage,
                             const IRegionalSettings& regionali, const ISystemInfo& sistema) {
    return TConfig(cartellaArchivi, QStringLiteral("pw"), kChiaveProva, codePage, regionali,
                   sistema);
}

} // namespace zt::test
