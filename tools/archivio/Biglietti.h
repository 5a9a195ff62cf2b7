#pragma once

#include <QSqlDatabase>
#include <QStringList>
#include <QTextStream>

namespace zt::archivio {

// "biglietti crea|elenco|annulla CARTELLA [opzioni]": prepaid tickets for scripts. Throws
// std::runtime_error with an Italian message.
void comandoBiglietti(const QString& azione, QSqlDatabase& db, const QStringList& opzioni,
                      QTextStream& out);

extern const char* const aiutoBiglietti;

} // namespace zt::archivio
