#pragma once

#include <QString>
#include <vector>

typedef struct _XDisplay Display;

namespace zt {

// The two settings of the X server that outlive our connection: the pointer button mapping
// (how the right button is switched off) and the keyboard's accessibility shortcut keys
// (Shift five times, Shift held). Whatever is changed is first written, with the original
// value, to a small state file; a start that finds the file after a crash puts the original
// back, but only when the server still shows exactly what we left there.
class ImpostazioniServer {
public:
    ImpostazioniServer(Display* d, QString fileStato);
    ~ImpostazioniServer();
    ImpostazioniServer(const ImpostazioniServer&) = delete;
    ImpostazioniServer& operator=(const ImpostazioniServer&) = delete;

    // Puts back what a previous run left changed; true when something was restored.
    bool ripristinaDopoArresto();

    // Every physical button that gives the right button is mapped to nothing. False when the
    // server refused because a button is held: call again later.
    bool disabilitaPulsanteDestro();
    bool ripristinaPulsanteDestro();
    bool pulsanteDestroDisabilitato() const { return !m_mappaOriginale.empty(); }

    void disabilitaScorciatoieAccessibilita();
    void ripristinaScorciatoieAccessibilita();

private:
    void salvaStato() const;

    Display* m_display;
    QString m_fileStato;
    std::vector<unsigned char> m_mappaOriginale; // empty: the mapping is not ours
    bool m_scorciatoieSpente = false;            // we switched them off
};

// The mapping with every entry that gives button 3 set to 0.
std::vector<unsigned char> senzaPulsanteDestro(std::vector<unsigned char> mappa);

} // namespace zt
