#pragma once

#include "platform/smartcard/ILettoreCarte.h"

#include <QByteArray>
#include <QList>

namespace zt {

// VERIFY with the three bytes of the access code; true when the card answers 90 00.
bool VerificaCodiceCarta(ILettoreCarte& lettore, const QByteArray& codice);

// SELECT of the master file, then READ BINARY of the fields' total length from `offset`.
// True when READ BINARY answers 90 00. Whatever the status, data that came back is split into
// `campi`: field k starts at the sum of the lengths before it and ends at its first zero byte,
// its length or the end of the data. A total above 255 (one byte in the command) sends nothing.
bool LeggiDatiCarta(ILettoreCarte& lettore, QList<QByteArray>& campi, const QList<int>& lunghezze,
                    quint8 offset);

} // namespace zt
