/*
 * Compares administrator passwords after lowering the typed text, so the stored one must already
 * have its A-Z letters in lower case.
 */
#include "ui/PasswordAmministratore.h"

namespace zt {

QString minuscoleAZ(const QString& testo) {
    QString out = testo;
    for (QChar& c : out) {
        // 'Q' (81) becomes 'q' (113), while 'È' stays, unlike with toLower().
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return out;
}

bool passwordAmministratoreValida(const QString& digitata, const QString& adminPassword) {
    return QString::compare(minuscoleAZ(digitata), adminPassword, Qt::CaseSensitive) == 0;
}

bool mostraAvvisoPredefinita(const QString& adminPassword, const QString& passwordPredefinita) {
    return QString::compare(adminPassword, passwordPredefinita, Qt::CaseSensitive) == 0;
}

} // namespace zt
