#pragma once

#include <QString>

namespace zt {

// Lowers the ASCII letters A to Z only; every other character stays as typed.
QString minuscoleAZ(const QString& testo);

// The typed text, lowered A-Z, equals the stored administrator password (case-sensitive).
bool passwordAmministratoreValida(const QString& digitata, const QString& adminPassword);

// The hint is shown while the stored password is still the installation's default.
bool mostraAvvisoPredefinita(const QString& adminPassword, const QString& passwordPredefinita);

} // namespace zt
