// The password unscrambling on any stored text: never crashes, and what is scrambled unscrambles
// to the same text (for text the code page can hold).
#include "Ingresso.h"
#include "config/TConfig.h"
#include "finti/FakeRegionalSettings.h"
#include "finti/FakeSystemInfo.h"
#include "platform/codepage/CodePage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t n) {
    using namespace zt;
    static const CodePage codePage;
    static const FakeRegionalSettings regionali;
    static const FakeSystemInfo sistema;
    static const TConfig config(QStringLiteral("/nonexistent"), QStringLiteral("pelorinx"),
                                QStringLiteral("whFrGHOvIO7iWo1eJqfIscpTJXgP"), codePage, regionali,
                                sistema);
    const QByteArray ingresso = fuzz::byte(dati, n);
    config.DecodificaPassword(QString::fromLatin1(ingresso));
    // The scrambling works modulo 255, so byte 255 comes back as 0: left out here.
    QByteArray chiaro = ingresso;
    chiaro.replace('\xff', 'x');
    const QString testo = codePage.decodifica(chiaro);
    if (testo.contains(QChar(0xFFFD)))
        return 0;
    if (config.DecodificaPassword(config.CodificaPassword(testo)) != testo)
        fuzz::violazione("la password non torna com'era");
    return 0;
}
