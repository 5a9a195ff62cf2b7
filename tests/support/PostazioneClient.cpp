#include "support/PostazioneClient.h"

#include "support/ProcessoLegato.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace zt::test {

bool PostazioneClient::prepara(const QString& display, const QString& cartellaBinari,
                               const QString& client, const QString& installazione,
                               const QList<QPair<QByteArray, QByteArray>>& sostituzioni) {
    QProcess demo;
    legaAlTest(demo);
    demo.start(cartellaBinari + QStringLiteral("/zentorival-archivio"),
               {QStringLiteral("demo"), archivi});
    if (!demo.waitForFinished(60000) || demo.exitCode() != 0)
        return false;
    const QString cartella = dir.filePath(QStringLiteral("programma"));
    QDir().mkpath(cartella);
    programma = cartella + QStringLiteral("/zentorival-explorer");
    if (!QFile::copy(client, programma))
        return false;
    QFile impostazioni(cartella + QStringLiteral("/ClientZentorivalExplorer.ini"));
    if (!impostazioni.open(QIODevice::WriteOnly))
        return false;
    impostazioni.write("[Varie]\r\nPercorsoArchivi=" + archivi.toUtf8() + "\r\n");
    impostazioni.close();

    QFile standard(installazione);
    if (!standard.open(QIODevice::ReadOnly))
        return false;
    QByteArray testo = standard.readAll();
    // The value put first, the shipped one left behind as a comment. A key the shipped file
    // only shows commented out is set all the same.
    auto sostituisci = [&testo](const QByteArray& chiave, const QByteArray& valore) {
        if (!testo.startsWith(chiave) && !testo.contains("\n" + chiave))
            testo.replace("\n; " + chiave, "\n" + chiave);
        testo.replace(chiave, chiave + valore + "\n;");
    };
    sostituisci("RegistroUtente=", fileRegistroUtente().toUtf8());
    sostituisci("RegistroMacchina=", dir.filePath(QStringLiteral("HKLM.reg")).toUtf8());
    // The print modules of the build beside the programs.
    sostituisci("Moduli=",
                QDir::cleanPath(cartellaBinari + QStringLiteral("/../lib/zentorival")).toUtf8());
    // The package's policy file read where an installed workstation has it, so the start shows
    // no notice of policies not in force (a test that wants one sets another path).
    sostituisci("PoliticheBrowser=", QByteArrayLiteral(ZT_DIST_DIR "/chromium/zentorival.json"));
    sostituisci("ApritoreBrowser=", QByteArrayLiteral(ZT_DIST_DIR "/chromium/browser"));
    for (const auto& [chiave, valore] : sostituzioni)
        sostituisci(chiave, valore);
    QFile inst(fileInstallazione());
    if (!inst.open(QIODevice::WriteOnly))
        return false;
    inst.write(testo);
    inst.close();

    ambiente.insert(QStringLiteral("DISPLAY"), display);
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    ambiente.insert(QStringLiteral("ZENTORIVAL_INSTALLAZIONE"), inst.fileName());
    ambiente.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    // What the workstation keeps of its own (the desk's out-of-service state) stays here too.
    ambiente.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("dati")));
    return true;
}

bool PostazioneClient::impostaInstallazione(const QByteArray& chiave, const QByteArray& valore) {
    QFile f(fileInstallazione());
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QList<QByteArray> righe = f.readAll().split('\n');
    f.close();
    bool trovata = false;
    for (QByteArray& riga : righe) {
        if (riga.startsWith(chiave)) {
            riga = chiave + valore;
            trovata = true;
        }
    }
    return trovata && f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           f.write(righe.join('\n')) > 0;
}

bool PostazioneClient::impostaGestore(const QString& host) {
    QFile ini(archivi + QStringLiteral("/ZentorivalExplorer.ini"));
    if (!ini.open(QIODevice::ReadOnly))
        return false;
    QByteArray testo = ini.readAll();
    ini.close();
    testo.replace("NomeHostServer=localhost", "NomeHostServer=" + host.toLatin1());
    return ini.open(QIODevice::WriteOnly | QIODevice::Truncate) && ini.write(testo) > 0;
}

} // namespace zt::test
