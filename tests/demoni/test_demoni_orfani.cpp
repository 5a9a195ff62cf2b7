// No daemon a test program starts outlives it, however the program ends: a failed check, an
// uncaught exception, a crash, or the SIGKILL CTest sends at its time limit. Each row runs
// zt_demone_abbandonato, which starts the daemon and then ends that way, and looks for what is
// left of the daemon by what names it (a text in its command lines, a pid with its name).
#include "support/ProcessoLegato.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <csignal>

namespace {

struct Segni {
    QStringList testi;                 // in the command line of any of the daemon's processes
    QList<QPair<qint64, QString>> pid; // a process and its name
};

// A living process (not a zombie waiting for its parent).
bool vivo(const QString& cartellaProc) {
    QFile stato(cartellaProc + QStringLiteral("/stat"));
    if (!stato.open(QIODevice::ReadOnly))
        return false;
    const QByteArray riga = stato.readAll();
    const qsizetype fine = riga.lastIndexOf(')');
    return fine >= 0 && riga.mid(fine + 2, 1) != "Z";
}

QByteArray leggi(const QString& percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The processes still running that `segni` name: pid and command line.
QMap<qint64, QString> rimasti(const Segni& segni) {
    QMap<qint64, QString> trovati;
    const QStringList voci = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& voce : voci) {
        bool numero = false;
        const qint64 pid = voce.toLongLong(&numero);
        const QString cartella = QStringLiteral("/proc/") + voce;
        if (!numero || pid == QCoreApplication::applicationPid() || !vivo(cartella))
            continue;
        const QString comando =
            QString::fromLocal8Bit(leggi(cartella + QStringLiteral("/cmdline")).replace('\0', ' '));
        const QString nome =
            QString::fromLocal8Bit(leggi(cartella + QStringLiteral("/comm"))).trimmed();
        bool suo = false;
        for (const QString& testo : segni.testi)
            suo = suo || comando.contains(testo);
        for (const auto& [pidDemone, nomeDemone] : segni.pid)
            suo = suo || (pid == pidDemone && nome == nomeDemone);
        if (suo)
            trovati.insert(pid, comando);
    }
    return trovati;
}

} // namespace

class TestDemoniOrfani : public QObject {
    Q_OBJECT

private slots:
    void nessunDemoneSopravviveAlTest_data() {
        QTest::addColumn<QString>("demone");
        QTest::addColumn<QString>("modo");
        for (const char* demone : {"postgres", "pcscd", "Xvfb"})
            for (const char* modo : {"verifica", "eccezione", "abort", "attesa"})
                QTest::addRow("%s, %s", demone, modo) << demone << modo;
    }

    void nessunDemoneSopravviveAlTest() {
        QFETCH(QString, demone);
        QFETCH(QString, modo);
        QProcess programma;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("ZT_DEMONE"), demone);
        ambiente.insert(QStringLiteral("ZT_MODO"), modo);
        // A crash of the program must not leave a core file of a test behind.
        ambiente.insert(QStringLiteral("QTEST_DISABLE_CORE_DUMP"), QStringLiteral("1"));
        ambiente.insert(QStringLiteral("QTEST_DISABLE_STACK_DUMP"), QStringLiteral("1"));
        programma.setProcessEnvironment(ambiente);
        programma.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        zt::test::legaAlTest(programma);
        programma.start(qEnvironmentVariable("ZT_BIN_DIR") +
                        QStringLiteral("/zt_demone_abbandonato"));
        QVERIFY2(programma.waitForStarted(30000), qPrintable(programma.errorString()));

        Segni segni;
        QByteArray uscita;
        bool pronto = false;
        const QDeadlineTimer scadenza(180000);
        while (!pronto && !scadenza.hasExpired() &&
               (programma.canReadLine() || programma.waitForReadyRead(1000) ||
                programma.state() == QProcess::Running)) {
            while (programma.canReadLine()) {
                const QString riga = QString::fromLocal8Bit(programma.readLine()).trimmed();
                uscita += riga.toLocal8Bit() + '\n';
                const QStringList parti = riga.split(u' ');
                if (riga == QLatin1String("pronto"))
                    pronto = true;
                else if (parti.value(0) == QLatin1String("segno"))
                    segni.testi << riga.mid(6);
                else if (parti.size() == 3 && parti[0] == QLatin1String("pid"))
                    segni.pid.append({parti[1].toLongLong(), parti[2]});
            }
        }
        QVERIFY2(pronto, uscita.constData());
        QVERIFY2(!segni.testi.isEmpty() || !segni.pid.isEmpty(), uscita.constData());
        QVERIFY2(!rimasti(segni).isEmpty(), "il demone non risulta avviato");

        programma.write("via\n");
        programma.waitForBytesWritten(10000);
        if (modo == QLatin1String("attesa")) {
            QTest::qWait(500); // in its wait by now
            programma.kill();  // as CTest at its time limit
        }
        QVERIFY(programma.waitForFinished(120000));
        QVERIFY2(programma.exitStatus() == QProcess::CrashExit || programma.exitCode() != 0,
                 "il programma doveva finire male");

        // The server processes see their postmaster gone within moments; wait for them.
        QMap<qint64, QString> restano = rimasti(segni);
        const QDeadlineTimer attesa(60000);
        while (!restano.isEmpty() && !attesa.hasExpired()) {
            QTest::qWait(200);
            restano = rimasti(segni);
        }
        // The folders a killed program could not remove (the segni are folders of its own).
        for (const QString& testo : std::as_const(segni.testi))
            if (testo.startsWith(QDir::tempPath() + u'/') && QFileInfo(testo).isDir())
                QDir(testo).removeRecursively();
        QStringList elenco;
        for (auto it = restano.cbegin(); it != restano.cend(); ++it) {
            elenco << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
            ::kill(static_cast<pid_t>(it.key()), SIGKILL); // this test's own: it stops them
        }
        QVERIFY2(restano.isEmpty(),
                 qPrintable(QStringLiteral("rimasti dopo il test:\n") + elenco.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestDemoniOrfani)
#include "test_demoni_orfani.moc"
