#pragma once

#include "archive/Registro.h"

#include <QString>
#include <QStringList>

namespace zt {
class Archivio;
class IClock;
} // namespace zt

namespace zt::gestore {

// The desk's side of the operations' trail: its own rows for actions that are not archive
// writes (settings saved, administrator logins), and the list the tab "Registro" shows.
class RegistroOperazioni {
public:
    RegistroOperazioni(Archivio& archivio, const IClock& clock, QString postazione);
    void impostaOperatore(QString operatore) { m_operatore = std::move(operatore); }

    // One row of this desk, now. Throws ErroreArchivio.
    void scrivi(const QString& azione, const QString& dettaglio = {});
    // Newest first.
    QList<VoceRegistro> cerca(const FiltroRegistro& filtro);
    // The actions the filter offers, in the order the tab lists them.
    static QStringList azioni();
    // The rows as CSV, one header line first (Csv.h).
    static QString csv(const QList<VoceRegistro>& voci);

private:
    Archivio& m_archivio;
    const IClock& m_clock;
    QString m_postazione;
    QString m_operatore;
};

} // namespace zt::gestore
