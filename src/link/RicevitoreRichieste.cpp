#include "link/RicevitoreRichieste.h"

#include "config/Conversioni.h"
#include "link/Protocollo.h"

#include <algorithm>

namespace zt::collegamento {

namespace {

qsizetype primaRigaTipo(const QStringList& righe, qsizetype da) {
    for (qsizetype i = da; i < righe.size(); ++i) {
        if (haNome(righe.at(i), nomeTipo))
            return i;
    }
    return -1;
}

// A request some of whose lines have not arrived yet (a credit's amount, an identity's fields).
bool attendeRighe(const QStringList& richiesta) {
    const auto tipo = valore(richiesta, nomeTipo);
    const auto numero = tipo ? testoInIntero(*tipo) : std::nullopt;
    if (!numero)
        return false;
    const QList<QStringView> nomi = righeRichieste(*numero);
    return std::any_of(nomi.cbegin(), nomi.cend(),
                       [&richiesta](QStringView nome) { return !valore(richiesta, nome); });
}

} // namespace

RicevitoreRichieste::RicevitoreRichieste(CodePage codePage) : m_codePage(std::move(codePage)) {}

QList<QStringList> RicevitoreRichieste::aggiungi(QByteArrayView dati) {
    QList<QStringList> richieste;
    for (const char c : dati) {
        if (c == '\n' && m_dopoCR) {
            m_dopoCR = false;
            continue;
        }
        m_dopoCR = c == '\r';
        if (c == '\r' || c == '\n') {
            completaRiga();
            // Within the bound even in the middle of a long read.
            if (m_righe.size() > massimoRighe)
                estraiRichieste(richieste);
            continue;
        }
        if (m_scartaRiga)
            continue;
        m_parziale.append(c);
        if (m_parziale.size() > massimoRiga) {
            m_parziale.clear();
            m_scartaRiga = true;
        }
    }
    estraiRichieste(richieste);
    return richieste;
}

void RicevitoreRichieste::completaRiga() {
    if (!m_scartaRiga && !m_parziale.isEmpty())
        m_righe << m_codePage.decodifica(m_parziale);
    m_parziale.clear();
    m_scartaRiga = false;
}

void RicevitoreRichieste::estraiRichieste(QList<QStringList>& richieste) {
    // Only the last lines before a request may belong to it: half the bound, which leaves the
    // request room for its own lines. So a credit waiting for its amount is never pushed out by
    // lines that came before it.
    constexpr qsizetype righePrima = massimoRighe / 2;
    for (;;) {
        qsizetype inizio = primaRigaTipo(m_righe, 0);
        const qsizetype prima = inizio < 0 ? m_righe.size() : inizio;
        if (prima > righePrima) {
            m_righe.remove(0, prima - righePrima);
            inizio = inizio < 0 ? -1 : righePrima;
        }
        if (inizio < 0)
            return;
        const qsizetype prossima = primaRigaTipo(m_righe, inizio + 1);
        const qsizetype fine = prossima < 0 ? m_righe.size() : prossima;
        QStringList richiesta = m_righe.mid(0, fine);
        if (prossima < 0 && attendeRighe(richiesta) && m_righe.size() <= massimoRighe)
            return;
        m_righe.remove(0, fine);
        richieste << std::move(richiesta);
    }
}

void RicevitoreRichieste::azzera() {
    m_parziale.clear();
    m_righe.clear();
    m_scartaRiga = false;
    m_dopoCR = false;
}

qsizetype RicevitoreRichieste::byteTrattenuti() const {
    qsizetype totale = m_parziale.size();
    for (const QString& riga : m_righe)
        totale += riga.size() * 2;
    return totale;
}

} // namespace zt::collegamento
