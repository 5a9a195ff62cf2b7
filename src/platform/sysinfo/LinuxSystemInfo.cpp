/*
 * Asks the system for the host name and the executable's path, giving an empty string for either
 * on failure.
 */
#include "platform/sysinfo/ISystemInfo.h"

#include <QFileInfo>
#include <unistd.h>

namespace zt {

QString LinuxSystemInfo::nomeComputer() const {
    char buf[256] = {};
    // The spare byte keeps the name terminated.
    if (gethostname(buf, sizeof buf - 1) != 0)
        return {};
    QString name = QString::fromLocal8Bit(buf);
    name = name.section(QLatin1Char('.'), 0, 0);
    return name.left(15);
}

QString LinuxSystemInfo::percorsoEseguibile() const {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

} // namespace zt
