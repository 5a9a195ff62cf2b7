#pragma once

#include "app/ServiziFinestra.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <functional>
#include <optional>

namespace zt {

// The version number in a browser's "--version" output ("Chromium 120.0.6099.224 built on
// ..." gives "120.0.6099.224"); empty when there is none.
QString estraiVersione(const QString& uscita);

// Runs `programma --version` and returns its version number, or "" when it cannot be run.
QString leggiVersioneBrowser(const QString& programma);

// The browser's version asked with `programma --version`. The question starts at construction
// and runs beside the rest of the start-up. Asking a browser takes a good part of a second
// (Chromium's launcher script, then Chromium itself), so the answer is kept in `fileMemoria`
// with the print of the program's file (device, inode, size, modification and change times):
// while that file is the same, versione() gives the kept answer at once and the browser, asked
// a moment later (once the window is up), only confirms it; a different answer reaches
// quandoCambia() and is kept for the next start. Without a kept answer versione() waits for the
// question (a wait on the process, no event loop) unless it has already ended: an answer that
// comes while an event loop runs (a message of the start up on the screen) is kept as it comes.
class ProvaVersioneBrowser final : public QObject, public IBrowserInstallato {
public:
    ProvaVersioneBrowser(const QString& programma, int minima, QString fileMemoria = {});
    ~ProvaVersioneBrowser() override;

    QString versione() override;
    int versioneMinima() const override { return m_minima; }
    void quandoCambia(std::function<void(const QString&)> gestore) override;

    // The print of a program's file (symbolic links followed); empty when it cannot be read.
    static QString impronta(const QString& programma);

    // How long after the kept answer was given the browser is asked to confirm it.
    static constexpr int ritardoConferma = 2000;

private:
    void domanda();
    QString risposta();
    void ricorda(const QString& versione) const;

    QProcess m_processo;
    QString m_programma;
    QString m_impronta;
    QString m_fileMemoria;
    std::optional<QString> m_versione;
    bool m_daMemoria = false;
    bool m_confermaChiesta = false;
    std::function<void(const QString&)> m_quandoCambia;
    int m_minima;
};

// The refusal text when `versione` is missing or its major number is below `minima`;
// nothing when the browser is good enough.
std::optional<QString> rifiutoVersioneBrowser(const QString& versione, int minima);

} // namespace zt
