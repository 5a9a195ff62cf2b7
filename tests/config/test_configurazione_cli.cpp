/*
 * Runs a copy of the built program as a separate process and judges it by its exit code and its
 * two output streams. Settings reach it by two routes: an ini file beside the copy, which names
 * the archive folder where a second ini may lie, and an environment variable with the path of the
 * installation settings. The cases share one temporary folder, so those that depend on the ini
 * beside the program write it themselves just before the run.
 */
#include "support/Supporto.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Runs the real program from an empty program folder, as support staff would.
class TestConfigurazioneCli : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Path of the copy, set once in initTestCase() before any case runs.
    QString m_exe;

    // Holds what is left of a finished run, since a QProcess can't be copied out of avvia(). The
    // accessors carry QProcess's names, so the checks read as if made on the process itself.
    struct Esito {
        int codice = -1;
        QByteArray out;
        QByteArray err;
        int exitCode() const { return codice; }
        QByteArray readAllStandardOutput() const { return out; }
        QByteArray readAllStandardError() const { return err; }
    };
    // Starts the copy with the given arguments and waits for it to end, at most 30 seconds. Both
    // streams are collected by QProcess meanwhile and read afterwards.
    Esito avvia(const QStringList& argomenti, const QString& installazione) {
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        // The rest of the environment is inherited. insert() replaces a value already set on the
        // machine, so the result doesn't depend on where the tests run.
        env.insert(QStringLiteral("ZENTORIVAL_INSTALLAZIONE"), installazione);
        p.setProcessEnvironment(env);
        p.start(m_exe, argomenti);
        p.waitForFinished(30000);
        return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
    }

private slots:
    void initTestCase();
    void stampaIPredefiniti();
    void segretoMaiStampato();
    void senzaInstallazione();
    void aiutoEVersione();
};

void TestConfigurazioneCli::initTestCase() {
    // The program gets a subfolder of its own, so the ini beside it is the test's and the archive
    // folders lie outside it.
    m_exe = m_dir.filePath(QStringLiteral("programma/zentorival-explorer"));
    QDir().mkpath(QFileInfo(m_exe).absolutePath());
    // QFile::copy() doesn't create folders, hence the mkpath() before it. It carries the
    // permissions over, so the copy can be executed.
    QVERIFY(QFile::copy(QStringLiteral(ZT_BIN_DIR "/zentorival-explorer"), m_exe));
}

void TestConfigurazioneCli::stampaIPredefiniti() {
    const QString archivi = m_dir.filePath(QStringLiteral("archivi"));
    QDir().mkpath(archivi);
    // The archive path is the only setting given, and the archive folder is empty: everything else
    // printed must be a default.
    zt::test::scriviFile(m_dir.filePath(QStringLiteral("programma/ClientZentorivalExplorer.ini")),
                         "[Varie]\r\nPercorsoArchivi=" + archivi.toUtf8() + "\r\n");
    Esito p = avvia({QStringLiteral("--configurazione")}, zt::test::installazioneStandard());
    QCOMPARE(p.exitCode(), 0);
    // Skipping empty parts drops the piece after the last line end, which would otherwise be one
    // line too many.
    const QStringList righe =
        QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString cartella = QFileInfo(m_exe).absolutePath();
    // The whole list is compared in order, so a setting added, dropped or moved in the output
    // fails here and this list must change with it. The archive path appears twice, once under
    // each configuration, and the password only as a marker saying it is the default one.
    const QStringList attese{"TClientConfig.DominioCorrente=",
                             "TClientConfig.PercorsoArchivi=" + archivi,
                             "TClientConfig.MainHandle=0",
                             "TClientConfig.IDUtenteCorrente=0",
                             "TClientConfig.IDSessioneCorrente=0",
                             "TClientConfig.NoToolBarOptions=0",
                             "TClientConfig.NoToolBar=0",
                             "TClientConfig.NoLinksBar=0",
                             "TClientConfig.NoAddressBar=0",
                             "TClientConfig.DisableChangePassword=0",
                             "TClientConfig.DisableLockWorkstation=0",
                             "TClientConfig.DisableTaskMgr=0",
                             "TClientConfig.NoClose=0",
                             "TClientConfig.NoLogOff=0",
                             "TClientConfig.NoFileUrl=0",
                             "TClientConfig.NoRun=0",
                             "TClientConfig.NoFolderOptions=0",
                             "TClientConfig.NoNetHood=0",
                             "TClientConfig.NoControlPanel=0",
                             "TClientConfig.NoViewContextMenu=0",
                             "TClientConfig.NoPlacesBar=0",
                             "TClientConfig.NoFileMRU=0",
                             "TClientConfig.NoDriveTypeAutorun=145",
                             "TClientConfig.NoDrives=0",
                             "TClientConfig.NoViewOnDrive=0",
                             "TClientConfig.StartPage=about:blank",
                             "TClientConfig.Favorites=",
                             "TClientConfig.LinksFolderName=",
                             "TConfig.DisconnessioneCreditoEsaurito=1",
                             "TConfig.NavigazioneGratis=0",
                             "TConfig.CostoOrario=3",
                             "TConfig.AddebitoAllaConnessione=0",
                             "TConfig.CartellaArchivi=" + archivi,
                             "TConfig.HomePage=about:blank",
                             "TConfig.AdminPassword=<predefinita>",
                             "TConfig.NomeHostServer=localhost",
                             "TConfig.DisconnectMinutes=5",
                             "TConfig.MinutiAvvisoCredito=5",
                             "CartellaProgramma=" + cartella,
                             "VersioneWindows=6"};
    QCOMPARE(righe, attese);
}

