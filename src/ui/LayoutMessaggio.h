#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>
#include <vector>

namespace zt {

// Number of button kinds of the message dialog (bits 0..10 of the button set).
inline constexpr int numeroTipiPulsante = 11;

// Multiply, then divide rounding to nearest (halves away from zero).
int MulDiv(int numero, int moltiplicatore, int divisore);

// What the layout needs of the message font and of the screen.
struct MisureMessaggio {
    int larghezzaMedia = 0; // width of "A..Za..z" / 52
    int altezzaMedia = 0;   // height of that text
    QSize testo;            // the message measured with word wrap at half the screen width
    bool icona = false;
    unsigned pulsanti = 0;                            // button set
    std::array<int, numeroTipiPulsante> didascalie{}; // cached caption widths (+8), per kind
    QSize schermo;
    QMargins cornice; // window frame around the client area
    bool destraSinistra = false;
};

struct PosizionePulsante {
    int bit = 0;
    QRect rettangolo;
};

// The dialog's geometry, in client coordinates except `finestra` (screen, frame included).
struct LayoutMessaggio {
    int margineOrizzontale = 0;
    int margineVerticale = 0;
    int spaziaturaOrizzontale = 0;
    int spaziaturaVerticale = 0;
    int larghezzaMinimaPulsante = 0;
    int altezzaPulsante = 0;
    int spaziaturaPulsanti = 0;
    int larghezzaPulsante = 0;
    QSize blocco; // icon and text
    int larghezzaGruppoPulsanti = 0;
    QSize client;
    QRect finestra;
    QRect icona; // empty without icon
    QRect messaggio;
    std::vector<PosizionePulsante> pulsanti;
};

LayoutMessaggio calcolaLayoutMessaggio(const MisureMessaggio& m);

} // namespace zt
