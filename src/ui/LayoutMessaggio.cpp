/*
 * Works out a message dialog's geometry from plain measures, without touching a widget. MulDiv
 * scales the fixed distances by the average character size. The block of icon and text and the
 * button row come next, then the client area that holds both, and last the positions inside it, so
 * the order of the steps matters.
 */
#include "ui/LayoutMessaggio.h"

#include <algorithm>
#include <cstdlib>

namespace zt {

int MulDiv(int numero, int moltiplicatore, int divisore) {
    if (divisore == 0)
        return -1;
    // The product is taken in 64 bits because two ints can exceed 32. Adding half the divisor to
    // the magnitudes rounds halves away from zero: -5 * 1 / 2 gives (5 + 1) / 2 = 3, then -3.
    const long long prodotto = static_cast<long long>(numero) * moltiplicatore;
    const long long d = divisore;
    const bool negativo = (prodotto < 0) != (d < 0);
    const long long a = std::llabs(prodotto);
    const long long b = std::llabs(d);
    const long long q = (a + b / 2) / b;
    return static_cast<int>(negativo ? -q : q);
}

LayoutMessaggio calcolaLayoutMessaggio(const MisureMessaggio& m) {
    LayoutMessaggio l;
    const int avgW = m.larghezzaMedia;
    const int avgH = m.altezzaMedia;
    // With a 6 by 13 character the margins are 12 and 13, the spacings 15 and 16 (130 / 8
    // rounded), and a button is at least 75 wide and 23 high.
    l.margineOrizzontale = MulDiv(8, avgW, 4);
    l.margineVerticale = MulDiv(8, avgH, 8);
    l.spaziaturaOrizzontale = MulDiv(10, avgW, 4);
    l.spaziaturaVerticale = MulDiv(10, avgH, 8);
    l.larghezzaMinimaPulsante = MulDiv(50, avgW, 4);
    l.altezzaPulsante = MulDiv(14, avgH, 8);
    l.spaziaturaPulsanti = MulDiv(4, avgW, 4);

    int n = 0;
    // Buttons share one width, that of the widest caption among those present, so a long caption
    // widens the whole row.
    l.larghezzaPulsante = l.larghezzaMinimaPulsante;
    for (int bit = 0; bit < numeroTipiPulsante; ++bit) {
        if (m.pulsanti & (1u << bit)) {
            ++n;
            l.larghezzaPulsante = std::max(l.larghezzaPulsante, m.didascalie[bit]);
        }
    }

    l.blocco = m.testo;
    if (m.icona) {
        l.blocco.rwidth() += 32 + l.spaziaturaOrizzontale;
        l.blocco.setHeight(std::max(l.blocco.height(), 32));
    }
    l.larghezzaGruppoPulsanti =
        n > 0 ? n * l.larghezzaPulsante + (n - 1) * l.spaziaturaPulsanti : 0;

    l.client.setWidth(std::max(l.blocco.width(), l.larghezzaGruppoPulsanti) +
                      2 * l.margineOrizzontale);
    l.client.setHeight(l.blocco.height() + l.altezzaPulsante + l.spaziaturaVerticale +
                       2 * l.margineVerticale);

    const int larghezzaFinestra = l.client.width() + m.cornice.left() + m.cornice.right();
    const int altezzaFinestra = l.client.height() + m.cornice.top() + m.cornice.bottom();
    // Each half is truncated on its own: a 277 pixel window on a 1920 pixel screen starts at 960 -
    // 138 = 822.
    l.finestra =
        QRect(m.schermo.width() / 2 - larghezzaFinestra / 2,
              m.schermo.height() / 2 - altezzaFinestra / 2, larghezzaFinestra, altezzaFinestra);

    if (m.icona)
        l.icona = QRect(l.margineOrizzontale, l.margineVerticale, 32, 32);

    int sinistra = l.blocco.width() - m.testo.width() + l.margineOrizzontale;
    if (m.destraSinistra)
        sinistra = l.client.width() - sinistra - m.testo.width();
    l.messaggio = QRect(sinistra, l.margineVerticale, m.testo.width(), m.testo.height());

    int x = (l.client.width() - l.larghezzaGruppoPulsanti) / 2;
    const int y = l.blocco.height() + l.margineVerticale + l.spaziaturaVerticale;
    for (int bit = 0; bit < numeroTipiPulsante; ++bit) {
        if (!(m.pulsanti & (1u << bit)))
            continue;
        l.pulsanti.push_back({bit, QRect(x, y, l.larghezzaPulsante, l.altezzaPulsante)});
        x += l.larghezzaPulsante + l.spaziaturaPulsanti;
    }
    return l;
}

} // namespace zt
