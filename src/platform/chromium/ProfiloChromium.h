#pragma once

#include "platform/browser/AspettoBrowser.h"
#include "platform/browser/IBrowser.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace zt {

// A fresh profile folder for one customer session: made empty, filled with the favourites as
// bookmarks and the start page, and removed with everything the browser wrote into it.
//
// With `baseInUso` the folder is only the model of the profile the browser uses: a folder of
// the same name in `baseInUso`, made from it by the program that starts the browser under the
// customers' account (a kiosk installation's zentorival-esegui), since only that account may
// write there.
class ProfiloChromium {
public:
    // Throws ErroreBrowser when the folder cannot be made or written.
    ProfiloChromium(const QString& cartellaBase, const QList<IBrowser::Preferito>& preferiti,
                    const AspettoBrowser& aspetto, const QString& baseInUso = {});
    ~ProfiloChromium();
    ProfiloChromium(const ProfiloChromium&) = delete;
    ProfiloChromium& operator=(const ProfiloChromium&) = delete;

    QString cartella() const { return m_cartella.path(); }
    // The folder the browser uses as its profile.
    QString cartellaInUso() const { return m_inUso; }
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
    QString m_inUso;
};

} // namespace zt
