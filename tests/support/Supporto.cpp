#include "support/Supporto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace zt::test {

void scriviFile(const QString& percorso, const QByteArray& contenuto) {
    QDir().mkpath(QFileInfo(percorso).absolutePath());
    QFile f(percorso);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(contenuto) != contenuto.size())
        throw std::runtime_error("cannot write test file " + percorso.toStdString());
}

QByteArray leggiFile(const QString& percorso) {
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString installazioneStandard() {
    return QStringLiteral(ZT_DIST_DIR "/installazione.ini");
}

} // namespace zt::test
