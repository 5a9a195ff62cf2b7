#include "platform/stampa/PagineDocumento.h"
#include "support/PdfProva.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zt;

// The pages a job is charged for come from the document itself; whatever cannot be counted for
// sure is not counted at all (the job is then cancelled, never charged at a guess).
class TestPagineDocumento : public QObject {
    Q_OBJECT
private slots:
    void pagine_data();
    void pagine();
};

void TestPagineDocumento::pagine_data() {
    QTest::addColumn<QByteArray>("documento");
    QTest::addColumn<int>("attese"); // 0: not counted
    QTest::newRow("PDF di una pagina") << test::pdfDiProva(1) << 1;
    QTest::newRow("PDF di tre pagine") << test::pdfDiProva(3) << 3;
    QTest::newRow("PDF di 120 pagine") << test::pdfDiProva(120) << 120;
    QTest::newRow("PostScript") << QByteArray("%!PS-Adobe-3.0\n%%Pages: 4\n%%EndComments\n") << 4;
    // The count at the end: the trailer's comment is the one that counts.
    QTest::newRow("PostScript (atend)")
        << QByteArray("%!PS-Adobe-3.0\n%%Pages: (atend)\n%%EndComments\nshowpage\n%%Trailer\n"
                      "%%Pages: 2\n%%EOF\n")
        << 2;
    QTest::newRow("PostScript senza conteggio") << QByteArray("%!PS\nshowpage\n") << 0;
    QTest::newRow("PostScript con zero pagine") << QByteArray("%!PS\n%%Pages: 0\n") << 0;
    QTest::newRow("PDF troncato") << test::pdfDiProva(3).left(40) << 0;
    QTest::newRow("testo") << QByteArray("non è un documento\n") << 0;
    QTest::newRow("vuoto") << QByteArray() << 0;
}

void TestPagineDocumento::pagine() {
    QFETCH(QByteArray, documento);
    QFETCH(int, attese);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString percorso = dir.filePath(QStringLiteral("lavoro"));
    QFile f(percorso);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(documento), documento.size());
    f.close();
    QCOMPARE(pagineDocumento(percorso), attese > 0 ? std::optional<int>(attese) : std::nullopt);
    QCOMPARE(pagineDocumento(dir.filePath(QStringLiteral("manca"))), std::nullopt);
}

QTEST_GUILESS_MAIN(TestPagineDocumento)
#include "test_pagine_documento.moc"
