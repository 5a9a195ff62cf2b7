#include "session/StampeSessione.h"

#include <limits>

#include "archive/Archivio.h"
#include "config/TConfig.h"
#include "core/Importi.h"
#include "core/StatoFinestra.h"
#include "platform/clock/IClock.h"
#include "platform/messages/IMessaggi.h"
#include "session/TestiSessione.h"

#include <QCoreApplication>
#include <QStringList>
#include <cmath>
#include <limits>

namespace zt {

namespace {

QString testo(const char* t) {
    return QCoreApplication::translate("Cliente", t);
}

// The job a row of `Stampe` was written for, from its key "queue/id/creation".
std::optional<LavoroStampa> lavoroDellaRiga(const RigaStampa& r) {
    const QStringList parti = r.Lavoro.split(QLatin1Char('/'));
    if (parti.size() != 3)
        return std::nullopt;
    LavoroStampa l;
    l.coda = parti[0];
    l.id = parti[1].toInt();
    l.creato = parti[2].toLongLong();
    l.pagine = r.Pagine;
    l.copie = r.Copie;
    l.colore = r.Colore;
    return l;
}

// Keeps one archive operation between apri() and chiudi(), however it ends; a connection the
// start-up left open stays open.
class Operazione {
public:
    explicit Operazione(Archivio& a) : m_a(a), m_aperta(!a.aperto()) { m_a.apri(); }
    ~Operazione() {
        if (m_aperta)
            m_a.chiudi();
    }
    Operazione(const Operazione&) = delete;
    Operazione& operator=(const Operazione&) = delete;

private:
    Archivio& m_a;
    bool m_aperta;
};

} // namespace

StampeSessione::StampeSessione(const Contesto& contesto) : m_c(contesto) {}

double StampeSessione::prezzo(const LavoroStampa& l) const {
    const double perPagina = l.colore ? m_c.config.PrezzoPaginaColore : m_c.config.PrezzoPagina;
    // In whole cents: the customer pays what the question showed.
    return std::round(double(l.pagine.value_or(0)) * l.copie * perPagina * 100.0) / 100.0;
}

void StampeSessione::controlla() {
    esamina(m_c.sessione.stato().UtenteConnesso, std::numeric_limits<qint64>::min());
}

void StampeSessione::login() {
    // The login is told a moment after the session began (its browser may already be open):
    // a job made since is the customer's own and is asked about.
    const QDateTime inizio = m_c.sessione.stato().InizioSessione;
    esamina(true,
            inizio.isValid() ? inizio.toSecsSinceEpoch() : std::numeric_limits<qint64>::max());
}

void StampeSessione::avvio() {
    if (m_inCorso)
        return;
    try {
        rilasciaPagate();
    } catch (const ErroreArchivio&) {
    } catch (const ErroreStampa&) {
    }
}

void StampeSessione::esamina(bool conCliente, qint64 annullaPrimaDi) {
    if (m_inCorso)
        return;
    m_inCorso = true;
    struct Fine {
        bool& b;
        ~Fine() { b = false; }
    } fine{m_inCorso};
    try {
        if (m_righeDaVedere)
            rilasciaPagate();
        QList<LavoroStampa> nostri;
        for (const LavoroStampa& l : m_c.coda.inAttesa())
            if (l.utente == m_c.account)
                nostri << l;
        for (const LavoroStampa& l : nostri) {
            {
                Operazione op(m_c.archivio);
                // Charged already: released above (or being), never asked again.
                if (m_c.archivio.stampaDelLavoro(m_c.postazione, l.chiave()))
                    continue;
            }
            if (!conCliente || l.creato < annullaPrimaDi)
                m_c.coda.annulla(l);
            else
                chiedi(l);
        }
    } catch (const ErroreArchivio&) {
        // Tried again at the next check; nothing was charged without its row.
    } catch (const ErroreStampa&) {
    }
}

void StampeSessione::logout() {
    try {
        if (m_righeDaVedere)
            rilasciaPagate();
        for (const LavoroStampa& l : m_c.coda.inAttesa()) {
            if (l.utente != m_c.account)
                continue;
            bool pagata = false;
            try {
                Operazione op(m_c.archivio);
                pagata = m_c.archivio.stampaDelLavoro(m_c.postazione, l.chiave()).has_value();
            } catch (const ErroreArchivio&) {
                // Unknown: cancelled all the same. A paid job is never held here unpaid for
                // long: its row is written before it leaves the held state.
            }
            if (!pagata)
                m_c.coda.annulla(l);
        }
    } catch (const ErroreArchivio&) {
    } catch (const ErroreStampa&) {
    }
}

void StampeSessione::rilasciaPagate() {
    m_righeDaVedere = true; // until every row is done
    QList<RigaStampa> righe;
    {
        Operazione op(m_c.archivio);
        righe = m_c.archivio.stampeDaRilasciare(m_c.postazione);
    }
    bool tutte = true;
    for (const RigaStampa& r : righe) {
        const auto lavoro = lavoroDellaRiga(r);
        QString stato = statoStampa::persa;
        if (lavoro && !m_c.config.StampanteNegozio.isEmpty()) {
            const auto esito = m_c.coda.rilascia(*lavoro, m_c.config.StampanteNegozio);
            if (esito != ICodaStampa::Rilascio::Perso)
                stato = statoStampa::rilasciata;
        } else if (lavoro) {
            tutte = false; // no printer named yet: it waits, paid, until one is
            continue;
        }
        if (m_osservatore)
            m_osservatore("rilasciata");
        Operazione op(m_c.archivio);
        m_c.archivio.segnaStampa(r.IDStampa, stato);
    }
    m_righeDaVedere = !tutte;
}

void StampeSessione::annullaConAvviso(const LavoroStampa& l, const QString& t) {
    m_c.coda.annulla(l);
    m_c.messaggi.MostraMessaggio(t, mtInformation, mbOK);
}

void StampeSessione::chiedi(const LavoroStampa& l) {
    if (m_c.config.StampanteNegozio.isEmpty())
        return annullaConAvviso(l, testo(testi::stampaNonDisponibile));
    if (!l.pagine)
        return annullaConAvviso(l, testo(testi::stampaIlleggibile));
    const int pagine = *l.pagine * l.copie;
    const double importo = prezzo(l);
    const StatoFinestra prima = m_c.sessione.stato();
    const int risposta = m_c.messaggi.MostraMessaggio(
        testo(testi::domandaStampa).arg(pagine).arg(FormattaImporto(importo, m_c.regionali)),
        mtConfirmation, mbYes | mbNo);
    const StatoFinestra& s = m_c.sessione.stato();
    // The session may have ended while the question was open: its logout cancelled the job.
    if (!s.UtenteConnesso || s.IDSessioneCorrente != prima.IDSessioneCorrente)
        return m_c.coda.annulla(l);
    if (risposta != mrYes)
        return annullaConAvviso(l, testo(testi::stampaRifiutata));

    RigaStampa riga;
    riga.IDSessione = s.IDSessioneCorrente;
    riga.IDUtente = s.IDUtenteCorrente;
    riga.Postazione = m_c.postazione;
    riga.Lavoro = l.chiave();
    riga.IDLavoro = l.id;
    riga.Pagine = *l.pagine;
    riga.Copie = l.copie;
    riga.Colore = l.colore;
    riga.Importo = importo;
    riga.Quando = m_c.clock.adesso();
    riga.Documento = l.titolo;
    Archivio::AddebitoStampa esito;
    try {
        Operazione op(m_c.archivio);
        esito = m_c.archivio.addebitaStampa(riga, s.ModalitaPrepagataUtente);
    } catch (const ErroreArchivio&) {
        return annullaConAvviso(l, testo(testi::stampaInAttesa));
    }
    switch (esito.esito) {
    case Archivio::EsitoStampa::CreditoInsufficiente:
    case Archivio::EsitoStampa::UtenteMancante:
        return annullaConAvviso(l, testo(testi::stampaSenzaCredito));
    case Archivio::EsitoStampa::GiaAddebitata:
        break;
    case Archivio::EsitoStampa::Addebitata:
        m_c.sessione.stato().SaldoCorrente = esito.saldo;
        break;
    }
    m_righeDaVedere = true; // paid: released below, or at the next check if that fails
    if (m_osservatore)
        m_osservatore("addebitata");
    try {
        rilasciaPagate();
    } catch (const ErroreStampa&) {
        m_c.messaggi.MostraMessaggio(testo(testi::stampaPagataNonPartita), mtInformation, mbOK);
    }
}

} // namespace zt
