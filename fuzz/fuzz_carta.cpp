// The card's answers and the hex decoding of the access code on any bytes: the fields are
// split within the data that came back, never beyond, and no answer crashes the reading.
#include "Ingresso.h"
#include "platform/smartcard/ILettoreCarte.h"
#include "session/carta/AutenticazioneCarta.h"
#include "session/carta/ComandiCarta.h"
#include "session/carta/HexInBinario.h"

namespace {

// A reader whose card answers each command with the next piece of the input: a length byte,
// then that many bytes.
class LettoreDaIngresso final : public zt::ILettoreCarte {
public:
    explicit LettoreDaIngresso(QByteArray ingresso) : m_ingresso(std::move(ingresso)) {}
    void prepara() override {}
    QStringList lettori() const override { return {QStringLiteral("Lettore")}; }
    void UseReaderNum(int) override {}
    int readerNum() const override { return 0; }
    bool avviaMonitoraggio() override { return true; }
    void fermaMonitoraggio() override {}
    bool connetti() override { return true; }
    zt::RispostaCarta trasmetti(const QByteArray&) override {
        if (m_pos >= m_ingresso.size())
            return {};
        const auto n = static_cast<quint8>(m_ingresso.at(m_pos++));
        const QByteArray risposta = m_ingresso.mid(m_pos, n);
        m_pos += n;
        return zt::dividiRisposta(risposta);
    }
    void disconnetti() override {}
    void rilascia() override {}

private:
    QByteArray m_ingresso;
    qsizetype m_pos = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t n) {
    using namespace zt;
    const QByteArray ingresso = fuzz::byte(dati, n);
    const QByteArray codice = HexInBinario(QString::fromLatin1(ingresso));
    if (codice.size() > (ingresso.size() + 1) / 2)
        fuzz::violazione("più byte che coppie di cifre");

    LettoreDaIngresso lettore(ingresso);
    VerificaCodiceCarta(lettore, codice.left(3));
    QList<QByteArray> campi;
    const QList<int> lunghezze{10, 30, 30};
    LeggiDatiCarta(lettore, campi, lunghezze, 0);
    for (qsizetype i = 0; i < campi.size(); ++i)
        if (i >= lunghezze.size() || campi[i].size() > lunghezze[i])
            fuzz::violazione("campo oltre la sua lunghezza");
    if (!campi.isEmpty())
        identificativoCarta(QString::fromLatin1(campi.front()));
    return 0;
}
