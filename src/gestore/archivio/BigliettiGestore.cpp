/*
 * Checks what the operator asks about prepaid tickets, puts it in the archive's terms and passes
 * it to the archive's ticket functions. Input that can be judged alone is refused before the
 * archive is opened; what depends on stored rows is refused from the function's answer. Archive
 * access goes through an Operazione, whose destructor closes the archive even when an exception
 * passes. The CSV and validity texts are built from rows already read.
 */
#include "gestore/archivio/BigliettiGestore.h"

#include "archive/Archivio.h"
#include "gestore/archivio/Csv.h"
#include "gestore/archivio/Operazione.h"
#include "platform/clock/IClock.h"

#include <QLocale>
#include <cmath>

namespace zt::gestore {

BigliettiGestore::BigliettiGestore(Archivio& archivio, const IClock& clock,
                                   std::function<Tariffa()> tariffa, QString postazione)
    : m_archivio(archivio), m_clock(clock), m_tariffa(std::move(tariffa)),
      m_postazione(std::move(postazione)) {}

double BigliettiGestore::euroDaMinuti(int minuti) const {
    const Tariffa t = m_tariffa();
    const double euro = t.addebitoConnessione + t.costoOrario * minuti / 60.0;
    // Rounds up to the cent: with a charge of 0.50 and 2.00 an hour, 50 minutes come to 2.1666...,
    // about 216.67 cents, so 2.17. The 1e-9 absorbs floating-point noise: 1.10 * 100 gives
    // slightly more than 110, which would otherwise become 1.11.
    return std::ceil(euro * 100.0 - 1e-9) / 100.0;
}

LottoCreato BigliettiGestore::crea(const DatiLotto& d) {
    if (d.quanti < 1 || d.quanti > massimoLotto)
        throw ErroreDati(QStringLiteral("Il numero di biglietti va da 1 a %1.").arg(massimoLotto));
    if (d.idModello <= 0)
        throw ErroreDati(QStringLiteral("Scegliere il cliente modello."));
    RichiestaLotto r;
    r.quanti = d.quanti;
    if (d.inMinuti) {
        if (d.minuti < 1 || d.minuti > 100000)
            throw ErroreDati(QStringLiteral("I minuti vanno da 1 a 100000."));
        if (!(m_tariffa().costoOrario > 0))
            throw ErroreDati(QStringLiteral("Il costo orario è zero: indicare il valore in euro."));
        r.valore = euroDaMinuti(d.minuti);
    } else {
        r.valore = d.euro;
    }
    // Checked after the conversion, so that minutes obey the same limits as euro. The negated
    // comparison also refuses NaN.
    if (!(r.valore >= 0.01) || r.valore > 1000.0)
        throw ErroreDati(QStringLiteral("Il valore di un biglietto va da 0,01 a 1.000,00 euro."));
    r.regola = d.regola;
    const QDateTime adesso = m_clock.adesso();
    if (d.regola == RegolaValidita::FinoAl) {
        // The expiry is the first instant no longer valid: 31/12/2026 becomes midnight of
        // 01/01/2027. Today is therefore accepted, since tomorrow's midnight is still ahead.
        r.scadenza = d.finoAl.addDays(1).startOfDay();
        if (!d.finoAl.isValid() || r.scadenza <= adesso)
            throw ErroreDati(QStringLiteral("La data di scadenza deve essere oggi o dopo."));
    } else if (d.regola == RegolaValidita::DopoPrimoAccesso) {
        // Days become hours before the upper limit is applied: 7 days are 168 hours, and the most
        // accepted is 8784.
        r.oreValidita = d.durata * (d.inGiorni ? 24 : 1);
        if (d.durata < 1 || r.oreValidita > 366 * 24)
            throw ErroreDati(
                QStringLiteral("La validità dopo il primo accesso va da 1 ora a 366 giorni."));
    }
    r.idModello = d.idModello;
    r.postazione = m_postazione;
    Operazione op(m_archivio);
    // creaLotto gets the connection itself and bypasses Operazione::esegui, so a failure must
    // close the connection here for the next operation to open a fresh one.
    try {
        return creaLotto(op.db(), r, adesso);
    } catch (...) {
        op.guasta();
        throw;
    }
}

QList<RigaBiglietto> BigliettiGestore::elenco(qint32 lotto, const QString& stato) {
    Operazione op(m_archivio);
    return elencoBiglietti(op.db(), m_clock.adesso(), lotto, stato);
}

QList<RigaBiglietto> BigliettiGestore::perStampa(qint32 lotto) {
    if (lotto <= 0)
        throw ErroreDati(QStringLiteral("Scegliere il lotto da stampare."));
    Operazione op(m_archivio);
    auto righe = elencoBiglietti(op.db(), m_clock.adesso(), lotto, {}, true);
    if (righe.isEmpty())
        throw ErroreDati(QStringLiteral("Il lotto %1 non esiste.").arg(lotto));
    return righe;
}

void BigliettiGestore::annulla(const QString& login) {
    Operazione op(m_archivio);
    if (!annullaBiglietto(op.db(), login))
        throw ErroreDati(QStringLiteral("Nessun biglietto con login %1.").arg(login));
}

void BigliettiGestore::vendi(const QString& login) {
    Operazione op(m_archivio);
    if (!segnaVenduto(op.db(), login))
        throw ErroreDati(QStringLiteral("Il biglietto %1 non è tra quelli da vendere.").arg(login));
}

void BigliettiGestore::segnaStampato(qint32 lotto) {
    Operazione op(m_archivio);
    // The zt:: is needed: inside the class the plain name finds this method, not the archive
    // function.
    zt::segnaStampato(op.db(), lotto, m_clock.adesso());
}

QString BigliettiGestore::testoValidita(const RigaBiglietto& b) {
    switch (b.Regola) {
    case RegolaValidita::FinoAl:
        // One second back from the stored midnight gives the last valid day: 01/01/2027 00:00 is
        // shown as 31/12/2026.
        return QStringLiteral("fino al %1")
            .arg(b.Scadenza.addSecs(-1).date().toString(QStringLiteral("dd/MM/yyyy")));
    case RegolaValidita::DopoPrimoAccesso:
        // 24 gives "1 giorno" and 48 "2 giorni", while 36 stays "36 ore".
        if (b.OreValidita % 24 == 0)
            return QStringLiteral("%1 %2 dal primo accesso")
                .arg(b.OreValidita / 24)
                .arg(b.OreValidita == 24 ? QStringLiteral("giorno") : QStringLiteral("giorni"));
        return QStringLiteral("%1 %2 dal primo accesso")
            .arg(b.OreValidita)
            .arg(b.OreValidita == 1 ? QStringLiteral("ora") : QStringLiteral("ore"));
    case RegolaValidita::Nessuna:
        break;
    }
    return QStringLiteral("nessuna scadenza");
}

// `adesso` is one instant for the whole list, so all states are judged at the same moment. A date
// not set gives an empty field.
QString BigliettiGestore::csv(const QList<RigaBiglietto>& righe, const QDateTime& adesso) {
    const QString formato = QStringLiteral("dd/MM/yyyy HH:mm:ss");
    const QLocale locale(QLocale::Italian); // as Italian spreadsheets read numbers
    QString testo =
        rigaCsv({QStringLiteral("Lotto"), QStringLiteral("Login"), QStringLiteral("Stato"),
                 QStringLiteral("Valore"), QStringLiteral("Residuo"), QStringLiteral("Validità"),
                 QStringLiteral("Creato"), QStringLiteral("Stampato"),
                 QStringLiteral("Primo accesso"), QStringLiteral("Scadenza")});
    for (const RigaBiglietto& b : righe)
        testo +=
            rigaCsv({QString::number(b.Lotto), b.Login, statoEffettivo(b, adesso),
                     locale.toString(b.Valore, 'f', 2), locale.toString(b.Saldo, 'f', 2),
                     testoValidita(b), b.Creato.toString(formato), b.Stampato.toString(formato),
                     b.PrimoAccesso.toString(formato), b.Scadenza.toString(formato)});
    return testo;
}

} // namespace zt::gestore
