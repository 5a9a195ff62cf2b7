#pragma once

#include "platform/browser/AspettoBrowser.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace zt {

class ErroreBrowser : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The browser with its automation and its window monitor. Events reach the handlers on the main
// thread. Nothing here waits for the browser: what takes the browser's time ends in a callback
// from the main loop, so the caller's work is never re-entered while it waits.
class IBrowser {
public:
    // The window made (its id), or nothing when it could not be made.
    using FinestraPronta = std::function<void(std::optional<qint64> finestra)>;
    // The answer to a new-window request: a window of the program's own that takes the page,
    // or `annulla`; neither lets the browser open the page its own way.
    using RispostaNuovaFinestra = std::function<void(std::optional<qint64> finestra, bool annulla)>;

    struct Gestori {
        // A page target (window, tab, pop-up) seen for the first time, with its address.
        std::function<void(const QString& url)> windowLoad;
        // A document (main frame or frame) is about to load `nuovoUrl`; set `annulla` to stop it.
        std::function<void(const QString& nuovoUrl, bool& annulla)> beforeNavigate;
        // A page asks for a new window; the page waits until `rispondi` is called.
        std::function<void(RispostaNuovaFinestra rispondi)> newWindow;
    };
    struct Preferito {
        QString nome;
        QString url;
    };

    virtual ~IBrowser() = default;
    virtual void impostaGestori(Gestori gestori) = 0;
    // Bookmarks to show in the next windows (the archive's favourites).
    virtual void impostaPreferiti(const QList<Preferito>& preferiti) = 0;
    // The look the lockdown grants the user (bars, start page), for the windows opened from now
    // on; what the profile holds (bookmarks bar, home page) reaches the next profile only.
    virtual void impostaAspetto(const AspettoBrowser& aspetto) = 0;
    // Starts the browser when needed and opens a window on `url`; "menus shown" is a normal
    // window, otherwise an app-mode window. `poi` gets the window id, or nothing on failure.
    virtual void apriFinestra(bool mostraMenu, const QString& url, FinestraPronta poi) = 0;
    // Ends the browser cleanly and removes the customer's profile. True when it was running.
    virtual bool chiudi() = 0;
    virtual bool inEsecuzione() const = 0;
};

} // namespace zt
