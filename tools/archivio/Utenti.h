#pragma once

#include <QSqlDatabase>
#include <QStringList>
#include <QTextStream>

namespace zt::archivio {

// "utente CARTELLA [opzioni]": adds a user, or changes the fields given of an existing one
// (found by --id, else by --login). Throws std::runtime_error with an Italian message.
void comandoUtente(QSqlDatabase& db, const QStringList& opzioni, QTextStream& out, QTextStream& in);

extern const char* const aiutoUtente;

} // namespace zt::archivio
