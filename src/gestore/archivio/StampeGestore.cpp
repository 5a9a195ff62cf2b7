/*
 * Finds the customers' print jobs for a span of days and turns the rows into daily totals or CSV
 * text. Only the search reads the archive; the totals and the CSV are static and work on the list
 * they are handed, so they follow the filter that produced it.
 */
#include "gestore/archivio/StampeGestore.h"

#include "archive/Valori.h"
#include "gestore/archivio/Csv.h"
#include "gestore/archivio/Operazione.h"

#include <QLocale>
#include <QMap>
#include <algorithm>

namespace zt::gestore {

StampeGestore::StampeGestore(Archivio& archivio) : m_archivio(archivio) {}

QList<RigaStampa> StampeGestore::cerca(const QDate& dal, const QDate& al,
                                       const QString& postazione) {
    // Checked before the archive operation begins. Equal dates pass, because one whole day is a
    // valid period.
    if (!dal.isValid() || !al.isValid() || al < dal)
        throw ErroreDati(QStringLiteral("Periodo non valido: il primo giorno deve venire prima "
                                        "dell'ultimo."));
    Operazione op(m_archivio);
    if (!op.tabellaPresente(QStringLiteral("Stampe")))
        return {};
    QList<RigaStampa> righe = elencoStampe(op.db(), dal, al);
    const QString nome = postazione.trimmed();
    // The name is matched on the rows already read, not in the query; a name made only of spaces
    // counts as empty and keeps every row.
    if (!nome.isEmpty())
        righe.removeIf([&](const RigaStampa& r) {
            return r.Postazione.compare(nome, Qt::CaseInsensitive) != 0;
        });
    return righe;
}

QList<TotaleStampe> StampeGestore::totali(const QList<RigaStampa>& righe) {
    // Keyed by date, so the values come out oldest first and the reversal below gives newest
    // first.
    QMap<QDate, TotaleStampe> giorni;
    for (const RigaStampa& r : righe) {
        TotaleStampe& t = giorni[r.Quando.date()];
        t.giorno = r.Quando.date();
        ++t.stampe;
        // A job of 3 pages in 2 copies adds 6. The amount is rounded after each addition, so
        // floating-point error does not build up over a long day.
        t.pagine += r.Pagine * r.Copie;
        t.importo = arrotondaEuro(t.importo + r.Importo);
    }
    QList<TotaleStampe> elenco = giorni.values();
    std::reverse(elenco.begin(), elenco.end());
    return elenco;
}

QString StampeGestore::csv(const QList<RigaStampa>& righe) {
    const QLocale locale(QLocale::Italian); // as Italian spreadsheets read numbers
    QString testo = rigaCsv(
        {QStringLiteral("IDStampa"), QStringLiteral("Quando"), QStringLiteral("Postazione"),
         QStringLiteral("IDSessione"), QStringLiteral("IDUtente"), QStringLiteral("Cliente"),
         QStringLiteral("Documento"), QStringLiteral("Pagine"), QStringLiteral("Copie"),
         QStringLiteral("Colore"), QStringLiteral("Importo"), QStringLiteral("Stato")});
    for (const RigaStampa& r : righe)
        testo += rigaCsv({QString::number(r.IDStampa),
                          r.Quando.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), r.Postazione,
                          QString::number(r.IDSessione), QString::number(r.IDUtente), r.Cliente,
                          r.Documento, QString::number(r.Pagine), QString::number(r.Copie),
                          r.Colore ? QStringLiteral("sì") : QStringLiteral("no"),
                          locale.toString(r.Importo, 'f', 2), r.Stato});
    return testo;
}

} // namespace zt::gestore
