/*
 * Wires a Navigazione to real configuration and session state, with fakes for the clock, messages,
 * regional settings and system. Tests set the state first, then act and read the effects.
 */
#pragma once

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

// A main window's worth of state around the browsing logic, in a temporary program folder.
struct AmbienteNavigazione {
    QTemporaryDir dir;
    zt::CodePage codePage;
    zt::FakeRegionalSettings regionali;
    zt::FakeSystemInfo sistema;
    zt::FakeClock clock;
    zt::FakeMessaggi messaggi;
    zt::TConfig config{dir.filePath(QStringLiteral("archivi")),
                       QStringLiteral("pw"),
                       QStringLiteral("whFrGHOvIO7iWo1eJqfIscpTJXgP"),
                       codePage,
                       regionali,
                       sistema};
    // Members are built in the order declared, and later ones take references to earlier ones, so
    // they cannot be freely reordered.
    zt::TClientConfig client{dir.path()};
    zt::StatoSessione sessione{client};
    zt::StatoFinestra& stato = sessione.stato();
    QList<zt::RigaPreferito> righe;
    int portateInPrimoPiano = 0;
    // The callbacks capture this, so a copied object would still use the original's righe and
    // counter.
    zt::Navigazione navigazione{{sessione, client, config, messaggi, clock, regionali, codePage,
                                 [this] { return righe; }, [this] { ++portateInPrimoPiano; }}};
};
