#pragma once

#include <QString>
#include <functional>

class QPagedPaintDevice;

namespace zt::gestore {

// Writes an A4 portrait PDF (10 mm margins, 300 dpi) with this title, drawn by `disegna`, to
// `percorso` all at once: the file is replaced only once it is complete. Throws ErroreDati with
// an Italian message when it cannot be written.
void salvaPdfA4(const QString& percorso, const QString& titolo,
                const std::function<void(QPagedPaintDevice&)>& disegna);

} // namespace zt::gestore
