// Kept apart so that programs which build the login on another lookup do not link the archive.
#include "archive/Archivio.h"
#include "session/carta/AutenticazioneCarta.h"

namespace zt {

AutenticazioneCarta::AutenticazioneCarta(ILettoreCarte& lettore, Archivio& archivio,
                                         StatoFinestra& stato, CodePage codePage,
                                         QByteArray codiceAccesso)
    : AutenticazioneCarta(
          lettore,
          [&archivio](qint32 id, const QString& nome, const QString& cognome) {
              return archivio.cercaPerCarta(id, nome, cognome);
          },
          stato, std::move(codePage), std::move(codiceAccesso)) {}

} // namespace zt
