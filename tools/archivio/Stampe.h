#pragma once

#include <QSqlDatabase>
#include <QStringList>
#include <QTextStream>

namespace zt::archivio {

// "stampe CARTELLA [--dal AAAA-MM-GG] [--al AAAA-MM-GG] [--postazione NOME]": the customers'
// prints of a period (today by default), one tab-separated line each, and their total. Throws
// std::runtime_error with an Italian message.
void comandoStampe(QSqlDatabase& db, const QStringList& opzioni, QTextStream& out);

extern const char* const aiutoStampe;

} // namespace zt::archivio
