#include "ui/IconaStile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QSaveFile>
#include <QTimer>
#include <QWidget>

namespace zt {
namespace {

// Kept atomically: a half-written picture is never read back. A cache that cannot be written
// costs only the lookup at the next start.
void conserva(const QString& file, const QPixmap& pixmap) {
    if (pixmap.isNull() || !QDir().mkpath(QFileInfo(file).absolutePath()))
        return;
    QSaveFile f(file);
    if (f.open(QIODevice::WriteOnly) && pixmap.save(&f, "PNG"))
        f.commit();
}

// The kept picture comes back from PNG unpremultiplied; compared in one format.
bool stessaImmagine(const QPixmap& a, const QPixmap& b) {
    return a.toImage().convertToFormat(QImage::Format_ARGB32) ==
           b.toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

QString IconaStile::nomeFile(const QString& cartella, QStyle::StandardPixmap icona, int lato,
                             const QStyle& stile) {
    const QString chiave =
        QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
            .arg(QString::fromLatin1(qVersion()), stile.name(), QIcon::themeName(),
                 QIcon::fallbackThemeName(), QIcon::themeSearchPaths().join(u':'))
            .arg(static_cast<int>(icona))
            .arg(lato * qApp->devicePixelRatio());
    const QByteArray impronta =
        QCryptographicHash::hash(chiave.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return cartella + QStringLiteral("/icona-") + QString::fromLatin1(impronta) +
           QStringLiteral(".png");
}

QPixmap IconaStile::pixmap(const QString& cartella, QStyle::StandardPixmap icona, int lato,
                           QWidget* finestra, Cambio quandoCambia) {
    const Disegno disegna = [icona, lato, finestra] {
        return finestra->style()->standardIcon(icona, nullptr, finestra).pixmap(lato, lato);
    };
    return pixmap(nomeFile(cartella, icona, lato, *finestra->style()), disegna, finestra,
                  std::move(quandoCambia));
}

QPixmap IconaStile::pixmap(const QString& file, const Disegno& disegna, QObject* contesto,
                           Cambio quandoCambia) {
    QPixmap tenuta;
    if (!tenuta.load(file, "PNG") || tenuta.isNull()) {
        const QPixmap nuova = disegna();
        conserva(file, nuova);
        return nuova;
    }
    QTimer::singleShot(ritardoConferma, contesto, [file, disegna, tenuta, quandoCambia] {
        const QPixmap nuova = disegna();
        if (stessaImmagine(nuova, tenuta))
            return;
        conserva(file, nuova);
        quandoCambia(nuova);
    });
    return tenuta;
}

} // namespace zt
