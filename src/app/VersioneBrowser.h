#pragma once

#include "app/ServiziFinestra.h"

#include <QProcess>
#include <QString>
#include <optional>

namespace zt {

// The version number in a browser's "--version" output ("Chromium 120.0.6099.224 built on
// ..." gives "120.0.6099.224"); empty when there is none.
QString estraiVersione(const QString& uscita);

// Runs `programma --version` and returns its version number, or "" when it cannot be run.
QString leggiVersioneBrowser(const QString& programma);

// The browser's version asked with `programma --version`. The question starts at construction
// and runs beside the rest of the start-up; versione() waits for the answer (a wait on the
// process, no event loop) and keeps it.
class ProvaVersioneBrowser final : public IBrowserInstallato {
public:
    ProvaVersioneBrowser(const QString& programma, int minima);
    ~ProvaVersioneBrowser() override;

    QString versione() override;
    int versioneMinima() const override { return m_minima; }

private:
    QProcess m_processo;
    std::optional<QString> m_versione;
    int m_minima;
};

// The refusal text when `versione` is missing or its major number is below `minima`;
// nothing when the browser is good enough.
std::optional<QString> rifiutoVersioneBrowser(const QString& versione, int minima);

} // namespace zt
