#include "app/VersioneBrowser.h"

#include "config/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <sys/stat.h>

namespace zt {

namespace {

bool cifra(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Of a word: ASCII letters, digits and the underscore.
bool parola(QChar c) {
    return cifra(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('_');
}

} // namespace

// The first number with dots ("156.0.8078.73") that stands as a word of its own: ASCII digits
// after a character that is no ASCII letter, digit or underscore, taken as far as its dotted groups
// go while it still ends before such a character.
QString estraiVersione(const QString& uscita) {
    const qsizetype n = uscita.size();
    for (qsizetype inizio = 0; inizio < n; ++inizio) {
        if (!cifra(uscita[inizio]) || (inizio > 0 && parola(uscita[inizio - 1])))
            continue;
        qsizetype i = inizio, fine = -1;
        while (true) {
            while (i < n && cifra(uscita[i]))
                ++i;
            if (i == n || !parola(uscita[i]))
                fine = i; // the longest ending so far that is a word's end
            if (i + 1 < n && uscita[i] == QLatin1Char('.') && cifra(uscita[i + 1]))
                ++i;
            else
                break;
        }
        if (fine > inizio)
            return uscita.mid(inizio, fine - inizio);
    }
    return {};
}

QString ProvaVersioneBrowser::impronta(const QString& programma) {
    struct stat st {};
    if (programma.isEmpty() || ::stat(QFile::encodeName(programma).constData(), &st) != 0)
        return {};
    return QStringLiteral("%1 %2:%3 %4 %5.%6 %7.%8")
        .arg(QFileInfo(programma).canonicalFilePath())
        .arg(st.st_dev)
        .arg(st.st_ino)
        .arg(st.st_size)
        .arg(st.st_mtim.tv_sec)
        .arg(st.st_mtim.tv_nsec)
        .arg(st.st_ctim.tv_sec)
        .arg(st.st_ctim.tv_nsec);
}

ProvaVersioneBrowser::ProvaVersioneBrowser(const QString& programma, int minima,
                                           QString fileMemoria)
    : m_fileMemoria(std::move(fileMemoria)), m_minima(minima) {
    if (programma.isEmpty()) {
        m_versione = QString();
        return;
    }
    m_impronta = impronta(programma);
    if (!m_fileMemoria.isEmpty() && !m_impronta.isEmpty()) {
        QFile f(m_fileMemoria);
        if (f.open(QIODevice::ReadOnly)) {
            const QStringList righe = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            // Only an accepted version is taken from memory: a refusal always waits for the
            // browser's own answer.
            if (righe.size() >= 2 && righe[0] == m_impronta &&
                !rifiutoVersioneBrowser(righe[1], minima)) {
                m_versione = righe[1];
                m_daMemoria = true;
            }
        }
    }
    m_processo.setProcessChannelMode(QProcess::SeparateChannels);
    QObject::connect(&m_processo, &QProcess::finished, this, [this] {
        const QString nuova = risposta();
        // The first answer is kept whenever it comes: an event loop running before versione()
        // (a message box of the start) sees the question end, and afterwards there is no
        // process left to wait for.
        if (!m_daMemoria) {
            if (!m_versione) {
                m_versione = nuova;
                ricorda(nuova);
            }
            return;
        }
        // The answer confirms (or corrects) the kept one while the program runs.
        if (nuova == *m_versione)
            return;
        ricorda(nuova);
        m_versione = nuova;
        if (m_quandoCambia)
            m_quandoCambia(nuova);
    });
    m_programma = programma;
    // With a kept answer the question waits until the window is up: Chromium's start would
    // otherwise take the processor from the client's own start.
    if (!m_daMemoria)
        domanda();
}

void ProvaVersioneBrowser::domanda() {
    if (m_processo.state() == QProcess::NotRunning)
        m_processo.start(m_programma, {QStringLiteral("--version")});
}

ProvaVersioneBrowser::~ProvaVersioneBrowser() {
    // A question cut short answers nothing worth keeping or telling.
    QObject::disconnect(&m_processo, nullptr, this, nullptr);
    if (m_processo.state() != QProcess::NotRunning) {
        m_processo.kill();
        m_processo.waitForFinished(5000);
    }
}

QString ProvaVersioneBrowser::versione() {
    if (m_daMemoria && !m_confermaChiesta) {
        m_confermaChiesta = true;
        QTimer::singleShot(ritardoConferma, this, [this] { domanda(); });
    }
    if (m_versione)
        return *m_versione;
    // The question is still going: its end, seen by the wait, is kept by the handler above.
    if (m_processo.state() != QProcess::NotRunning && !m_processo.waitForFinished(60000)) {
        m_processo.kill();
        m_processo.waitForFinished(5000);
    }
    // A browser that could not be started, or did not answer in time, has no version.
    if (!m_versione)
        m_versione = QString();
    return *m_versione;
}

void ProvaVersioneBrowser::quandoCambia(std::function<void(const QString&)> gestore) {
    m_quandoCambia = std::move(gestore);
}

QString ProvaVersioneBrowser::risposta() {
    if (m_processo.exitStatus() != QProcess::NormalExit)
        return {};
    return estraiVersione(QString::fromLocal8Bit(m_processo.readAllStandardOutput()));
}

void ProvaVersioneBrowser::ricorda(const QString& versione) const {
    if (m_fileMemoria.isEmpty() || m_impronta.isEmpty())
        return;
    try {
        QDir().mkpath(QFileInfo(m_fileMemoria).absolutePath());
        scriviFileAtomico(m_fileMemoria, (m_impronta + QLatin1Char('\n') + versione).toUtf8());
    } catch (const ErroreScrittura&) {
        // Without a kept answer the next start asks the browser again.
    }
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
