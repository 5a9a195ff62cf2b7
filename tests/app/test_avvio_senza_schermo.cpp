// Every program answers --help and --version where there is no display at all (a support
// session over ssh, a package check in a container): no window system is reached for a text.
#include <QProcess>
#include <QTest>

namespace {

// Each name is both the file started under ZT_BIN_DIR and the first word its --version output must
// have.
const char* const kProgrammi[] = {
    "zentorival-explorer", "zentorival-archivio",    "zentorival-gestore", "zentorival-manager",
    "zentorival-cardemu",  "zentorival-supervisore", "zentorival-esegui"};

} // namespace

class TestAvvioSenzaSchermo : public QObject {
    Q_OBJECT
private slots:
    void testoSenzaSchermo_data();
    void testoSenzaSchermo();
};

void TestAvvioSenzaSchermo::testoSenzaSchermo_data() {
    QTest::addColumn<QString>("programma");
    QTest::addColumn<QString>("opzione");
    for (const char* programma : kProgrammi) {
        // Each program gets two rows, tagged for example "zentorival-archivio --help", so a
        // failure names the exact command.
        for (const char* opzione : {"--help", "--version"})
            QTest::addRow("%s %s", programma, opzione)
                << QString::fromLatin1(programma) << QString::fromLatin1(opzione);
    }
}

void TestAvvioSenzaSchermo::testoSenzaSchermo() {
    QFETCH(QString, programma);
    QFETCH(QString, opzione);
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too: an inherited "offscreen" would let a program that opens a GUI pass
    // unnoticed.
    for (const char* variabile : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        ambiente.remove(QString::fromLatin1(variabile));
    QProcess p;
    p.setProcessEnvironment(ambiente);
    p.start(QStringLiteral(ZT_BIN_DIR "/") + programma, {opzione});
    QVERIFY2(p.waitForStarted(30000), qPrintable(p.errorString()));
    // A program that reads its standard input gets end of file here instead of waiting until the
    // timeout.
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(60000));
    const QByteArray uscita = p.readAllStandardOutput();
    const QByteArray errori = p.readAllStandardError();
    // The exit code means something only after a normal exit, so both are checked.
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, errori.constData());
    QVERIFY(!uscita.trimmed().isEmpty());
    // The added space makes the whole first word match, not just its beginning.
    if (opzione == QLatin1String("--version"))
        QVERIFY2(uscita.startsWith(programma.toUtf8() + ' '), uscita.constData());
}

// The guiless main creates a QCoreApplication, so the test itself needs no display either.
QTEST_GUILESS_MAIN(TestAvvioSenzaSchermo)
#include "test_avvio_senza_schermo.moc"
