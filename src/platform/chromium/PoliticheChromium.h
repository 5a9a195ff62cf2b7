#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace zt {

class IMessaggi;

// Whether the managed policies that keep the customer inside the browser are in force: the file
// the workstation's package installs where Chromium reads managed policies, holding the keys that
// shut the file choosers, the workstation's files, the browser's own pages and printing to a file.
// Without them Ctrl+O and Ctrl+S open a file chooser on the workstation's disk.
namespace politicheChromium {

// What is missing, one Italian phrase each; empty when the policies are in force.
QStringList mancanze(const QString& percorso);

// The browser's own opener (`xdg-open` in `cartella`, ahead of the system's on its PATH): what
// keeps a downloaded file from being opened, or shown in its folder, from the browser.
QStringList mancanzeApritore(const QString& cartella);

// The short text the operator's station shows on the workstation's row.
QString testoStazione();

// Checks the file and the browser's opener at start. When they are not in force the operator is
// told through `messaggi` (a notice: the workstation stays usable), `registro` gets one line for
// the log, and the station's text is given back; empty when they are in force.
QString controlla(const QString& percorso, const QString& cartellaApritore, IMessaggi& messaggi,
                  const std::function<void(const QString&)>& registro);

} // namespace politicheChromium
} // namespace zt
