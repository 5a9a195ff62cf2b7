/*
 * Turns the registry's login and end-of-session signals into one line of text for the desk. Both
 * paths end in annuncia(), which stamps the time, keeps the line and emits it. An ended session is
 * also priced and kept as a SessioneFinita, from which ricevuta() can build the printed lines
 * without the registry.
 */
#include "gestore/postazioni/AvvisiSessioni.h"

#include "config/TConfig.h"
#include "core/Importi.h"
#include "gestore/postazioni/AzioniPostazioni.h"
#include "gestore/postazioni/RegistroPostazioni.h"
#include "platform/clock/IClock.h"
#include "platform/regional/IRegionalSettings.h"

namespace zt {

AvvisiSessioni::AvvisiSessioni(const RegistroPostazioni& registro, const TConfig& config,
                               const IClock& clock, const IRegionalSettings& regionali,
                               QObject* parent)
    : QObject(parent), m_registro(registro), m_config(config), m_clock(clock),
      m_regionali(regionali) {
    connect(&registro, &RegistroPostazioni::login, this, &AvvisiSessioni::accesso);
    connect(&registro, &RegistroPostazioni::sessioneFinita, this, &AvvisiSessioni::fine);
}

void AvvisiSessioni::annuncia(const QString& testo) {
    // Stored before the signal goes out, so a receiver that calls ultimo() gets this same line.
    m_ultimo =
        m_clock.adesso().time().toString(m_regionali.formatoOraLungo()) + QLatin1Char(' ') + testo;
    emit avviso(m_ultimo);
}

void AvvisiSessioni::accesso(int numero) {
    const int i = m_registro.riga(numero);
    // A number with no row in the registry has nothing to announce and is passed over in silence.
    if (i < 0)
        return;
    const Postazione& p = m_registro.postazioni().at(i);
    annuncia(p.cliente.isEmpty()
                 ? QStringLiteral("%1: accesso").arg(AzioniPostazioni::nome(p))
                 : QStringLiteral("%1: accesso di %2").arg(AzioniPostazioni::nome(p), p.cliente));
}

void AvvisiSessioni::fine(const Postazione& prima) {
    SessioneFinita s;
    s.postazione = AzioniPostazioni::nome(prima);
    s.cliente = prima.cliente;
    s.fine = m_clock.adesso();
    // Without a known start the session gets zero length, so no span is ever counted from an
    // invalid date.
    s.inizio = prima.inizio.isValid() ? prima.inizio : s.fine;
    s.gratis = m_config.NavigazioneGratis;
    // A clock set back during the session would give a negative span, so it is held at 0; half an
    // hour is passed as 1800000 milliseconds. When browsing is free the connection charge is
    // dropped too, and importo stays 0.
    if (!s.gratis)
        s.importo = costoPeriodo(qMax<qint64>(0, s.inizio.msecsTo(s.fine)), m_config.CostoOrario) +
                    m_config.AddebitoAllaConnessione;
    // Kept before the announcement, so a receiver of avviso already finds this session in
    // ultimaFinita().
    m_finita = s;
    const QString durata = testoDurata(qMax<qint64>(0, s.inizio.msecsTo(s.fine)), m_regionali);
    const QString importo = s.gratis
                                ? QStringLiteral("gratis")
                                : QStringLiteral("€ ") + FormattaImporto(s.importo, m_regionali);
    annuncia(
        s.cliente.isEmpty()
            ? QStringLiteral("%1: fine della sessione, %2, %3").arg(s.postazione, durata, importo)
            : QStringLiteral("%1: fine della sessione di %2, %3, %4")
                  .arg(s.postazione, s.cliente, durata, importo));
}

QStringList AvvisiSessioni::ricevuta(const SessioneFinita& s) const {
    const QString formato = QStringLiteral("dd/MM/yyyy ") + m_regionali.formatoOraLungo();
    return {
        QStringLiteral("Ricevuta"),
        QStringLiteral("Cliente: %1").arg(s.cliente.isEmpty() ? QStringLiteral("-") : s.cliente),
        QStringLiteral("Postazione: %1").arg(s.postazione),
        QStringLiteral("Inizio: %1").arg(s.inizio.toString(formato)),
        QStringLiteral("Fine: %1").arg(s.fine.toString(formato)),
        QStringLiteral("Durata: %1")
            .arg(testoDurata(qMax<qint64>(0, s.inizio.msecsTo(s.fine)), m_regionali)),
        s.gratis ? QStringLiteral("Importo: gratis")
                 : QStringLiteral("Importo: € %1").arg(FormattaImporto(s.importo, m_regionali))};
}

} // namespace zt
