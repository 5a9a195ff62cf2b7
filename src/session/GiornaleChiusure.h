#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace zt {

class Archivio;

// A settlement the archive could not take at logout: applied later, exactly once.
struct ChiusuraInSospeso {
    qint32 IDSessione = 0;
    qint32 IDUtente = 0;
    QDateTime Fine;
    QString Log;
    bool chiudiSessione = true;    // close the session row (false: the manager closed it)
    double importo = 0.0;          // last slice of time to debit
    bool azzeraSeNegativo = false; // prepaid user whose balance may not end below 0

    bool operator==(const ChiusuraInSospeso&) const = default;
};

// Local journal of settlements, kept beside the workstation settings so that a logout during an
// archive outage loses no money and charges nothing twice.
//
// Each entry is applied in its own transaction. An entry that closes a session row is applied
// only while that row is still open, so it is idempotent even if the program stops between the
// commit and the rewrite of the journal. Every write of the file is atomic.
class GiornaleChiusure {
public:
    static constexpr const char* nomeFile = "ChiusureInSospeso.json";

    explicit GiornaleChiusure(QString cartella);

    QString percorsoFile() const;
    // The entries in the file; an unreadable file reads as none and is never overwritten.
    QList<ChiusuraInSospeso> voci() const;
    bool vuoto() const { return voci().isEmpty(); }
    // Appends an entry. Throws ErroreScrittura.
    void aggiungi(const ChiusuraInSospeso& voce);
    // Applies every entry on the open archive. An entry whose transaction fails stays for the
    // next time. Returns how many entries left the journal.
    int applica(Archivio& archivio);

private:
    void scrivi(const QList<ChiusuraInSospeso>& voci) const;
    void mettiDaParteIlleggibile() const;
    static void applicaVoce(Archivio& archivio, const ChiusuraInSospeso& voce);

    QString m_cartella;
};

} // namespace zt
