#pragma once

// Waiting for the browser's answers in tests and measurements, where nothing else runs: the
// program itself never waits, it goes on in the callbacks.
#include "platform/chromium/ChromiumBrowser.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <optional>

namespace zt::test {

constexpr int kAttesaBrowser = 120000;

// Runs the main loop until `fatto` holds or the time is up.
template <typename Condizione> bool attendiCheBrowser(Condizione fatto) {
    QDeadlineTimer scadenza(kAttesaBrowser);
    while (!fatto() && !scadenza.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return fatto();
}

// The window id; throws ErroreBrowser when it could not be made.
inline qint64 apri(IBrowser& b, bool mostraMenu, const QString& url) {
    bool arrivata = false;
    std::optional<qint64> finestra;
    b.apriFinestra(mostraMenu, url, [&](std::optional<qint64> f) {
        arrivata = true;
        finestra = f;
    });
    if (!attendiCheBrowser([&] { return arrivata; }) || !finestra)
        throw ErroreBrowser("Errore durante l'avvio di Chromium.");
    return *finestra;
}

// The script's value; throws ErroreBrowser on an error.
inline QJsonValue valuta(ChromiumBrowser& b, qint64 finestra, const QString& espressione,
                         bool gestoUtente = false) {
    bool arrivata = false;
    QJsonValue valore;
    QString errore = QStringLiteral("nessuna risposta");
    b.valuta(finestra, espressione, gestoUtente, [&](const QJsonValue& v, const QString& e) {
        arrivata = true;
        valore = v;
        errore = e;
    });
    attendiCheBrowser([&] { return arrivata; });
    if (!errore.isEmpty())
        throw ErroreBrowser(errore.toStdString());
    return valore;
}

inline QStringList indirizziPagine(ChromiumBrowser& b) {
    bool arrivata = false;
    QStringList indirizzi;
    b.indirizziPagine([&](const QStringList& i) {
        arrivata = true;
        indirizzi = i;
    });
    attendiCheBrowser([&] { return arrivata; });
    return indirizzi;
}

} // namespace zt::test
