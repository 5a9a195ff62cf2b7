// The manager link's request parser on any lines: conversion errors are reported, never a
// crash, and only the close and credit commands reach the session.
#include "Ingresso.h"
#include "finti/FakeMessaggi.h"
#include "finti/FakeRegionalSettings.h"
#include "platform/codepage/CodePage.h"
#include "session/CollegamentoGestore.h"
#include "session/IComandiGestore.h"

#include <QRegularExpression>
#include <cmath>

namespace {
struct Comandi final : zt::IComandiGestore {
    int chiusure = 0;
    void ChiudiSessione() override { ++chiusure; }
    void aggiungiCredito(double importo) override {
        if (!std::isfinite(importo))
            zt::fuzz::violazione("credito non finito");
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t n) {
    using namespace zt;
    static const CodePage codePage;
    static const FakeRegionalSettings regionali;
    FakeMessaggi messaggi;
    Comandi comandi;
    CollegamentoGestore collegamento(QStringLiteral("127.0.0.1"), messaggi, regionali, codePage);
    collegamento.impostaDestinatario(&comandi);
    static const QRegularExpression fineRiga(QStringLiteral("\r\n|\r|\n"));
    collegamento.AnalizzaRichiesta(codePage.decodifica(fuzz::byte(dati, n)).split(fineRiga));
    if (comandi.chiusure > 1)
        fuzz::violazione("più di una chiusura da una richiesta");
    return 0;
}
