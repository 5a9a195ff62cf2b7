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
    // The value put first, the shipped one left behind as a comment.
    auto sostituisci = [&testo](const QByteArray& chiave, const QByteArray& valore) {
        testo.replace(chiave, chiave + valore + "\n;");
    };
    sostituisci("RegistroUtente=", fileRegistroUtente().toUtf8());
    sostituisci("RegistroMacchina=", dir.filePath(QStringLiteral("HKLM.reg")).toUtf8());
    for (const auto& [chiave, valore] : sostituzioni)
        sostituisci(chiave, valore);
    QFile inst(dir.filePath(QStringLiteral("installazione.ini")));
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
