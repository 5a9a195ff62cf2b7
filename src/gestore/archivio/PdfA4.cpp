/*
 * Runs a caller's drawing code against a PDF writer and puts the result at the target path in a
 * single step.
 */
#include "gestore/archivio/PdfA4.h"

#include "gestore/archivio/Operazione.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>

namespace zt::gestore {

void salvaPdfA4(const QString& percorso, const QString& titolo,
                const std::function<void(QPagedPaintDevice&)>& disegna) {
    QSaveFile file(percorso);
    if (!file.open(QIODevice::WriteOnly))
        throw ErroreDati(QStringLiteral("Impossibile scrivere il file %1: %2")
                             .arg(percorso, file.errorString()));
    {
        // The inner block destroys the writer before commit(), so it no longer uses the file when
        // that is put in place. If `disegna` throws, commit() is never reached and an existing
        // file at `percorso` stays as it was.
        QPdfWriter pdf(&file);
        pdf.setTitle(titolo);
        pdf.setCreator(QStringLiteral("Zentorival Explorer"));
        pdf.setResolution(300);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
        disegna(pdf);
    }
    if (!file.commit())
        throw ErroreDati(QStringLiteral("Impossibile scrivere il file %1: %2")
                             .arg(percorso, file.errorString()));
}

} // namespace zt::gestore
