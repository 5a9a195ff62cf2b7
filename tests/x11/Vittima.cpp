/*
 * Runs a helper program on the test display and follows what it receives through a log file that
 * it writes. Input is sent with xdotool, always ending in a marker key or click; once the marker
 * shows up in the log, the lines added since the start of the call are the answer.
 */
#include "x11/Vittima.h"

#include "x11/ServerX.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QTest>

namespace zt::test {

namespace {
// In milliseconds, for each wait on the log.
constexpr int attesaMassima = 60000;
}

// Only launches the process, so call pronta() before sending input. m_log is computed from
// m_cartella, which therefore has to be declared before it in the class.
Vittima::Vittima(const QString& display, const QString& titolo, const QString& istanza,
                 const QString& classe, bool inCima)
    : m_display(display), m_log(m_cartella.filePath(QStringLiteral("vittima.log"))) {
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("DISPLAY"), display);
    m_processo.setProcessEnvironment(ambiente);
    m_processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The environment variable wins over the folder compiled in through the macro of the same
    // name.
    m_processo.start(qEnvironmentVariable("ZT_BIN_DIR", QStringLiteral(ZT_BIN_DIR)) +
                         QStringLiteral("/zt_x11_vittima"),
                     QStringList{titolo, istanza, classe, m_log} +
                         (inCima ? QStringList{QStringLiteral("incima")} : QStringList{}));
}

Vittima::~Vittima() {
    if (m_processo.state() == QProcess::NotRunning)
        return;
    m_processo.terminate();
    if (!m_processo.waitForFinished(30000)) {
        m_processo.kill();
        m_processo.waitForFinished(30000);
    }
}

bool Vittima::pronta() {
    return m_processo.waitForStarted(30000) && attendi(QStringLiteral("pronta"));
}

// A log that cannot be opened, for example because it does not exist yet, counts as having no
// lines, so attendi() simply keeps polling.
QStringList Vittima::righe() const {
    QFile f(m_log);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Counts all matching lines since the log began, not just new ones, so a caller waiting for
// another occurrence must pass the old count plus one.
bool Vittima::attendi(const QString& riga, int volte) {
    QElapsedTimer tempo;
    tempo.start();
    while (righe().count(riga) < volte) {
        if (tempo.hasExpired(attesaMassima))
            return false;
        QTest::qWait(20);
    }
    return true;
}

QStringList Vittima::dopoSegnale(const QStringList& argomenti, const QString& segnale) {
    // Both counts are taken before the input is sent. With 5 lines and 2 markers already logged,
    // it waits for the third marker and returns the lines from index 5 on, without the marker.
    const qsizetype prima = righe().size();
    const int segnaliPrima = static_cast<int>(righe().count(segnale));
    // Failures come back as a one-line list, so they show up in the caller's comparison. Empty
    // arguments send nothing and only wait.
    if (!argomenti.isEmpty() && !xdotool(m_display, argomenti))
        return {QStringLiteral("xdotool non riuscito")};
    if (!attendi(segnale, segnaliPrima + 1))
        return {QStringLiteral("segnale non ricevuto")};
    QStringList nuove = righe().mid(prima);
    nuove.removeAll(segnale);
    return nuove;
}

// The final x is the marker, so the combinations themselves should not include a plain x: its line
// would end the wait early and be dropped from the answer.
QStringList Vittima::tasti(const QStringList& combinazioni) {
    QStringList argomenti{QStringLiteral("key")};
    argomenti += combinazioni;
    argomenti << QStringLiteral("x");
    return dopoSegnale(argomenti, QStringLiteral("tasto x"));
}

QStringList Vittima::clic(const QStringList& pulsanti) {
    QStringList argomenti{QStringLiteral("mousemove"), QStringLiteral("300"),
                          QStringLiteral("250")};
    for (const QString& p : pulsanti)
        argomenti << QStringLiteral("click") << p;
    // Button 2 is the marker here, so it should not be among the buttons under test.
    argomenti << QStringLiteral("click") << QStringLiteral("2");
    return dopoSegnale(argomenti, QStringLiteral("pulsante 2"));
}

} // namespace zt::test
