#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

namespace zt {

class Archivio;

// A fresh identifier for a settlement.
QString nuovoIdVoce();
// The archive's key of the end of the time a session's periodic debits charged.
QString idAddebitiSessione(qint32 idSessione, qint32 idUtente);

// A settlement of a logout, written to the journal before the archive takes it: applied exactly
// once, at logout or later.
struct ChiusuraInSospeso {
    QString IDVoce = nuovoIdVoce(); // recorded in the archive with the debit
    qint32 IDSessione = 0;
    qint32 IDUtente = 0;
    QDateTime Fine;
    QString Log;
    bool chiudiSessione = true;    // close the session row (false: the manager closed it)
    double importo = 0.0;          // last slice of time to debit
    bool azzeraSeNegativo = false; // prepaid user whose balance may not end below 0
    // Set for the settlement of a session whose client died: `importo` charges the time from
    // `AddebitatoFino` to `Fine` at `CostoOrario`, unless the archive (`IDAddebiti`) shows a
    // periodic debit that charged further, committed after the workstation last wrote down.
    QString IDAddebiti;
    QDateTime AddebitatoFino;
    double CostoOrario = 0.0;

    bool operator==(const ChiusuraInSospeso&) const = default;
};

// Local journal of settlements, kept beside the workstation settings so that a logout during an
// archive outage loses no money and charges nothing twice.
//
// Each entry is applied in its own transaction, which also records the entry's identifier in the
// archive; an entry already recorded is dropped without a debit. So a stop at any moment, even
// between the commit and the rewrite of the journal, charges nothing twice and loses nothing.
// Every write of the file is atomic.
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
    // Removes the entry with that identifier, once the archive has taken it. Throws
    // ErroreScrittura.
    void togli(const QString& idVoce);
    // Applies every entry but `tranne` on the open archive. An entry whose transaction fails
    // stays for the next time. Returns how many entries left the journal.
    int applica(Archivio& archivio, const QString& tranne = {});
    // Applies one entry in its own transaction; false when the archive had it already. Throws
    // on archive errors, after rolling back.
    bool applicaVoce(Archivio& archivio, const ChiusuraInSospeso& voce);
    // The entry as the archive's own record of the periodic debits has it: a session whose
    // debits charged past `AddebitatoFino` is closed no earlier and charged only from there.
    static ChiusuraInSospeso secondoGliAddebiti(Archivio& archivio, ChiusuraInSospeso voce);

    // Steps of applying an entry, named to the observer (tests stop the program there).
    using OsservatorePassi = std::function<void(const char* passo)>;
    void osservaPassi(OsservatorePassi osservatore) { m_passo = std::move(osservatore); }

private:
    void scrivi(const QList<ChiusuraInSospeso>& voci) const;
    void mettiDaParteIlleggibile() const;
    void passo(const char* nome) const;

    QString m_cartella;
    OsservatorePassi m_passo;
};

} // namespace zt
