/*
 * Adds rows to the operations' trail in the name of this desk, searches the trail and turns found
 * rows into CSV. Writing combines the caller's action and detail with the clock's time, the
 * workstation given at construction and the current operator. Reads and writes go through an
 * Operazione on the archive, while azioni() and csv() need no archive.
 */
#include "gestore/archivio/RegistroOperazioni.h"

#include "archive/Archivio.h"
#include "gestore/archivio/Csv.h"
#include "gestore/archivio/Operazione.h"
#include "platform/clock/IClock.h"

namespace zt::gestore {

RegistroOperazioni::RegistroOperazioni(Archivio& archivio, const IClock& clock, QString postazione)
    : m_archivio(archivio), m_clock(clock), m_postazione(std::move(postazione)) {}

void RegistroOperazioni::scrivi(const QString& azione, const QString& dettaglio) {
    Operazione op(m_archivio);
    try {
        // The operator is whatever impostaOperatore() set last, and empty until then, so set it
        // before writing rows that must name someone.
        scriviRegistro(op.db(), {0, m_clock.adesso(), QStringLiteral("zentorival-gestore"),
                                 m_postazione, m_operatore, azione, dettaglio});
    } catch (const ErroreArchivio&) {
        // The operation is told of the failure while it is still open; the exception then goes on
        // to the caller unchanged.
        op.guasta();
        throw;
    }
}

QList<VoceRegistro> RegistroOperazioni::cerca(const FiltroRegistro& filtro) {
    Operazione op(m_archivio);
    try {
        return leggiRegistro(op.db(), filtro);
    } catch (const ErroreArchivio&) {
        op.guasta();
        throw;
    }
}

// A fixed list, not read from the archive: a new action must be added here before the filter can
// offer it.
QStringList RegistroOperazioni::azioni() {
    return {azione::ricarica,
            azione::sessioneChiusa,
            azione::clienteCreato,
            azione::clienteModificato,
            azione::clienteCancellato,
            azione::impostazioniSalvate,
            azione::accessoAmministratore,
            azione::passwordRifiutata,
            azione::riavvioClient,
            azione::pulizia};
}

QString RegistroOperazioni::csv(const QList<VoceRegistro>& voci) {
    // Header and rows name the same seven columns in the same order, so change them together. An
    // empty list gives the header line alone.
    QString testo =
        rigaCsv({QStringLiteral("IDVoce"), QStringLiteral("Quando"), QStringLiteral("Programma"),
                 QStringLiteral("Postazione"), QStringLiteral("Operatore"),
                 QStringLiteral("Azione"), QStringLiteral("Dettaglio")});
    for (const VoceRegistro& v : voci)
        testo += rigaCsv({QString::number(v.IDVoce),
                          v.Quando.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), v.Programma,
                          v.Postazione, v.Operatore, v.Azione, v.Dettaglio});
    return testo;
}

} // namespace zt::gestore
