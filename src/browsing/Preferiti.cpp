#include "browsing/Navigazione.h"

#include "config/TClientConfig.h"
#include "core/StatoFinestra.h"
#include "platform/codepage/CodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zt {

namespace {

void creaCartella(const QString& cartella) {
    if (!QFileInfo(cartella).isDir() && !QDir().mkdir(cartella))
        throw ErrorePreferiti(
            QStringLiteral("Impossibile creare la cartella %1.").arg(cartella).toStdString());
}

[[noreturn]] void erroreFile(const QString& file) {
    throw ErrorePreferiti(
        QStringLiteral("Impossibile scrivere il file %1.").arg(file).toStdString());
}

// The shortcut's path for a site name; empty when the name could not name a file inside the
// links folder. A backslash names a subfolder, as it always has; characters that a file name
// may not hold, and names that would leave the links folder, are refused.
QString percorsoScorciatoia(const QString& collegamenti, const QString& sito) {
    static const QString vietati = QStringLiteral("/:*?\"<>|");
    for (const QChar c : sito)
        if (vietati.contains(c) || c.unicode() < 0x20)
            return {};
    QString relativo = sito;
    relativo.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (relativo.startsWith(QLatin1Char('/')))
        return {};
    const QString percorso =
        QDir::cleanPath(collegamenti + QLatin1Char('/') + relativo + QStringLiteral(".url"));
    if (!percorso.startsWith(collegamenti + QLatin1Char('/')))
        return {};
    return percorso;
}

} // namespace

void Navigazione::CreaPreferiti() {
    const QList<RigaPreferito> righe = m_s.preferiti();
    const QString p = m_s.client.cartellaProgramma();
    const QString preferiti = QDir::cleanPath(p + QStringLiteral("/Preferiti"));
    const QString collegamenti = preferiti + QStringLiteral("/Preferiti");
    creaCartella(preferiti);
    creaCartella(collegamenti);
    m_s.sessione.stato().UrlPreferiti.clear();

    const QByteArray fine("\r\n");
    const QByteArray iconFile =
        m_s.codePage.codifica(QStringLiteral("IconFile=") +
                              QDir::cleanPath(p + QStringLiteral("/Preferiti/Preferiti.ico")));
    QList<IBrowser::Preferito> scritti;
    for (const RigaPreferito& riga : righe) {
        const QString percorso = percorsoScorciatoia(collegamenti, riga.Sito);
        QFile file(percorso);
        if (percorso.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            erroreFile(collegamenti + QLatin1Char('/') + riga.Sito + QStringLiteral(".url"));
        const QByteArray testa =
            "[InternetShortcut]" + fine + "URL=" + m_s.codePage.codifica(riga.Url) + fine;
        if (file.write(testa) != testa.size())
            erroreFile(percorso);
        m_s.sessione.stato().UrlPreferiti << maiuscole(riga.Url);
        const QByteArray coda = iconFile + fine + "IconIndex=0" + fine;
        if (file.write(coda) != coda.size() || !file.flush())
            erroreFile(percorso);
        file.close();
        if (file.error() != QFileDevice::NoError)
            erroreFile(percorso);
        scritti.append({riga.Sito, riga.Url});
    }
    // Sorted for the page filter once per login, not at the customer's first page.
    m_indice.segui(m_s.sessione.stato().UrlPreferiti);
    if (m_browser)
        m_browser->impostaPreferiti(scritti);
}

} // namespace zt
