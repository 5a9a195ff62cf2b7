#include "platform/processes/ProcessiLinux.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace zt;

// Real processes: copies of a small program started under chosen names, ended by name.
class TestTermina : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<QProcess>> m_processi;

    QString copia(const QString& nome) {
        const QString percorso = m_dir.filePath(nome);
        if (!QFile::exists(percorso)) {
            QFile::copy(QStringLiteral("/bin/sleep"), percorso);
            QFile::setPermissions(percorso, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                QFile::ExeGroup | QFile::ReadOther |
                                                QFile::ExeOther);
        }
        return percorso;
    }
    // Started through bash only to choose argv[0] (and the ignored signals); bash is replaced
    // by the program itself.
    QProcess* avvia(const QString& eseguibile, const QString& argv0, bool ignoraTerm = false) {
        auto p = std::make_unique<QProcess>();
        const QString comando = QStringLiteral("%1exec -a \"$1\" \"$0\" 600")
                                    .arg(ignoraTerm ? QStringLiteral("trap '' TERM; ") : QString());
        p->start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), comando, eseguibile, argv0});
        QProcess* avviato = p.get();
        m_processi.push_back(std::move(p)); // cleanup() ends it whatever happens next
        if (!avviato->waitForStarted(30000))
            return nullptr;
        // Wait until bash has become the program.
        const QString exe = QStringLiteral("/proc/%1/exe").arg(avviato->processId());
        if (!QTest::qWaitFor([&] { return QFile::symLinkTarget(exe) == eseguibile; }, 30000))
            return nullptr;
        return avviato;
    }
    static bool vivo(QProcess* p) { return p->state() != QProcess::NotRunning; }

private slots:
    void cleanup() {
        for (auto& p : m_processi) {
            p->kill();
            p->waitForFinished(30000);
        }
        m_processi.clear();
    }

    void terminaPerNome_data() {
        QTest::addColumn<QString>("eseguibile");
        QTest::addColumn<QString>("argv0");
        QTest::addColumn<QString>("nome");
        QTest::newRow("nome dell'eseguibile in altre lettere")
            << QStringLiteral("ProgrammaProva") << QStringLiteral("qualsiasi")
            << QStringLiteral("programmaprova");
        QTest::newRow("nome di argv0") << QStringLiteral("Copia") << QStringLiteral("Alias.EXE")
                                       << QStringLiteral("alias.exe");
        QTest::newRow("argv0 con percorso, per nome")
            << QStringLiteral("Copia") << QStringLiteral("/fittizio/Pieno.bin")
            << QStringLiteral("PIENO.BIN");
        QTest::newRow("argv0 intero")
            << QStringLiteral("Copia") << QStringLiteral("/fittizio/Pieno.bin")
            << QStringLiteral("/FITTIZIO/pieno.bin");
    }
    void terminaPerNome() {
        QFETCH(QString, eseguibile);
        QFETCH(QString, argv0);
        QFETCH(QString, nome);
        QProcess* bersaglio = avvia(copia(eseguibile), argv0);
        QVERIFY(bersaglio);
        // The same program under another name in the list stays.
        QProcess* altro = avvia(copia(QStringLiteral("AltroProgramma")), QStringLiteral("Altro"));
        QVERIFY(altro);
        ProcessiLinux processi;
        QCOMPARE(processi.termina(nome), std::optional<bool>(true));
        QTRY_VERIFY_WITH_TIMEOUT(!vivo(bersaglio), 30000);
        QVERIFY(vivo(altro));
        QCOMPARE(processi.termina(nome), std::nullopt); // nothing left of that name
    }

    void nessunoCorrisponde() {
        QProcess* p =
            avvia(copia(QStringLiteral("ProgrammaProva")), QStringLiteral("ProgrammaProva"));
        QVERIFY(p);
        ProcessiLinux processi;
        QCOMPARE(processi.termina(QStringLiteral("Programma")), std::nullopt);
        QCOMPARE(processi.termina(QStringLiteral("ProgrammaProva.exe")), std::nullopt);
        QVERIFY(vivo(p));
        QVERIFY(ProcessiLinux::trova(QStringLiteral("test_termina")).empty()); // never itself
    }

    void chiIgnoraTermFinisceComunque() {
        QProcess* p = avvia(copia(QStringLiteral("Ostinato")), QStringLiteral("Ostinato"), true);
        QVERIFY(p);
        ProcessiLinux processi(200);
        QCOMPARE(processi.termina(QStringLiteral("ostinato")), std::optional<bool>(true));
        QVERIFY(vivo(p)); // the window did not wait for it
        QTRY_VERIFY_WITH_TIMEOUT(!vivo(p), 30000);
        QCOMPARE(p->exitStatus(), QProcess::CrashExit);
    }

    // A kiosk installation starts customer programs through its helper (with the program as
    // its one argument) and ends them by calling it without arguments.
    void programmaDeiClienti() {
        const QString registro = m_dir.filePath(QStringLiteral("chiamate"));
        const QString aiuto = m_dir.filePath(QStringLiteral("esegui"));
        QFile f(aiuto);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho \"$#:$*\" >>'" + registro.toUtf8() + "'\n");
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
        ProcessiLinux processi(100, aiuto);
        QVERIFY(processi.avvia(QStringLiteral("/usr/bin/gedit")));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(registro), 30000);
        QCOMPARE(processi.termina(QStringLiteral("gedit")), std::optional<bool>(true));
        QFile chiamate(registro);
        QVERIFY(chiamate.open(QIODevice::ReadOnly));
        QCOMPARE(chiamate.readAll(), QByteArray("1:/usr/bin/gedit\n0:\n"));
    }
};

QTEST_GUILESS_MAIN(TestTermina)
#include "test_termina.moc"
