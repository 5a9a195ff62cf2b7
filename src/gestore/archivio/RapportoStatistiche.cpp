/*
 * Lays the statistics out on pages from top to bottom and can save them as a PDF.
 * disegnaRapporto() turns the figures into rows of text and hands them to Pagina, which holds the
 * vertical position shared by its drawing methods. Each piece asks for room first, which may start
 * a new page, then draws and moves the position down. The order of the calls is therefore the
 * order on paper.
 */
#include "gestore/archivio/RapportoStatistiche.h"

#include "gestore/archivio/Operazione.h"
#include "gestore/archivio/PdfA4.h"
#include "gestore/archivio/StoricoSessioni.h"

#include <QFont>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>

namespace zt::gestore {

// Italian separators and two decimals whatever the system locale: 1234.5 becomes "€ 1.234,50".
QString euroRapporto(double importo) {
    return QStringLiteral("€ ") + QLocale(QLocale::Italian).toString(importo, 'f', 2);
}

namespace {

// Writes down the page, starting a new one when the next piece does not fit. Sizes in
// millimetres of the page, turned into the device's pixels.
class Pagina {
public:
    // 190 is the A4 width of 210 mm less two margins of 10 mm, so the device must be set up that
    // way for millimetres to be true. At 300 dpi the width is about 2244 pixels, or 11.8 per
    // millimetre.
    Pagina(QPagedPaintDevice& d, QPainter& p)
        : m_d(d), m_p(p), m_mm(d.width() / 190.0), m_altezza(d.height()) {}

    qreal mm(qreal millimetri) const { return millimetri * m_mm; }
    qreal larghezza() const { return mm(190); }

    // Room for `millimetri` more, or a new page.
    void spazio(qreal millimetri) {
        // Only the position is reset; pen and font belong to the painter and carry over. A piece
        // taller than a page would still run off it, so callers ask for small amounts.
        if (m_y + mm(millimetri) > m_altezza) {
            m_d.newPage();
            m_y = 0;
        }
    }
    void riga(const QString& testo, qreal corpo = 3.5, bool grassetto = false) {
        // A line is 1.6 times its letter height: the default 3.5 mm text takes 5.6 mm.
        spazio(corpo * 1.6);
        font(corpo, grassetto);
        m_p.drawText(QRectF(0, m_y, larghezza(), mm(corpo * 1.6)), Qt::AlignLeft | Qt::AlignVCenter,
                     testo);
        m_y += mm(corpo * 1.6);
    }
    void font(qreal corpo, bool grassetto = false) {
        QFont f = m_p.font();
        // QFont does not accept a pixel size of 0, which rounding down could give on a coarse
        // device.
        f.setPixelSize(std::max(1, int(mm(corpo))));
        f.setBold(grassetto);
        m_p.setFont(f);
    }
    // No page check here: if the gap runs past the bottom, the next spazio() starts the new page.
    void vuoto(qreal millimetri) { m_y += mm(millimetri); }

