#include "platform/chromium/IndirizziVietati.h"

#include <QSet>
#include <QUrl>

namespace zt {

bool indirizzoVietato(const QString& url) {
    const QString indirizzo = url.trimmed();
    const qsizetype duepunti = indirizzo.indexOf(QLatin1Char(':'));
    if (duepunti <= 0)
        return false; // no scheme: nothing is shown from it
    const QString schema = indirizzo.left(duepunti).toLower();
    if (schema == QLatin1String("about"))
        return !indirizzo.startsWith(QLatin1String("about:blank"), Qt::CaseInsensitive);
    if (schema == QLatin1String("data"))
        return indirizzo != kPaginaVuotaApp;
    // The browser's own frame (its address bar's suggestions) is drawn by pages of its own:
    // they are not pages a customer can reach.
    if (schema == QLatin1String("chrome") &&
        QUrl(indirizzo).host().endsWith(QLatin1String(".top-chrome")))
        return false;
    static const QSet<QString> vietati{
        QStringLiteral("file"),          QStringLiteral("filesystem"),
        QStringLiteral("chrome"),        QStringLiteral("chrome-untrusted"),
        QStringLiteral("chrome-search"), QStringLiteral("chrome-extension"),
        QStringLiteral("devtools"),      QStringLiteral("view-source")};
    return vietati.contains(schema);
}

} // namespace zt
