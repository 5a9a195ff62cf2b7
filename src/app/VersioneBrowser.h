#pragma once

#include <QString>
#include <optional>

namespace zt {

// The version number in a browser's "--version" output ("Chromium 120.0.6099.224 built on
// ..." gives "120.0.6099.224"); empty when there is none.
QString estraiVersione(const QString& uscita);

// Runs `programma --version` and returns its version number, or "" when it cannot be run.
QString leggiVersioneBrowser(const QString& programma);

// The refusal text when `versione` is missing or its major number is below `minima`;
// nothing when the browser is good enough.
std::optional<QString> rifiutoVersioneBrowser(const QString& versione, int minima);

} // namespace zt
