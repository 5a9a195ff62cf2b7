#include "app/VersioneBrowser.h"

#include <QProcess>
#include <QRegularExpression>

namespace zt {

QString estraiVersione(const QString& uscita) {
    static const QRegularExpression numero(QStringLiteral("\\b(\\d+(?:\\.\\d+)*)\\b"));
    const QRegularExpressionMatch m = numero.match(uscita);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString leggiVersioneBrowser(const QString& programma) {
    if (programma.isEmpty())
        return {};
    QProcess processo;
    processo.setProcessChannelMode(QProcess::SeparateChannels);
    processo.start(programma, {QStringLiteral("--version")});
    if (!processo.waitForStarted(10000))
        return {};
    if (!processo.waitForFinished(60000)) {
        processo.kill();
        processo.waitForFinished(5000);
        return {};
    }
    return estraiVersione(QString::fromLocal8Bit(processo.readAllStandardOutput()));
}

std::optional<QString> rifiutoVersioneBrowser(const QString& versione, int minima) {
    bool ok = false;
    const int maggiore = versione.section(QLatin1Char('.'), 0, 0).toInt(&ok);
    if (ok && maggiore >= minima)
        return std::nullopt;
    return QStringLiteral("Impossibile avviare Zentorival Explorer. E' richiesta la presenza di "
                          "Chromium %1 mentre sul sistema risulta installata la versione %2")
        .arg(minima)
        .arg(versione);
}

} // namespace zt