    void grafico(const SerieGrafico& g) {
        constexpr qreal altezzaMm = 60;
        // Covers title and chart together: 6.4 mm of title plus 60 mm of chart fit in the 72 mm
        // asked for, so riga() below cannot break the page between them.
        spazio(altezzaMm + 12);
        riga(g.titolo + QStringLiteral(" (") + g.unita + QLatin1Char(')'), 4, true);
        // max_element() on an empty list returns end(), which must not be dereferenced.
        const qreal massimo =
            g.valori.isEmpty() ? 0.0 : *std::max_element(g.valori.begin(), g.valori.end());
        // The 14 mm on the left hold the scale figures. The plot is 52 mm high, and the remaining
        // 8 mm of the 60 leave room for the labels below the axis.
        const QRectF area(mm(14), m_y, larghezza() - mm(14), mm(altezzaMm - 8));
        m_p.setPen(QPen(Qt::black, 0));
        m_p.drawLine(area.bottomLeft(), area.bottomRight());
        m_p.drawLine(area.bottomLeft(), area.topLeft());
        font(2.5);
        m_p.drawText(QRectF(0, area.top(), mm(13), mm(4)), Qt::AlignRight | Qt::AlignTop,
                     QLocale(QLocale::Italian).toString(massimo, 'f', 2));
        m_p.drawText(QRectF(0, area.bottom() - mm(4), mm(13), mm(4)),
                     Qt::AlignRight | Qt::AlignBottom, QStringLiteral("0"));
        const qsizetype n = g.valori.size();
        // Without values, or with none above zero, only the axes are drawn. This also keeps the
        // divisions by n and `massimo` below away from zero.
        if (n > 0 && massimo > 0) {
            const qreal passo = area.width() / qreal(n);
            // Labels only where they fit: at most 24 short ones or 12 long ones (days).
            qsizetype lunghezza = 0;
            for (const QString& e : g.etichette)
                lunghezza = std::max(lunghezza, e.size());
            const qsizetype quante = lunghezza > 7 ? 12 : 24;
            // Rounds up so that no more than `quante` labels appear: 31 days with ten-character
            // labels give (31 + 11) / 12 = 3, so bars 0, 3, ... 30 are labelled, 11 in all.
            const qsizetype ogni = std::max<qsizetype>(1, (n + quante - 1) / quante);
            for (qsizetype i = 0; i < n; ++i) {
                // Heights are relative to the largest value, whose bar fills the plot. Each bar
                // takes the middle 80% of its step, leaving a tenth free on either side.
                const qreal h = area.height() * g.valori[i] / massimo;
                const QRectF barra(area.left() + passo * qreal(i) + passo * 0.1, area.bottom() - h,
                                   passo * 0.8, h);
                m_p.fillRect(barra, QColor(0x2e, 0x6d, 0xb4));
                if (i % ogni == 0) {
                    // A label may be wider than its bar, so its box is at least one `quante`-th of
                    // the plot and is centred on the bar. g.etichette needs an entry for each
                    // labelled index.
                    const qreal largo = std::max(passo, area.width() / qreal(quante));
                    m_p.drawText(QRectF(area.left() + passo * (qreal(i) + 0.5) - largo / 2,
                                        area.bottom(), largo, mm(4)),
                                 Qt::AlignHCenter | Qt::AlignTop, g.etichette[i]);
                }
            }
        }
        m_y += mm(altezzaMm);
    }

