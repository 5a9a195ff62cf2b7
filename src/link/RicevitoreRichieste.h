#pragma once

#include "platform/codepage/CodePage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QStringList>

namespace zt::collegamento {

// Framing of the link's byte stream into requests, for either end. CR LF, a lone CR or a lone LF
// end a line; empty lines are dropped. A request starts at its "TipoMessaggio" line and takes the
// lines up to the next one (lines before it belong to it too); the last one is complete at once,
// unless lines its type requires have not arrived yet (a credit's "Valore", see righeRichieste). So
// a request split across reads still counts, and two requests in one read both count.
//
// What is kept between reads is bounded: a line longer than `massimoRiga` bytes is dropped to
// its end, and lines that make no request are dropped beyond `massimoRighe`, so a flood of any
// bytes cannot grow memory.
class RicevitoreRichieste {
public:
    static constexpr qsizetype massimoRiga = 4096; // bytes kept of one unfinished line
    static constexpr qsizetype massimoRighe = 64;  // lines kept while a request is incomplete

    explicit RicevitoreRichieste(CodePage codePage = CodePage());

    // Takes the bytes as they arrive; gives the requests they complete, in order, each as its
    // lines (decoded from the code page).
    QList<QStringList> aggiungi(QByteArrayView dati);
    // Forgets everything kept (a new connection starts clean).
    void azzera();
    // Bytes currently kept between reads (lines counted as UTF-16).
    qsizetype byteTrattenuti() const;

private:
    void completaRiga();
    void estraiRichieste(QList<QStringList>& richieste);

    CodePage m_codePage;
    QByteArray m_parziale;     // the unfinished last line
    bool m_scartaRiga = false; // the current line grew past the bound: drop it to its end
    bool m_dopoCR = false;     // last byte was CR: a following LF belongs to it
    QStringList m_righe;       // complete lines not yet in a request
};

} // namespace zt::collegamento
