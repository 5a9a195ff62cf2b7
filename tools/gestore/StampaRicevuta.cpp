/*
 * Turns a receipt's lines into a small HTML text and prints it. The PDF and the desk-printer
 * routes only set up the QPrinter, then share the same drawing function.
 */
#include "tools/gestore/StampaRicevuta.h"

#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>

namespace zt {

void stampaRicevuta(const QStringList& righe, QPrinter& stampante) {
    QString html;
    for (qsizetype i = 0; i < righe.size(); ++i) {
        // Escaped first, so that a "<" or "&" in a line prints as typed instead of being read as
        // markup.
        const QString riga = righe.at(i).toHtmlEscaped();
        html += i == 0 ? QStringLiteral("<h2>%1</h2>").arg(riga)
                       : QStringLiteral("<p>%1</p>").arg(riga);
    }
    QTextDocument documento;
    documento.setHtml(html);
    documento.print(&stampante);
}

bool ricevutaPdf(const QStringList& righe, const QString& file) {
    QPrinter stampante(QPrinter::HighResolution);
    stampante.setOutputFormat(QPrinter::PdfFormat);
    stampante.setOutputFileName(file);
    stampaRicevuta(righe, stampante);
    // Printing returns no outcome, so the file is measured: a missing one also has size 0.
    return QFileInfo(file).size() > 0;
}

void chiediEStampaRicevuta(const QStringList& righe, QWidget* genitore) {
    QPrinter stampante(QPrinter::HighResolution);
    QPrintDialog dialogo(&stampante, genitore);
    dialogo.setWindowTitle(QStringLiteral("Stampa della ricevuta"));
    if (dialogo.exec() == QDialog::Accepted)
        stampaRicevuta(righe, stampante);
}

} // namespace zt
