/*
 * Builds a minimal PDF of blank pages in memory, recording each object's offset for the
 * cross-reference table.
 */
#include "support/PdfProva.h"

#include <QList>

namespace zt::test {

QByteArray pdfDiProva(int pagine) {
    QList<QByteArray> oggetti{"<< /Type /Catalog /Pages 2 0 R >>"};
    QByteArray figli;
    // Objects 1 and 2 are the catalog and the page tree, so pages start at 3: three pages give "3
    // 0 R 4 0 R 5 0 R ".
    for (int i = 0; i < pagine; ++i)
        figli += QByteArray::number(3 + i) + " 0 R ";
    oggetti << "<< /Type /Pages /Kids [" + figli + "] /Count " + QByteArray::number(pagine) + " >>";
    for (int i = 0; i < pagine; ++i)
        oggetti << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>";
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> posizioni;
    for (int n = 0; n < oggetti.size(); ++n) {
        posizioni << out.size();
        out += QByteArray::number(n + 1) + " 0 obj\n" + oggetti[n] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(oggetti.size() + 1) + "\n0000000000 65535 f \n";
    // Each entry must be exactly 20 bytes, hence the zero padding and the space before the
    // newline.
    for (qsizetype p : posizioni)
        out += QByteArray::number(p).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(oggetti.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

} // namespace zt::test
