/*
 * Turns fields into CSV lines, each field passing through campoCsv() before being joined, and
 * writes the finished text to disk in one go.
 */
#include "gestore/archivio/Csv.h"

#include "gestore/archivio/Operazione.h"

#include <QSaveFile>

namespace zt::gestore {

QString campoCsv(const QString& campo) {
    QString c = campo;
    static const QString iniziPericolosi = QStringLiteral("=+-@\t\r");
    // Done before the quoting, so that the apostrophe ends up inside the quotes: =A1;"x" becomes
    // "'=A1;""x""". A negative number such as -5,00 gets the apostrophe too.
    if (!c.isEmpty() && iniziPericolosi.contains(c.front()))
        c.prepend(QLatin1Char('\''));
    if (c.contains(QLatin1Char(';')) || c.contains(QLatin1Char('"')) ||
        c.contains(QLatin1Char('\n')) || c.contains(QLatin1Char('\r'))) {
        c.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        c = QLatin1Char('"') + c + QLatin1Char('"');
    }
    return c;
}

QString rigaCsv(const QStringList& campi) {
    QStringList fuori;
    for (const QString& c : campi)
        fuori << campoCsv(c);
    return fuori.join(QLatin1Char(';')) + QStringLiteral("\r\n");
}

void salvaCsv(const QString& percorso, const QString& testo) {
    QSaveFile file(percorso);
    const QByteArray dati = QByteArray("\xEF\xBB\xBF") + testo.toUtf8();
    // The steps run in order and stop at the first failure; a short write counts as one. Without a
    // successful commit() an existing file keeps its old content.
    if (!file.open(QIODevice::WriteOnly) || file.write(dati) != dati.size() || !file.commit())
        throw ErroreDati(QStringLiteral("Impossibile scrivere il file %1: %2")
                             .arg(percorso, file.errorString()));
}

} // namespace zt::gestore