void TestConfigurazioneCli::segretoMaiStampato() {
    // A second archive folder keeps this ini, with its password, away from the case that expects
    // defaults.
    const QString archivi = m_dir.filePath(QStringLiteral("archivi2"));
    // "ab" scrambled with the standard key.
    zt::test::scriviFile(archivi + "/ZentorivalExplorer.ini",
                         "[Varie]\r\nAdminPassword=D8CA\r\nCostoOrario=1,5\r\n");
    zt::test::scriviFile(m_dir.filePath(QStringLiteral("programma/ClientZentorivalExplorer.ini")),
                         "[Varie]\r\nPercorsoArchivi=" + archivi.toUtf8() + "\r\n");
    Esito p = avvia({QStringLiteral("--configurazione")}, zt::test::installazioneStandard());
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // A password read from the archive changes the marker from <predefinita> to <impostata>; the
    // value itself is not shown.
    QVERIFY(out.contains(QLatin1String("TConfig.AdminPassword=<impostata>\n")));
    QVERIFY(!out.contains(QLatin1String("pelorinx")));
    // The clear password is too short to search for alone, as it could be part of a path or a
    // name. With the equals sign and the line end around it, it matches only as the full value of
    // a setting.
    QVERIFY(!out.contains(QLatin1String("=ab\n")));
}

void TestConfigurazioneCli::senzaInstallazione() {
    // This file is never created. The program must say so on standard error and end with a failure
    // code.
    Esito p = avvia({QStringLiteral("--configurazione")}, m_dir.filePath(QStringLiteral("no.ini")));
    QVERIFY(p.exitCode() != 0);
    QVERIFY(QString::fromUtf8(p.readAllStandardError())
                .contains(QLatin1String("Impostazioni di installazione non trovate")));
    // The same failure is required of a plain start, not only when the configuration is asked for.
    Esito q = avvia({}, m_dir.filePath(QStringLiteral("no.ini")));
    QVERIFY(q.exitCode() != 0);
}

void TestConfigurazioneCli::aiutoEVersione() {
    // Help and version must succeed with no installation path given, so they can't depend on the
    // settings being found.
    Esito p = avvia({QStringLiteral("--help")}, QString());
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(p.readAllStandardOutput().contains("--configurazione"));
    Esito v = avvia({QStringLiteral("--version")}, QString());
    QCOMPARE(v.exitCode(), 0);
    // The trailing space shows that something follows the name, while the version number is left
    // open so that a new release doesn't break the test.
    QVERIFY(v.readAllStandardOutput().startsWith("zentorival-explorer "));
}

QTEST_GUILESS_MAIN(TestConfigurazioneCli)
#include "test_configurazione_cli.moc"
