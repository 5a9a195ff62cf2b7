// The page filter on any addresses: the first line sets the current domain, the next ones are
// favourites, the last one is the page asked for. Nothing crashes, and a refused page shows
// exactly one refusal, and every decision is the one of the first filter (a pass over every
// favourite, kept under tests/).
#include "Ingresso.h"
#include "browsing/FiltroDiRiferimento.h"
#include "browsing/Navigazione.h"
#include "config/TClientConfig.h"
#include "config/TConfig.h"
#include "core/StatoFinestra.h"
#include "finti/FakeClock.h"
#include "finti/FakeMessaggi.h"
#include "finti/FakeRegionalSettings.h"
#include "finti/FakeSystemInfo.h"
#include "platform/codepage/CodePage.h"
#include "session/StatoSessione.h"

#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t n) {
    using namespace zt;
    // The fuzzer calls this function many times in one process, so what is costly to build and
    // does not depend on the input is built once. Sessions, messages and filters are created anew
    // below, so that no input sees the state left by another.
    static const QTemporaryDir cartella;
    static const CodePage codePage;
    static const FakeRegionalSettings regionali;
    static const FakeSystemInfo sistema;
    static const FakeClock clock;
    static TClientConfig client(cartella.path());
    static TConfig config(cartella.path(), QStringLiteral("pelorinx"),
                          QStringLiteral("whFrGHOvIO7iWo1eJqfIscpTJXgP"), codePage, regionali,
                          sistema);
    config.HomePage = QStringLiteral("http://www.esempio.it/");

    // Splitting gives at least one element even for empty input, so takeFirst always has a line to
    // take. With a single line, that line sets the domain and the page asked for is a null string.
    QStringList righe = fuzz::testo(dati, n).split(QLatin1Char('\n'));
    StatoSessione sessione(client);
    StatoFinestra& stato = sessione.stato();
    stato.LinkEsterniDisabilitati = true;
    FakeMessaggi messaggi;
    Navigazione navigazione({sessione, client, config, messaggi, clock, regionali, codePage,
                             [] { return QList<RigaPreferito>(); }});
    navigazione.ImpostaDominiocorrente(righe.takeFirst());
    const QString pagina = righe.isEmpty() ? QString() : righe.takeLast();
    stato.UrlPreferiti = righe;
    StatoSessione sessioneRiferimento(client);
    StatoFinestra& statoRiferimento = sessioneRiferimento.stato();
    Navigazione riferimento({sessioneRiferimento, client, config, messaggi, clock, regionali,
                             codePage, [] { return QList<RigaPreferito>(); }});
    // The expected decision is worked out before the filter runs, because the filter may change
    // the current domain that is read here. The callback converts addresses to domains through a
    // second session, leaving the state under test untouched.
    const test::DecisioneFiltro attesa =
        test::filtroDiRiferimento(pagina, true, stato.DominioCorrenteSessione, stato.UrlPreferiti,
                                  config.HomePage, [&](const QString& a) {
                                      riferimento.ImpostaDominiocorrente(a);
                                      return statoRiferimento.DominioCorrenteSessione;
                                  });
    // Starts as false, so it ends up true only if the filter refuses the page.
    bool annulla = false;
    navigazione.ChromiumPrimaDiNavigare(pagina, annulla);
    if (messaggi.voci.size() != (annulla ? 1u : 0u))
        fuzz::violazione("rifiuto senza un solo messaggio");
    // The two flags have opposite senses, so equal values mean disagreement: annulla true with
    // accettata true is a page refused here but accepted by the reference. The domain left behind
    // must match as well, and the message text is compared when the reference gives a refusal.
    if (annulla == attesa.accettata || stato.DominioCorrenteSessione != attesa.dominioDopo ||
        (attesa.rifiuto &&
         messaggi.testi() != QStringList{Navigazione::kTestoRifiuto.arg(*attesa.rifiuto)}))
        fuzz::violazione("decisione diversa dal filtro di riferimento");
    // Called for refused pages too; nothing is compared afterwards, so this step only looks for
    // crashes.
    navigazione.ChromiumPaginaCaricata(pagina);
    return 0;
}
