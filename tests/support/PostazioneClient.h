#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace zt::test {

// A workstation of its own for the whole client: the demo archive, a program folder holding a
// copy of the client and its workstation settings, a registry store and installation settings
// in a temporary folder, and the environment that points the client at them on `display`.
struct PostazioneClient {
    QTemporaryDir dir;
    QString archivi = dir.filePath(QStringLiteral("Archivi Zentorival Explorer"));
    QString programma; // the client's executable in its program folder
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();

    // `cartellaBinari` holds zentorival-archivio; `client` is the client binary to copy;
    // `installazione` the shipped installation settings, each (key=, text) of `sostituzioni`
    // giving that key another value. False when a step failed.
    bool prepara(const QString& display, const QString& cartellaBinari, const QString& client,
                 const QString& installazione,
                 const QList<QPair<QByteArray, QByteArray>>& sostituzioni = {});

    // Gives `chiave` (as "Nome=") this value in the workstation's installation settings, for the
    // client's next start.
    bool impostaInstallazione(const QByteArray& chiave, const QByteArray& valore);

    // Points the shared settings of the archive folder at the manager station on `host`.
    bool impostaGestore(const QString& host);

    QString fileArchivio() const { return archivi + QStringLiteral("/ZentorivalExplorer.mdb"); }
    QString fileInstallazione() const { return dir.filePath(QStringLiteral("installazione.ini")); }
    QString fileRegistroUtente() const { return dir.filePath(QStringLiteral("HKCU.reg")); }
};

} // namespace zt::test
