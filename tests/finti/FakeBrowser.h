/*
 * Mimics a browser window without opening one: a successful open is logged, marks the window as
 * active and hands out the next id, while closing clears that mark. Navigation and load events
 * reach the registered handlers only when a test calls the helpers.
 */
#pragma once

#include "platform/browser/IBrowser.h"

#include <QList>
#include <QString>
#include <optional>

namespace zt {

// Records calls and raises events on demand.
class FakeBrowser final : public IBrowser {
public:
    Gestori gestori;
    QList<Preferito> preferiti;
    AspettoBrowser aspetto;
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
    void impostaAspetto(const AspettoBrowser& a) override { aspetto = a; }
    // Answers at once: the program's callers must not rely on being called later.
    void apriFinestra(bool mostraMenu, const QString& url, FinestraPronta poi) override {
        // A refused open still calls back, with no id, and leaves aperture and attivo as they
        // were.
        if (fallisci)
            return poi(std::nullopt);
        aperture.append({mostraMenu, url});
        attivo = true;
        poi(prossimoId++);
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
        // With no handler registered the navigation counts as allowed; a handler refuses it by
        // setting annulla, which makes naviga return false.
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
