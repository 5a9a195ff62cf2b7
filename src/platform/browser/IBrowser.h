#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

namespace zt {

class ErroreBrowser : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A browser window the program made (for the new-window event); `id` is the window id.
struct FinestraBrowser {
    qint64 id = 0;
};

// The browser with its automation and its window monitor. Events reach the handlers on the main
// thread.
class IBrowser {
public:
    struct Gestori {
        // A page target (window, tab, pop-up) seen for the first time, with its address.
        std::function<void(const QString& url)> windowLoad;
        // A document (main frame or frame) is about to load `nuovoUrl`; set `annulla` to stop it.
        std::function<void(const QString& nuovoUrl, bool& annulla)> beforeNavigate;
        // A page asks for a new window. The handler may put a window of its own in `finestra`
        // (it then takes the page), or set `annulla`.
        std::function<void(std::unique_ptr<FinestraBrowser>& finestra, bool& annulla)> newWindow;
    };
    struct Preferito {
        QString nome;
        QString url;
    };

    virtual ~IBrowser() = default;
    virtual void impostaGestori(Gestori gestori) = 0;
    // Bookmarks to show in the next windows (the archive's favourites).
    virtual void impostaPreferiti(const QList<Preferito>& preferiti) = 0;
    // Starts the browser when needed and opens a window on `url`; "menus shown" is a normal
    // window, otherwise an app-mode window. Returns the window id. Throws ErroreBrowser.
    virtual qint64 apriFinestra(bool mostraMenu, const QString& url) = 0;
    // Ends the browser cleanly and removes the customer's profile. True when it was running.
    virtual bool chiudi() = 0;
    virtual bool inEsecuzione() const = 0;
};

// Records calls and raises events on demand.
class FakeBrowser final : public IBrowser {
public:
    Gestori gestori;
    QList<Preferito> preferiti;
    struct Apertura {
        bool mostraMenu;
        QString url;
    };
    QList<Apertura> aperture;
    int chiusure = 0;
    bool fallisci = false;
    bool attivo = false;
    qint64 prossimoId = 4242;

    void impostaGestori(Gestori g) override { gestori = std::move(g); }
    void impostaPreferiti(const QList<Preferito>& p) override { preferiti = p; }
    qint64 apriFinestra(bool mostraMenu, const QString& url) override {
        if (fallisci)
            throw ErroreBrowser("browser non disponibile");
        aperture.append({mostraMenu, url});
        attivo = true;
        return prossimoId++;
    }
    bool chiudi() override {
        ++chiusure;
        const bool era = attivo;
        attivo = false;
        return era;
    }
    bool inEsecuzione() const override { return attivo; }

    // Event helpers for tests.
    bool naviga(const QString& url) {
        bool annulla = false;
        if (gestori.beforeNavigate)
            gestori.beforeNavigate(url, annulla);
        return !annulla;
    }
    void caricaFinestra(const QString& url) {
        if (gestori.windowLoad)
            gestori.windowLoad(url);
    }
};

} // namespace zt
