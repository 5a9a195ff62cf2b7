#include "app/VersioneBrowser.h"

#include <QProcess>
#include <QRegularExpression>

namespace zt {

QString estraiVersione(const QString& uscita) {
    static const QRegularExpression numero(QStringLiteral("\\b(\\d+(?:\\.\\d+)*)\\b"));
    const QRegularExpressionMatch m = numero.match(uscita);
    return m.hasMatch() ? m.captured(1) : QString();
}

ProvaVersioneBrowser::ProvaVersioneBrowser(const QString& programma, int minima)
    : m_minima(minima) {
    if (programma.isEmpty()) {
        m_versione = QString();
        return;
    }
    m_processo.setProcessChannelMode(QProcess::SeparateChannels);
    m_processo.start(programma, {QStringLiteral("--version")});
}

ProvaVersioneBrowser::~ProvaVersioneBrowser() {
    if (m_processo.state() != QProcess::NotRunning) {
        m_processo.kill();
        m_processo.waitForFinished(5000);
    }
}

QString ProvaVersioneBrowser::versione() {
    if (m_versione)
        return *m_versione;
    m_versione = QString();
    if (!m_processo.waitForStarted(10000))
        return {};
    if (!m_processo.waitForFinished(60000)) {
        m_processo.kill();
        m_processo.waitForFinished(5000);
        return {};
    }
    m_versione = estraiVersione(QString::fromLocal8Bit(m_processo.readAllStandardOutput()));
    return *m_versione;
}

QString leggiVersioneBrowser(const QString& programma) {
    return ProvaVersioneBrowser(programma, 0).versione();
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
