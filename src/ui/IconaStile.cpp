/*
 * Serves style icons from a disk cache and confirms them later. A stored picture is returned at
 * once and redrawn after a delay; if the two differ, the file is replaced and the caller is told.
 * Without a usable file the icon is drawn immediately and stored. The file name is a digest of
 * what selects the icon, so another theme, style or scale uses another file.
 */
#include "ui/IconaStile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QSaveFile>
#include <QTimer>
#include <QWidget>
#include <QtEndian>

namespace zt {
namespace {

// The picture is kept as its raw pixels behind a small header ("ZTIC", width, height), read
// back without any image decoder: reading a PNG makes Qt look through every image format plugin
// first, which alone costs as much as building the rest of the window.
constexpr char magia[4] = {'Z', 'T', 'I', 'C'};
// Limit per side in pixels; it bounds both the accepted pictures and the amount read from disk.
constexpr int latoMassimo = 1024;

// A 32 by 32 picture takes 12 header bytes plus 4096 pixel bytes, 4108 in all. Numbers are stored
// little-endian, so the file does not depend on the machine's byte order.
QByteArray codifica(const QImage& originale) {
    const QImage im = originale.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QByteArray dati(magia, sizeof magia);
    const quint32 dimensioni[2] = {qToLittleEndian(quint32(im.width())),
                                   qToLittleEndian(quint32(im.height()))};
    dati.append(reinterpret_cast<const char*>(dimensioni), sizeof dimensioni);
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x) {
            const quint32 p = qToLittleEndian(quint32(im.pixel(x, y)));
            dati.append(reinterpret_cast<const char*>(&p), sizeof p);
        }
    return dati;
}

// A null image when the bytes are not a whole picture of that shape.
QImage decodifica(const QByteArray& dati) {
    constexpr qsizetype testata = sizeof magia + 2 * sizeof(quint32);
    if (dati.size() < testata || !dati.startsWith(QByteArray(magia, sizeof magia)))
        return {};
    const quint32 w = qFromLittleEndian<quint32>(dati.constData() + sizeof magia);
    const quint32 h = qFromLittleEndian<quint32>(dati.constData() + sizeof magia + 4);
    // The sides are limited before they are multiplied, and the size must match exactly, so the
    // pixel loop below cannot read past the data.
    if (w == 0 || h == 0 || w > latoMassimo || h > latoMassimo ||
        dati.size() != testata + qsizetype(w) * qsizetype(h) * 4)
        return {};
    QImage im(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
    const char* p = dati.constData() + testata;
    for (int y = 0; y < int(h); ++y) {
        auto* riga = reinterpret_cast<quint32*>(im.scanLine(y));
        for (int x = 0; x < int(w); ++x, p += 4)
            riga[x] = qFromLittleEndian<quint32>(p);
    }
    return im;
}

QPixmap leggi(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The largest valid file has 4194316 bytes and the limit is 4194368. A longer file is cut at
    // the limit and then fails the size check.
    return QPixmap::fromImage(decodifica(f.read(latoMassimo * latoMassimo * 4 + 64)));
}

// Kept atomically: a half-written picture is never read back. A cache that cannot be written
// costs only the lookup at the next start.
void conserva(const QString& file, const QPixmap& pixmap) {
    // A null picture is not stored, so the next start draws again instead of finding a useless
    // file.
    if (pixmap.isNull() || !QDir().mkpath(QFileInfo(file).absolutePath()))
        return;
    QSaveFile f(file);
    // Without commit, QSaveFile discards its temporary file and an earlier picture stays in place.
    if (f.open(QIODevice::WriteOnly) && f.write(codifica(pixmap.toImage())) > 0)
        f.commit();
}

// Both sides are brought to the stored format first, since images in different formats would not
// compare equal.
bool stessaImmagine(const QPixmap& a, const QPixmap& b) {
    return a.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
           b.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

QString IconaStile::nomeFile(const QString& cartella, QStyle::StandardPixmap icona, int lato,
                             const QStyle& stile) {
    // The side counts in device pixels: 32 at a ratio of 2 enters the key as 64.
    const QString chiave =
        QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
            .arg(QString::fromLatin1(qVersion()), stile.name(), QIcon::themeName(),
                 QIcon::fallbackThemeName(), QIcon::themeSearchPaths().join(u':'))
            .arg(static_cast<int>(icona))
            .arg(lato * qApp->devicePixelRatio());
    // The first 24 hex digits, 12 bytes of the digest, keep the name short and free of characters
    // from paths or theme names.
    const QByteArray impronta =
        QCryptographicHash::hash(chiave.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return cartella + QStringLiteral("/icona-") + QString::fromLatin1(impronta) +
           QStringLiteral(".argb");
}

QPixmap IconaStile::pixmap(const QString& cartella, QStyle::StandardPixmap icona, int lato,
                           QWidget* finestra, Cambio quandoCambia) {
    // The window is captured as a plain pointer. It is also passed as the context below, so the
    // delayed redraw cannot run after it is destroyed.
    const Disegno disegna = [icona, lato, finestra] {
        return finestra->style()->standardIcon(icona, nullptr, finestra).pixmap(lato, lato);
    };
    return pixmap(nomeFile(cartella, icona, lato, *finestra->style()), disegna, finestra,
                  std::move(quandoCambia));
}

QPixmap IconaStile::pixmap(const QString& file, const Disegno& disegna, QObject* contesto,
                           Cambio quandoCambia) {
    const QPixmap tenuta = leggi(file);
    // Nothing usable on disk: the result is already fresh, so no later check is scheduled and
    // `quandoCambia` is not called.
    if (tenuta.isNull()) {
        const QPixmap nuova = disegna();
        conserva(file, nuova);
        return nuova;
    }
    // Needs a running event loop, and is dropped if `contesto` is destroyed first; whatever the
    // two callbacks use must live at least as long as it. The check catches a theme whose pictures
    // changed under the same name.
    QTimer::singleShot(ritardoConferma, contesto, [file, disegna, tenuta, quandoCambia] {
        const QPixmap nuova = disegna();
        if (stessaImmagine(nuova, tenuta))
            return;
        // Stored before the caller is told, so the next start reads the new picture.
        conserva(file, nuova);
        quandoCambia(nuova);
    });
    return tenuta;
}

} // namespace zt
