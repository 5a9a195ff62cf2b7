#pragma once

#include <QPixmap>
#include <QString>
#include <QStyle>
#include <functional>

class QObject;
class QWidget;

namespace zt {

// A style's standard icon, kept as a picture in a cache folder. Looking an icon up walks the
// icon theme (its index file and folders) before falling back to the style's own pictures, and
// that walk costs more than making the rest of the login window. The picture kept at an earlier
// start is given at once; the lookup runs `ritardoConferma` ms later, once the window is up, and
// only confirms the picture or, when the theme now gives another, hands the new one to
// `quandoCambia` and keeps it for the next start. Without a usable kept picture the icon is
// looked up at once, as before.
class IconaStile {
public:
    using Disegno = std::function<QPixmap()>;
    using Cambio = std::function<void(const QPixmap&)>;

    static constexpr int ritardoConferma = 2000;

    // The picture of `icona` at `lato` pixels for `finestra`'s style; the confirmation runs in
    // `finestra`'s thread and stops with it.
    static QPixmap pixmap(const QString& cartella, QStyle::StandardPixmap icona, int lato,
                          QWidget* finestra, Cambio quandoCambia);

    // The same with the drawing and the cache file given (tests give their own drawing).
    static QPixmap pixmap(const QString& file, const Disegno& disegna, QObject* contesto,
                          Cambio quandoCambia);

    // The cache file of an icon: everything that can change the picture is in its name.
    static QString nomeFile(const QString& cartella, QStyle::StandardPixmap icona, int lato,
                            const QStyle& stile);
};

} // namespace zt
