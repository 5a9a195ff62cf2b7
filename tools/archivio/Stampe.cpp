/*
 * Prints the customers' prints of a period as tab-separated lines with a closing total. The
 * options are read first as name and value pairs, and the period is checked once all are known, so
 * their order does not matter. The rows then come from elencoStampe in a single list, which is
 * printed and summed in the same pass. An archive without the table Stampe gets a notice rather
 * than an error.
 */
#include "Stampe.h"

#include "archive/Motore.h"
#include "archive/Stampe.h"

#include <QDate>
#include <QLocale>
#include <stdexcept>

namespace zt::archivio {

const char* const aiutoStampe =
    "  stampe CARTELLA [--dal AAAA-MM-GG] [--al AAAA-MM-GG] [--postazione NOME]\n"
    "      elenca le stampe dei clienti del periodo (oggi se non indicato), con pagine,\n"
    "      copie, importo e stato, e il totale.\n";

void comandoStampe(QSqlDatabase& db, const QStringList& opzioni, QTextStream& out) {
    QDate dal = QDate::currentDate();
    QDate al = dal;
    QString postazione;
    // Tells a given end date from the default one, because --dal may push only the default
    // forward.
    bool alDato = false;
    for (qsizetype i = 0; i < opzioni.size(); i += 2) {
        const QString& nome = opzioni[i];
        if (i + 1 >= opzioni.size())
            throw std::runtime_error(
                QStringLiteral("Manca il valore di %1").arg(nome).toStdString());
        const QString& valore = opzioni[i + 1];
        if (nome == QLatin1String("--postazione")) {
            postazione = valore.trimmed();
            continue;
        }
        const QDate data = QDate::fromString(valore, Qt::ISODate);
        // An unknown option name and a bad date end in the same error, which shows both texts.
        if (!data.isValid() || (nome != QLatin1String("--dal") && nome != QLatin1String("--al")))
            throw std::runtime_error(
                QStringLiteral("Opzione non valida: %1 %2").arg(nome, valore).toStdString());
        if (nome == QLatin1String("--dal")) {
            dal = data;
            // Without --al the period runs up to today, or to the start date if that is later. If
            // today is the 10th, --dal on the 5th gives 5 to 10 and --dal on the 12th gives 12 to
            // 12.
            if (!alDato)
                al = qMax(al, data);
        } else {
            al = data;
            alDato = true;
        }
    }
    if (al < dal)
        throw std::runtime_error("Il periodo finisce prima di cominciare");
    if (!Motore::di(db).tabellaPresente(db, QStringLiteral("Stampe"))) {
        out << "Nessuna stampa (archivio da aggiornare con il comando aggiorna).\n";
        return;
    }
    const QList<RigaStampa> righe = elencoStampe(db, dal, al, postazione);
    if (righe.isEmpty()) {
        out << "Nessuna stampa.\n";
        return;
    }
    // The C locale keeps the amounts the same on every system: 1234.5 is written 1234.50, with a
    // point and no thousands separator.
    const QLocale c = QLocale::c();
    out << "IDStampa\tQuando\tPostazione\tIDUtente\tPagine\tCopie\tColore\tImporto\tStato\n";
    double totale = 0.0;
    int pagine = 0;
    for (const RigaStampa& r : righe) {
        out << r.IDStampa << '\t' << r.Quando.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
            << '\t' << r.Postazione << '\t' << r.IDUtente << '\t' << r.Pagine << '\t' << r.Copie
            << '\t' << (r.Colore ? 1 : 0) << '\t' << c.toString(r.Importo, 'f', 2) << '\t'
            << r.Stato << '\n';
        totale += r.Importo;
        // Counts printed pages, so 3 pages in 2 copies add 6, while the amount above is added once
        // per row. Rows count whatever their Stato.
        pagine += r.Pagine * r.Copie;
    }
    out << "Totale: " << righe.size() << " stampe, " << pagine << " pagine, "
        << c.toString(totale, 'f', 2) << " euro\n";
}

} // namespace zt::archivio
