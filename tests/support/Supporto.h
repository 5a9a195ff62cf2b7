#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include "config/TConfig.h"

namespace zt::test {

// Writes bytes to a file, creating folders; fails the test on error.
void scriviFile(const QString& percorso, const QByteArray& contenuto);
QByteArray leggiFile(const QString& percorso);
// The shipped installation settings file.
QString installazioneStandard();

// A loopback address 127.x.y.z of the test's own: `ascolta` binds a fixed port there (the
// workstations' manager port), which then clashes with no other test on the machine. Empty when
// `ascolta` failed on 100 random addresses.
QString loopbackLibero(const std::function<bool(const QString& indirizzo)>& ascolta);

// Runs `prova` as an ordinary account, as the kiosk account runs the client. As root (CI) it runs
// in a child process that hands `cartella` over to the account "nobody" and drops every
// privilege first, so that permission checks really apply. True when `prova` returned true.
bool comeUtenteComune(const QString& cartella, const std::function<bool()>& prova);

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
