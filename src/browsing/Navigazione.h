#pragma once

#include "archive/Righe.h"
#include "browsing/IndicePreferiti.h"
#include "core/Parti.h"
#include "platform/browser/IBrowser.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

namespace zt {

class CodePage;
class IClock;
class IMessaggi;
class IRegionalSettings;
class TClientConfig;
class TConfig;
class IStatoSessione;

// A favourites folder or shortcut file that cannot be made or written; the text is Italian.
class ErrorePreferiti : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Browsing control: the page filter that keeps a restricted user inside the current domain,
// the session-log entries of the browser's windows, new windows made with the user's menu
// rights, and the favourites' shortcut files.
class Navigazione final : public INavigazione {
public:
    struct Servizi {
        IStatoSessione& sessione; // the session's state, owned by the session
        TClientConfig& client;
        const TConfig& config;
        IMessaggi& messaggi;
        const IClock& clock;
        const IRegionalSettings& regionali;
        const CodePage& codePage;
        // The archive's favourites in table order (the archive is open); errors go through.
        std::function<QList<RigaPreferito>()> preferiti;
        // Brings the program to the front before a refusal is shown.
        std::function<void()> portaInPrimoPiano = {};
    };

    explicit Navigazione(Servizi servizi);

    // True when the address may be opened; otherwise the refusal has been shown.
    bool PaginaAccettata(const QString& url);
    void ImpostaDominiocorrente(const QString& url) override;
    // Writes one shortcut per favourite into the links folder and fills `UrlPreferiti`.
    // Throws ErrorePreferiti (or the archive's error) and stops at the failing row.
    void CreaPreferiti() override;

    void ChromiumPrimaDiNavigare(const QString& nuovoUrl, bool& annulla);
    void ChromiumPaginaCaricata(const QString& url);
    void ChromiumNuovaFinestra(const IBrowser::RispostaNuovaFinestra& rispondi);

    // Installs the three handlers on the browser; the favourites and new windows use it too.
    void collega(IBrowser& browser);

    // Letters a-z and A-Z only; every other character unchanged.
    static QString maiuscole(const QString& testo);
    static QString minuscole(const QString& testo);
    static const QString kTestoRifiuto; // the refusal, with %1 for the address

private:
    void aggiungiLog(const QString& url);
    // True when `alto` (upper case) starts a favourite or the home page.
    bool iniziaPaginaConsentita(QStringView alto);

    Servizi m_s;
    IBrowser* m_browser = nullptr;
    // The state's favourites sorted for the filter; sorted again only when the list changes
    // (a login, a logout), never per request.
    IndicePreferiti m_indice;
};

} // namespace zt
