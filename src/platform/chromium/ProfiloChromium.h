#pragma once

#include "platform/browser/IBrowser.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace zt {

// What the login's policy values ask of the browser's look.
struct AspettoBrowser {
    QString paginaIniziale;
    bool barraPreferiti = true;
};

// A fresh profile folder for one customer session: made empty, filled with the favourites as
// bookmarks and the start page, and removed with everything the browser wrote into it.
class ProfiloChromium {
public:
    // Throws ErroreBrowser when the folder cannot be made or written.
    ProfiloChromium(const QString& cartellaBase, const QList<IBrowser::Preferito>& preferiti,
                    const AspettoBrowser& aspetto);
    ~ProfiloChromium();
    ProfiloChromium(const ProfiloChromium&) = delete;
    ProfiloChromium& operator=(const ProfiloChromium&) = delete;

    QString cartella() const { return m_cartella.path(); }
    bool rimuovi();

    // Removes the profiles a client that was killed left in `cartellaBase` (their customer's
    // history, cookies and passwords must not reach the next customer). Returns how many.
    static int rimuoviRimasti(const QString& cartellaBase);

    static QByteArray segnalibri(const QList<IBrowser::Preferito>& preferiti);
    // `cartellaScaricati`: where downloads and saved pages go (inside the profile, so they go
    // with it); empty leaves the browser's own.
    static QByteArray preferenze(const AspettoBrowser& aspetto,
                                 const QString& cartellaScaricati = {});

private:
    QTemporaryDir m_cartella;
};

} // namespace zt
