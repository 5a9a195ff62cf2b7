#pragma once

#include <QDateTime>
#include <QtGlobal>

namespace zt {

class Archivio;

// Closes a session row left open (a workstation that stopped without logging out), so that its
// customer can log in again: Fine := `adesso`, SessioneAperta false, the row's log kept. One
// transaction on the open archive. Returns the row's IDUtente. Throws ErroreArchivio
// "Sessione inesistente: N" or "La sessione N è già chiusa".
// Shared by the administrator's tool and the operator's desk.
qint32 chiudiSessioneRimastaAperta(Archivio& archivio, qint32 idSessione, const QDateTime& adesso);

} // namespace zt
