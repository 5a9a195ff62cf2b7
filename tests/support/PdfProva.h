#pragma once

#include <QByteArray>

namespace zt::test {

// A PDF of `pagine` empty A4 pages, with an exact cross-reference table: what a printing
// program sends, small enough to write without a library.
QByteArray pdfDiProva(int pagine);

} // namespace zt::test