    // A table: header in bold, then the rows, the header again on every new page.
    void tabella(const QString& titolo, const QStringList& intestazione,
                 const QList<QStringList>& righe) {
        // Keeps a heading from standing alone at the foot of a page: gap 3, title 6.4, header 5
        // and a first row 5 make 19.4 mm.
        spazio(20);
        vuoto(3);
        riga(titolo, 4, true);
        // All columns are equally wide, so the header must not be empty and a row with more cells
        // than the header would run past the right edge.
        const qreal colonna = larghezza() / qreal(intestazione.size());
        const auto scrivi = [&](const QStringList& testi, bool grassetto) {
            spazio(5);
            font(3, grassetto);
            for (qsizetype c = 0; c < testi.size(); ++c)
                m_p.drawText(QRectF(colonna * qreal(c), m_y, colonna - mm(1), mm(5)),
                             (c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                             testi[c]);
            m_y += mm(5);
        };
        scrivi(intestazione, true);
        for (const QStringList& r : righe) {
            // The same test as spazio(5) in `scrivi`, made earlier: when the row would not fit,
            // writing the header causes the page break, and the row then lands beneath it.
            if (m_y + mm(5) > m_altezza)
                scrivi(intestazione, true);
            scrivi(r, false);
        }
    }

private:
    QPagedPaintDevice& m_d;
    QPainter& m_p;
    qreal m_mm;
    qreal m_altezza;
    qreal m_y = 0;
};

// The cells follow the order of the column titles in disegnaRapporto(); change both together.
QStringList rigaIncasso(const IncassoPeriodo& i, const QString& chiave) {
    return {chiave,
            QString::number(i.sessioni),
            StoricoSessioni::durata(i.secondi),
            euroRapporto(i.ricariche),
            euroRapporto(i.biglietti),
            euroRapporto(i.totale())};
}

} // namespace

void disegnaRapporto(QPagedPaintDevice& dispositivo, const ReportStatistiche& r,
                     const QString& negozio) {
    QPainter p;
    if (!p.begin(&dispositivo))
        throw ErroreDati(QStringLiteral("Impossibile scrivere il rapporto."));
    p.setPen(Qt::black);
    // Created after begin() succeeds, since it draws through this painter and takes its scale from
    // the device.
    Pagina pagina(dispositivo, p);
    const QString data = QStringLiteral("dd/MM/yyyy");
    pagina.riga(negozio.isEmpty() ? QStringLiteral("Statistiche")
                                  : QStringLiteral("Statistiche - ") + negozio,
                6, true);
    pagina.riga(QStringLiteral("Periodo: dal %1 al %2")
                    .arg(r.periodo.da.toString(data), r.periodo.a.toString(data)),
                4);
    pagina.vuoto(2);
    pagina.riga(QStringLiteral("Sessioni: %1").arg(r.totale.sessioni));
    pagina.riga(QStringLiteral("Tempo di connessione: ") +
                StoricoSessioni::durata(r.totale.secondi));
    pagina.riga(QStringLiteral("Ricariche: ") + euroRapporto(r.totale.ricariche));
    pagina.riga(QStringLiteral("Biglietti: ") + euroRapporto(r.totale.biglietti));
    pagina.riga(QStringLiteral("Incasso totale: ") + euroRapporto(r.totale.totale()), 3.5, true);
    pagina.vuoto(4);
    for (const SerieGrafico& g : Statistiche::grafici(r))
        pagina.grafico(g);

    const QStringList intestazioneIncassi{QStringLiteral("Periodo"),   QStringLiteral("Sessioni"),
                                          QStringLiteral("Tempo"),     QStringLiteral("Ricariche"),
                                          QStringLiteral("Biglietti"), QStringLiteral("Incasso")};
    QList<QStringList> mesi;
    for (const IncassoPeriodo& m : r.perMese)
        mesi << rigaIncasso(m, m.chiave);
    // The total is added as an ordinary last row, so the table has it even when there are no
    // months.
    mesi << rigaIncasso(r.totale, QStringLiteral("Totale"));
    pagina.tabella(QStringLiteral("Incassi per mese"), intestazioneIncassi, mesi);
    QList<QStringList> giorni;
    // Day keys arrive as ISO dates and are turned round for reading: "2024-03-05" becomes
    // "05/03/2024".
    for (const IncassoPeriodo& g : r.perGiorno)
        giorni << rigaIncasso(g, QDate::fromString(g.chiave, Qt::ISODate).toString(data));
    pagina.tabella(QStringLiteral("Incassi per giorno"), intestazioneIncassi, giorni);
    QList<QStringList> postazioni;
    for (const UsoPostazione& u : r.postazioni)
        postazioni << QStringList{u.postazione, QString::number(u.sessioni),
                                  StoricoSessioni::durata(u.secondi)};
    pagina.tabella(
        QStringLiteral("Uso per postazione"),
        {QStringLiteral("Postazione"), QStringLiteral("Sessioni"), QStringLiteral("Tempo")},
        postazioni);
    QList<QStringList> clienti;
    for (const UsoCliente& c : r.clienti)
        clienti << QStringList{QStringLiteral("%1 %2").arg(c.idUtente).arg(c.login),
                               QString::number(c.sessioni), StoricoSessioni::durata(c.secondi),
                               euroRapporto(c.ricariche)};
    pagina.tabella(QStringLiteral("Uso per cliente"),
                   {QStringLiteral("Cliente"), QStringLiteral("Sessioni"), QStringLiteral("Tempo"),
                    QStringLiteral("Ricariche")},
                   clienti);
    p.end();
}

void salvaPdfRapporto(const QString& percorso, const ReportStatistiche& report,
                      const QString& negozio) {
    // The lambda captures by reference, which is fine because salvaPdfA4() calls it before
    // returning. An ErroreDati from the drawing passes through and the target file is not
    // replaced.
    salvaPdfA4(percorso, QStringLiteral("Statistiche"),
               [&](QPagedPaintDevice& pdf) { disegnaRapporto(pdf, report, negozio); });
}

} // namespace zt::gestore
