#pragma once

#include <QString>
#include <optional>

namespace zt {

// The pages of a printed document as the document itself says: a PDF's page tree (poppler),
// or a PostScript file's "%%Pages:" comment. Nothing for anything else or a malformed file:
// a job whose pages cannot be counted is never charged at a guess.
std::optional<int> pagineDocumento(const QString& percorso);

} // namespace zt
