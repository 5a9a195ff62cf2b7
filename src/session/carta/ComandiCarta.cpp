/*
 * Builds the card commands as raw bytes, sends them through the reader and judges the answer by
 * its two status bytes. The access code has to be verified on the connected card before the data
 * is read, which is the order the login follows. Fixed command parts are written as hex text, and
 * variable bytes are appended behind them.
 */
#include "session/carta/ComandiCarta.h"

#include "session/carta/HexInBinario.h"

namespace zt {
namespace {

bool statoOk(const RispostaCarta& r) {
    return r.SW1 == 0x90 && r.SW2 == 0x00;
}

// Lengths 10, 50, 50 start the fields at 0, 10 and 60, however early a zero byte ends one. `campi`
// must already have an entry per length; an entry beyond the data ends up empty.
void dividiInCampi(const QByteArray& dati, QList<QByteArray>& campi, const QList<int>& lunghezze) {
    qsizetype inizio = 0;
    for (qsizetype k = 0; k < lunghezze.size(); ++k) {
        QByteArray& campo = campi[k];
        campo.clear();
        for (qsizetype i = inizio; i < inizio + lunghezze[k] && i < dati.size(); ++i) {
            if (dati.at(i) == '\0')
                break;
            campo.append(dati.at(i));
        }
        inizio += lunghezze[k];
    }
}

} // namespace

bool VerificaCodiceCarta(ILettoreCarte& lettore, const QByteArray& codice) {
    if (codice.size() != 3) // the command announces exactly three bytes
        return false;
    return statoOk(lettore.trasmetti(HexInBinario(QStringLiteral("0020000003")) + codice));
}

bool LeggiDatiCarta(ILettoreCarte& lettore, QList<QByteArray>& campi, const QList<int>& lunghezze,
                    quint8 offset) {
    campi.resize(lunghezze.size());
    int totale = 0;
    // Lengths 10, 50, 50 add up to 110, sent as the single byte 6E.
    for (const int n : lunghezze) {
        if (n < 0)
            return false;
        totale += n;
    }
    if (totale > 255)
        return false;
    lettore.trasmetti(HexInBinario(QStringLiteral("00A4000002")) +
                      HexInBinario(QStringLiteral("3F00")));
    QByteArray leggi = HexInBinario(QStringLiteral("00B000"));
    leggi.append(static_cast<char>(offset));
    leggi.append(static_cast<char>(totale));
    const RispostaCarta risposta = lettore.trasmetti(leggi);
    if (!risposta.dati.isEmpty())
        dividiInCampi(risposta.dati, campi, lunghezze);
    return statoOk(risposta);
}

} // namespace zt
