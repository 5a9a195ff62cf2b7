#include "config/Installazione.h"
#include "config/TClientConfig.h"
#include "config/TConfig.h"
#include "core/StatoFinestra.h"
#include "finti/FakeBrowser.h"
#include "finti/FakeMessaggi.h"
#include "finti/FakeRegionalSettings.h"
#include "finti/FakeRegistro.h"
#include "finti/FakeSystemInfo.h"
#include "lockdown/MenuProgrammi.h"
#include "platform/codepage/CodePage.h"
#include "platform/processes/ProcessiLinux.h"
#include "support/Supporto.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <unistd.h>

using namespace zt;

namespace {

// Alive and not a zombie (an ended process whose parent has not collected it yet).
bool vivo(pid_t pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray riga = f.readAll();
    const auto campo = riga.lastIndexOf(')') + 2;
    const char stato = campo >= 2 && campo < riga.size() ? riga.at(campo) : 'X';
    return stato != 'Z' && stato != 'X';
}

} // namespace

// Real processes: shell scripts started as the programs menu starts them, each starting a child
// of its own, ended as logout ends them.
class TestTermina : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::vector<pid_t> m_daFermare; // every pid seen, ended in cleanup() whatever happens
    std::vector<std::unique_ptr<QProcess>> m_estranei;

    // A script that starts `figlio` in the background, writes its own pid and the child's into
    // <nome>.pid and waits.
    QString script(const QString& nome, const QString& figlio, const QString& prima = {}) {
        const QString percorso = m_dir.filePath(nome);
        const QString pid = m_dir.filePath(nome + QStringLiteral(".pid"));
        QFile f(percorso);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(QStringLiteral("#!/bin/sh\n%1\n%2 &\necho $$ $! > '%3.tmp'\nmv '%3.tmp' '%3'\n"
                               "wait\n")
                    .arg(prima, figlio, pid)
                    .toLocal8Bit());
        f.close();
        QFile::setPermissions(percorso, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::remove(pid);
        return percorso;
    }
    // The script's pid and its child's, once the script has written them.
    std::pair<pid_t, pid_t> pidDi(const QString& percorso) {
        QFile f(percorso + QStringLiteral(".pid"));
        if (!QTest::qWaitFor([&] { return f.exists(); }, 30000) || !f.open(QIODevice::ReadOnly))
            return {0, 0};
        const QList<QByteArray> pid = f.readAll().trimmed().split(' ');
        const std::pair<pid_t, pid_t> out{pid.value(0).toInt(), pid.value(1).toInt()};
        m_daFermare.push_back(out.first);
        m_daFermare.push_back(out.second);
        return out;
    }

private slots:
    void cleanup() {
        for (const pid_t pid : m_daFermare)
            if (pid > 0 && vivo(pid))
                ::kill(pid, SIGKILL);
        m_daFermare.clear();
        for (auto& p : m_estranei) {
            p->kill();
            p->waitForFinished(30000);
        }
        m_estranei.clear();
    }

    // The whole path of the menu: an autorun script entry, then logout's TerminaProcesso with
    // the entry's file name. The same script started by someone else stays.
    void scriptDelMenuFinisceConIFigli() {
        const QString giochi = script(QStringLiteral("giochi.sh"), QStringLiteral("sleep 600"));
        auto estraneo = std::make_unique<QProcess>();
        estraneo->start(QStringLiteral("/bin/sh"), {giochi});
        QVERIFY(estraneo->waitForStarted(30000));
        m_estranei.push_back(std::move(estraneo));
        const auto [shellEstranea, figlioEstraneo] = pidDi(giochi);
        QVERIFY(vivo(shellEstranea) && vivo(figlioEstraneo));
        QFile::remove(giochi + QStringLiteral(".pid"));

        StatoFinestra stato;
        CodePage codePage;
        FakeRegionalSettings regionali;
        FakeSystemInfo sistema;
        TConfig config = test::configDiProva(m_dir.filePath(QStringLiteral("archivi")), codePage,
                                             regionali, sistema);
        TClientConfig client{m_dir.path()};
        Installazione installazione;
        installazione.browser = QStringLiteral("/usr/bin/chromium");
        FakeRegistro registro;
        registro.scriviTesto(RadiceRegistro::HKEY_LOCAL_MACHINE,
                             MenuProgrammi::kAppPaths + QStringLiteral("giochi.sh"),
                             QStringLiteral("Path"), m_dir.path());
        FakeBrowser browser;
        FakeMessaggi messaggi;
        ProcessiLinux processi;
        RigaProgramma riga;
        riga.Descrizione = QStringLiteral("Giochi");
        riga.ExeName = QStringLiteral("giochi.sh");
        riga.Autorun = true;
        MenuProgrammi menu{{stato, client, config, installazione, registro, browser, messaggi,
                            processi, [&](qint32) { return QList<RigaProgramma>{riga}; }}};
        menu.CaricaListaProgrammi();
        QCOMPARE(stato.ProgrammiAvviati, QStringList{giochi});
        const auto [shell, figlio] = pidDi(giochi);
        QVERIFY(vivo(shell) && vivo(figlio));

        for (const QString& programma : stato.ProgrammiAvviati)
            QVERIFY(menu.TerminaProcesso(QFileInfo(programma).fileName().toUpper()));
        QTRY_VERIFY_WITH_TIMEOUT(!vivo(shell) && !vivo(figlio), 30000);
        QVERIFY(vivo(shellEstranea) && vivo(figlioEstraneo));
        QVERIFY(!menu.TerminaProcesso(QStringLiteral("giochi.sh"))); // nothing left to end
    }

    void soloIlNomeAvviato() {
        const QString giochi = script(QStringLiteral("Giochi.sh"), QStringLiteral("sleep 600"));
        ProcessiLinux processi;
        QVERIFY(processi.avvia(giochi));
        const auto [shell, figlio] = pidDi(giochi);
        QCOMPARE(processi.termina(QStringLiteral("Giochi")), std::nullopt);
        QCOMPARE(processi.termina(QStringLiteral("sh")), std::nullopt);
        QCOMPARE(processi.termina(QStringLiteral("sleep")), std::nullopt);
        QVERIFY(vivo(shell) && vivo(figlio));
        const auto nostri = ProcessiLinux::membri(::getsid(0));
        QVERIFY(std::find(nostri.begin(), nostri.end(), ::getpid()) ==
                nostri.end()); // never itself
        QCOMPARE(processi.termina(QStringLiteral("giochi.SH")), std::optional<bool>(true));
        QTRY_VERIFY_WITH_TIMEOUT(!vivo(shell) && !vivo(figlio), 30000);
    }

    void avvioNonRiuscito() {
        ProcessiLinux processi;
        QVERIFY(!processi.avvia(m_dir.filePath(QStringLiteral("manca"))));
        const QString nonEseguibile = m_dir.filePath(QStringLiteral("testo.sh"));
        test::scriviFile(nonEseguibile, "#!/bin/sh\n");
        QVERIFY(!processi.avvia(nonEseguibile));
        QCOMPARE(processi.termina(QStringLiteral("manca")), std::nullopt);
    }

    // Processes that ignore SIGTERM get SIGKILL after the grace; the window does not wait.
    void chiIgnoraTermFinisceComunque() {
        const QString ostinato = script(QStringLiteral("ostinato"), QStringLiteral("sleep 600"),
                                        QStringLiteral("trap '' TERM"));
        ProcessiLinux processi(200);
        QVERIFY(processi.avvia(ostinato));
        const auto [shell, figlio] = pidDi(ostinato);
        QCOMPARE(processi.termina(QStringLiteral("ostinato")), std::optional<bool>(true));
        QVERIFY(vivo(shell) && vivo(figlio)); // the second signal comes from the event loop
        QTRY_VERIFY_WITH_TIMEOUT(!vivo(shell) && !vivo(figlio), 30000);
    }

    // A process of another account in the program's session is never signalled. Only root can
    // start one; for any other account the kernel refuses the signal anyway.
    void altroAccountResta() {
        if (::geteuid() != 0)
            return;
        const QString misto =
            script(QStringLiteral("misto"),
                   QStringLiteral("setpriv --reuid=65534 --regid=65534 --clear-groups sleep 600"));
        ProcessiLinux processi;
        QVERIFY(processi.avvia(misto));
        const auto [shell, altro] = pidDi(misto);
        QTRY_VERIFY_WITH_TIMEOUT(
            QFileInfo(QStringLiteral("/proc/%1").arg(altro)).ownerId() == 65534, 30000);
        QCOMPARE(processi.termina(QStringLiteral("misto")), std::optional<bool>(true));
        QTRY_VERIFY_WITH_TIMEOUT(!vivo(shell), 30000);
        QVERIFY(vivo(altro));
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

    // The wipe after a customer calls the helper without arguments, with no program started,
    // and returns once it has ended (its file is there at once); its failure is the outcome.
    // Where programs run under the client's own account there is no helper to call.
    void ripulituraSenzaProgrammi() {
        const QString registro = m_dir.filePath(QStringLiteral("ripuliture"));
        const QString aiuto = m_dir.filePath(QStringLiteral("ripulisci"));
        test::scriviFile(aiuto, "#!/bin/sh\nsleep 0.2\necho \"$#:$*\" >>'" + registro.toUtf8() +
                                    "'\n[ \"$(wc -l <'" + registro.toUtf8() + "')\" = 1 ]\n");
        QVERIFY(QFile::setPermissions(aiuto, QFile::ReadOwner | QFile::ExeOwner));
        ProcessiLinux processi(100, aiuto);
        QCOMPARE(processi.ripulisci(), std::optional<bool>(true));
        QCOMPARE(test::leggiFile(registro), QByteArray("0:\n"));
        QCOMPARE(processi.ripulisci(), std::optional<bool>(false)); // the second one fails
        QCOMPARE(ProcessiLinux().ripulisci(), std::nullopt);
    }

    // The kiosk account is an ordinary one: without any privilege it starts a script in a
    // session of its own and ends it with its child (as root the case runs as "nobody").
    void comeAccountDelChiosco() {
        const QString giochi = script(QStringLiteral("chiosco.sh"), QStringLiteral("sleep 600"));
        const bool riuscito = test::comeUtenteComune(m_dir.path(), [&] {
            // No event loop here (a forked child under root): waits poll /proc.
            const auto attendi = [](const std::function<bool()>& condizione) {
                const QDeadlineTimer scadenza(30000);
                while (!condizione()) {
                    if (scadenza.hasExpired())
                        return false;
                    QThread::msleep(20);
                }
                return true;
            };
            ProcessiLinux processi;
            QFile pid(giochi + QStringLiteral(".pid"));
            if (::geteuid() == 0 || !processi.avvia(giochi) ||
                !attendi([&] { return pid.exists(); }) || !pid.open(QIODevice::ReadOnly))
                return false;
            const QList<QByteArray> due = pid.readAll().trimmed().split(' ');
            const pid_t shell = due.value(0).toInt();
            const pid_t figlio = due.value(1).toInt();
            return vivo(shell) && vivo(figlio) &&
                   processi.termina(QStringLiteral("chiosco.sh")) == std::optional<bool>(true) &&
                   attendi([&] { return !vivo(shell) && !vivo(figlio); });
        });
        QVERIFY(riuscito);
    }
};

QTEST_GUILESS_MAIN(TestTermina)
#include "test_termina.moc"
