/*
 * Loads the shop's shared settings into public fields and converts the administrator password
 * between plain text and its stored hexadecimal form. The constructor keeps the folder, the
 * default password, the key and references to the platform services, then calls Carica. Carica
 * reads each value with its default and passes the password through DecodificaPassword, so
 * AdminPassword holds plain text in memory.
 */
#include "config/TConfig.h"

#include "config/Conversioni.h"
#include "config/IniFile.h"
#include "platform/codepage/CodePage.h"
#include "platform/regional/IRegionalSettings.h"
#include "platform/sysinfo/ISystemInfo.h"

#include <algorithm>

namespace zt {
namespace {
const QString kVarie = QStringLiteral("Varie");
// Key characters are reused after this many bytes, so the key must have at least 28 characters
// once a password is that long.
constexpr int kLunghezzaChiave = 28;
} // namespace

// The three services are held by reference and must outlive this object. They are bound before the
// body runs, as Carica already uses the code page and the regional settings.
TConfig::TConfig(QString cartellaArchivi, QString passwordPredefinita, QString chiaveCodifica,
                 const CodePage& codePage, const IRegionalSettings& regionali,
                 const ISystemInfo& sistema)
    : CartellaArchivi(std::move(cartellaArchivi)),
      m_passwordPredefinita(std::move(passwordPredefinita)), m_chiave(std::move(chiaveCodifica)),
      m_codePage(codePage), m_regionali(regionali), m_sistema(sistema) {
    Carica();
}

QString TConfig::percorsoFile() const {
    return CartellaArchivi + QLatin1Char('/') + QLatin1String(nomeFile);
}

void TConfig::Carica() {
    const IniFile ini = IniFile::carica(percorsoFile());
    const QChar dec = m_regionali.separatoreDecimale();
    DisconnessioneCreditoEsaurito =
        leggiBooleano(ini, kVarie, QStringLiteral("DisconnessioneCreditoEsaurito"), true);
    NavigazioneGratis = leggiBooleano(ini, kVarie, QStringLiteral("NavigazioneGratis"), false);
    // The default is encoded first because the result is always decoded, whether it came from the
    // file or not.
    AdminPassword = DecodificaPassword(ini.leggi(kVarie, QStringLiteral("AdminPassword"),
                                                 CodificaPassword(m_passwordPredefinita)));
    HomePage =
        ini.leggi(kVarie, QStringLiteral("HomePage"), QString::fromLatin1(homePagePredefinita));
    CostoOrario = leggiDecimale(ini, kVarie, QStringLiteral("CostoOrario"), 3.0, dec);
    AddebitoAllaConnessione =
        leggiDecimale(ini, kVarie, QStringLiteral("AddebitoAllaConnessione"), 0.0, dec);
    NomeHostServer =
        ini.leggi(kVarie, QStringLiteral("NomeHostServer"), QStringLiteral("localhost"));
    DisconnectMinutes = leggiIntero(ini, kVarie, QStringLiteral("DisconnectMinutes"), 5);
    MinutiAvvisoCredito = leggiIntero(ini, kVarie, QStringLiteral("MinutiAvvisoCredito"), 5);
    NomeNegozio = ini.leggi(kVarie, QStringLiteral("NomeNegozio"), QString());
    // A negative number of days becomes 0, so -3 loads as 0.
    GiorniConservazione =
        std::max(0, leggiIntero(ini, kVarie, QStringLiteral("GiorniConservazione"), 0));
    PrezzoPagina = leggiDecimale(ini, kVarie, QStringLiteral("PrezzoPagina"), 0.10, dec);
    // Must follow PrezzoPagina, which is its default: with 0.15 there and no colour price, this is
    // 0.15 too.
    PrezzoPaginaColore =
        leggiDecimale(ini, kVarie, QStringLiteral("PrezzoPaginaColore"), PrezzoPagina, dec);
    StampanteNegozio = ini.leggi(kVarie, QStringLiteral("StampanteNegozio"), QString()).trimmed();
}

QString TConfig::CodificaPassword(const QString& testo) const {
    const QByteArray byte = m_codePage.codifica(testo);
    QString out;
    out.reserve(byte.size() * 2);
    for (qsizetype i = 0; i < byte.size(); ++i) {
        const int c = static_cast<unsigned char>(byte[i]);
        const int k = m_chiave.at(i % kLunghezzaChiave).unicode();
        const int v = (c + k) % 255;
        // The padding keeps two digits per byte, on which decoding relies. Byte 200 with key
        // character 100 gives 300 % 255 = 45, written "2D".
        out += QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString TConfig::DecodificaPassword(const QString& cifrato) const {
    const QByteArray s = m_codePage.codifica(cifrato);
    const auto cifra = [](unsigned char ch) {
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<unsigned char>(ch - 'a' + 'A');
        // 'A' is 65, so subtracting 55 gives 10. Characters that are not hexadecimal are not
        // rejected and may give negative numbers.
        return (ch >= '0' && ch <= '9') ? ch - '0' : ch - 55;
    };
    QByteArray out;
    // An unpaired last character is ignored: five bytes make two pairs.
    const qsizetype n = s.size() / 2;
    for (qsizetype i = 0; i < n; ++i) {
        const int alta = cifra(static_cast<unsigned char>(s[2 * i]));
        const int bassa = cifra(static_cast<unsigned char>(s[2 * i + 1]));
        // Brings any pair into 0..255: two spaces give -23 each, then -391, and finally 121.
        const int v = ((16 * alta + bassa) % 256 + 256) % 256;
        const int k = m_chiave.at(i % kLunghezzaChiave).unicode();
        int c = (v - k) % 255;
        // C++ keeps the sign of a remainder: 45 - 100 is -55, and adding 255 restores byte 200.
        if (c < 0)
            c += 255;
        out.append(static_cast<char>(c));
    }
    return m_codePage.decodifica(out);
}

QString TConfig::LeggiNomeComputer() const {
    return m_sistema.nomeComputer();
}

} // namespace zt
