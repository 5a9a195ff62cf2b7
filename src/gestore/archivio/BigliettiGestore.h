#pragma once

#include "archive/Biglietti.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

namespace zt {
class Archivio;
class IClock;
} // namespace zt

namespace zt::gestore {

// A batch as the operator asks for it at the desk.
struct DatiLotto {
    int quanti = 0;
    // The value: euro, or minutes at the current hourly price (stored as euro).
    bool inMinuti = false;
    double euro = 0.0;
    int minuti = 0;
    RegolaValidita regola = RegolaValidita::Nessuna;
    QDate finoAl;   // FinoAl: valid through that whole day
    int durata = 0; // DopoPrimoAccesso: in hours, or in days with `inGiorni`
    bool inGiorni = false;
    qint32 idModello = 0;
};

// The shared settings' prices, read when a batch is made (the operator may change them).
struct Tariffa {
    double costoOrario = 0.0;
    double addebitoConnessione = 0.0;
};

// The prepaid tickets of the desk: batches, the list, cancelling, the CSV and what printing
// needs. Every operation opens the archive and closes it; no widgets.
class BigliettiGestore {
public:
    // `tariffa`: the current prices, to turn minutes into euro; `postazione`: this desk's
    // computer name.
    BigliettiGestore(Archivio& archivio, const IClock& clock, std::function<Tariffa()> tariffa,
                     QString postazione);

    // Throws ErroreDati (Italian) for refused input, ErroreArchivio for the archive's errors.
    LottoCreato crea(const DatiLotto& dati);
    QList<RigaBiglietto> elenco(qint32 lotto = 0, const QString& stato = {});
    // Every ticket of the batch with its password, for printing.
    QList<RigaBiglietto> perStampa(qint32 lotto);
    void annulla(const QString& login); // ErroreDati when there is no such ticket
    void vendi(const QString& login);   // ErroreDati when not "da vendere"
    void segnaStampato(qint32 lotto);
    // The euro a ticket of `minuti` needs: the connection charge, then the minutes at the hourly
    // price, rounded up to the cent.
    double euroDaMinuti(int minuti) const;

    // The rows as CSV (Csv.h), one header line first; never the passwords.
    static QString csv(const QList<RigaBiglietto>& righe, const QDateTime& adesso);
    // "nessuna", "fino al 31/12/2026", "48 ore dal primo accesso" (2 giorni when whole days).
    static QString testoValidita(const RigaBiglietto& b);

    const IClock& clock() const { return m_clock; }

private:
    Archivio& m_archivio;
    const IClock& m_clock;
    std::function<Tariffa()> m_tariffa;
    QString m_postazione;
};

} // namespace zt::gestore
