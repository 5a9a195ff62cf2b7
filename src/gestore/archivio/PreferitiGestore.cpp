/*
 * Reads the favourites and replaces them as a whole, with an optimistic check against changes made
 * elsewhere. The caller keeps the list from elenco() and hands it back to salva() with the edited
 * one. salva() validates each new row, compares the stored list with the one first read, then
 * deletes and reinserts everything before it confirms.
 */
#include "gestore/archivio/PreferitiGestore.h"

#include "archive/Archivio.h"
#include "gestore/archivio/Operazione.h"

namespace zt::gestore {

namespace {
// Order counts: the same favourites in another sequence are a difference. The size test comes
// first so that b[i] stays in range.
bool stessi(const QList<RigaPreferito>& a, const QList<RigaPreferito>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].Sito != b[i].Sito || a[i].Url != b[i].Url)
            return false;
    return true;
}
} // namespace

PreferitiGestore::PreferitiGestore(Archivio& archivio) : m_archivio(archivio) {}

QList<RigaPreferito> PreferitiGestore::elenco() {
    Operazione op(m_archivio);
    return m_archivio.preferiti();
}

QString PreferitiGestore::problema(const RigaPreferito& p) {
    // Every login writes "<Sito>.url": a name a file cannot have would stop every login.
    static const QString vietati = QStringLiteral("\\/:*?\"<>|");
    if (p.Sito.trimmed().isEmpty())
        return QStringLiteral("Indicare il nome del preferito.");
    if (p.Sito.size() > 255)
        return QStringLiteral("Il nome del preferito \"%1\" supera i 255 caratteri.").arg(p.Sito);
    // Codes below 32 are control characters such as tab and newline, refused along with the listed
    // punctuation.
    for (const QChar c : p.Sito)
        if (vietati.contains(c) || c.unicode() < 32)
            return QStringLiteral("Il nome del preferito \"%1\" non può contenere i caratteri "
                                  "\\ / : * ? \" < > |")
                .arg(p.Sito);
    if (p.Url.trimmed().isEmpty())
        return QStringLiteral("Indicare l'indirizzo del preferito \"%1\".").arg(p.Sito);
    for (const QChar c : p.Url)
        if (c.unicode() < 32)
            return QStringLiteral("L'indirizzo del preferito \"%1\" contiene caratteri non "
                                  "validi.")
                .arg(p.Sito);
    return {};
}

void PreferitiGestore::salva(const QList<RigaPreferito>& letti, const QList<RigaPreferito>& nuovi) {
    // The whole list is checked before the transaction begins, so one bad entry refuses the save
    // before the archive is touched.
    for (const RigaPreferito& p : nuovi)
        if (const QString errore = problema(p); !errore.isEmpty())
            throw ErroreDati(errore);
    Operazione op(m_archivio);
    m_archivio.iniziaTransazione();
    // The comparison runs inside the transaction and before the DELETE, so a mismatch leaves
    // before this call has changed a row.
    if (!stessi(m_archivio.preferiti(), letti))
        throw ErroreDati(QStringLiteral("I preferiti sono stati cambiati da un'altra postazione: "
                                        "ricaricarli e ripetere la modifica."));
    QSqlQuery togli = op.prepara(QStringLiteral("DELETE FROM TabPreferiti"));
    op.esegui(togli);
    for (const RigaPreferito& p : nuovi) {
        QSqlQuery metti =
            op.prepara(QStringLiteral("INSERT INTO TabPreferiti (Sito, URL) VALUES (:s, :u)"));
        // Stored values are trimmed, so after a save take `letti` from elenco() again: an
        // untrimmed `nuovi` passed back as `letti` would not match.
        metti.bindValue(QStringLiteral(":s"), p.Sito.trimmed());
        metti.bindValue(QStringLiteral(":u"), p.Url.trimmed());
        op.esegui(metti);
    }
    m_archivio.conferma();
}

} // namespace zt::gestore
