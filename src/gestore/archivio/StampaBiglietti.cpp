/*
 * Prints prepaid tickets in a two-column grid, on any paged device or into a PDF.
 * disegnaBiglietti() divides the page into equal cells, starts a new page when one is full and
 * passes each cell, slightly shrunk, to disegnaUno(). That function sizes its text from the cell,
 * so the layout follows the page and its resolution.
 */
#include "gestore/archivio/StampaBiglietti.h"

#include "gestore/archivio/BigliettiGestore.h"
#include "gestore/archivio/Operazione.h"
#include "gestore/archivio/PdfA4.h"

#include <QFont>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>

namespace zt::gestore {

namespace {

void disegnaUno(QPainter& p, const QRectF& r, const RigaBiglietto& b, const QString& negozio) {
    p.setPen(QPen(Qt::black, 0, Qt::DashLine)); // the line to cut along
    p.drawRect(r);
    const qreal margine = r.height() * 0.08;
    const QRectF dentro = r.adjusted(margine, margine, -margine, -margine);
    // The six equal strips match the six `testo` calls below; a further line needs a new divisor
    // or it would fall outside the frame.
    const qreal riga = dentro.height() / 6.0;
    QFont titolo = p.font();
    titolo.setBold(true);
    titolo.setPixelSize(int(riga * 0.6));
    // Starts from the painter's current font, which after the first ticket is the one its last
    // line used. That line is drawn with `normale`, so bold does not leak into the next ticket.
    QFont normale = p.font();
    normale.setPixelSize(int(riga * 0.5));
    // A fixed-width font lines up the two values, as both labels are padded to ten characters. The
    // style hint asks for another monospaced font where this one is not installed.
    QFont credenziali(QStringLiteral("DejaVu Sans Mono"));
    credenziali.setStyleHint(QFont::Monospace);
    credenziali.setPixelSize(int(riga * 0.6));
    p.setPen(Qt::black);
    const auto testo = [&](int n, const QFont& f, const QString& t) {
        p.setFont(f);
        p.drawText(QRectF(dentro.left(), dentro.top() + n * riga, dentro.width(), riga),
                   Qt::AlignLeft | Qt::AlignVCenter, t);
    };
    // Without a shop name the generic title moves up to the first strip and the second stays
    // blank, so the other lines keep their places.
    testo(0, titolo, negozio.isEmpty() ? QStringLiteral("Biglietto prepagato") : negozio);
    testo(1, normale, negozio.isEmpty() ? QString() : QStringLiteral("Biglietto prepagato"));
    testo(2, credenziali, QStringLiteral("Login:    ") + b.Login);
    testo(3, credenziali, QStringLiteral("Password: ") + b.Password);
    testo(4, normale,
          QStringLiteral("Valore: € ") + QLocale(QLocale::Italian).toString(b.Valore, 'f', 2));
    testo(5, normale, QStringLiteral("Validità: ") + BigliettiGestore::testoValidita(b));
}

} // namespace

void disegnaBiglietti(QPagedPaintDevice& dispositivo, const QList<RigaBiglietto>& biglietti,
                      const QString& negozio) {
    QPainter p;
    if (!p.begin(&dispositivo))
        throw ErroreDati(QStringLiteral("Impossibile stampare i biglietti."));
    const qreal larghezza = dispositivo.width();
    const qreal altezza = dispositivo.height();
    constexpr int colonne = 2;
    // Whole-number division: bigliettiPerPagina has to be a multiple of the columns, or the last
    // tickets of a page would fall below it.
    constexpr int righe = bigliettiPerPagina / colonne;
    const qreal w = larghezza / colonne;
    const qreal h = altezza / righe;
    for (int i = 0; i < biglietti.size(); ++i) {
        const int posto = i % bigliettiPerPagina;
        // The i > 0 test avoids a blank first page, and breaking only before a ticket avoids a
        // blank last one.
        if (i > 0 && posto == 0)
            dispositivo.newPage();
        // Cells fill row by row: place 3 has column 3 % 2 = 1 and row 3 / 2 = 1, the right-hand
        // cell of the second row.
        const QRectF r((posto % colonne) * w, (posto / colonne) * h, w, h);
        // Taking 3% off each side and 5% off top and bottom leaves a gap between neighbouring
        // cutting lines.
        disegnaUno(p, r.adjusted(w * 0.03, h * 0.05, -w * 0.03, -h * 0.05), biglietti[i], negozio);
    }
    p.end();
}

void salvaPdfBiglietti(const QString& percorso, const QList<RigaBiglietto>& biglietti,
                       const QString& negozio) {
    salvaPdfA4(percorso, QStringLiteral("Biglietti prepagati"),
               [&](QPagedPaintDevice& pdf) { disegnaBiglietti(pdf, biglietti, negozio); });
}

} // namespace zt::gestore
