/*
 * Turns hex text into bytes one character at a time, holding the first digit of a pair in `alta`
 * until its partner arrives, with -1 meaning that none is waiting. "3F A" gives the two bytes 3F
 * and 0A.
 */
#include "session/carta/HexInBinario.h"

namespace zt {

QByteArray HexInBinario(const QString& testo) {
    QByteArray byte;
    int alta = -1;
    for (const QChar c : testo) {
        const char16_t u = c.unicode();
        int valore = -1;
        if (u >= u'0' && u <= u'9')
            valore = u - u'0';
        else if (u >= u'a' && u <= u'f')
            valore = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            valore = u - u'A' + 10;
        if (valore < 0)
            continue;
        if (alta < 0) {
            alta = valore;
        } else {
            byte.append(static_cast<char>(alta * 16 + valore));
            alta = -1;
        }
    }
    if (alta >= 0)
        byte.append(static_cast<char>(alta));
    return byte;
}

} // namespace zt
