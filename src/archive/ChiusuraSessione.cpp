#include "archive/ChiusuraSessione.h"

#include "archive/Archivio.h"

namespace zt {

qint32 chiudiSessioneRimastaAperta(Archivio& archivio, qint32 idSessione, const QDateTime& adesso) {
    archivio.iniziaTransazione();
    try {
        const auto riga = archivio.sessione(idSessione);
        if (!riga)
            throw ErroreArchivio(
                QStringLiteral("Sessione inesistente: %1").arg(idSessione).toStdString());
        // Only a row still open: a workstation that closed it meanwhile keeps its own end.
        if (!archivio.chiudiSessione(idSessione, riga->IDUtente, adesso, riga->Log, true))
            throw ErroreArchivio(
                QStringLiteral("La sessione %1 è già chiusa").arg(idSessione).toStdString());
        archivio.conferma();
        return riga->IDUtente;
    } catch (...) {
        archivio.annulla();
        throw;
    }
}

} // namespace zt
