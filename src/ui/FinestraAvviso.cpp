/*
 * Builds a self-contained notice whose lifetime ends with its closing, by the button or by the
 * timer, whichever comes first. The window flags and the focus policies work together to leave the
 * keyboard where it was, and centring waits for the first show.
 */
#include "ui/FinestraAvviso.h"

#include "ui/Centratura.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace zt {

FinestraAvviso::FinestraAvviso(const QString& titolo, const QString& testo, int secondi)
    : QWidget(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("FinestraAvviso"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Closing deletes the object, so it must be created with new and not used after it may have
    // closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(titolo);

    auto* immagine = new QLabel(this);
    immagine->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    auto* etichetta = new QLabel(testo, this);
    etichetta->setObjectName(QStringLiteral("Message"));
    etichetta->setTextFormat(Qt::PlainText);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setFocusPolicy(Qt::NoFocus);
    connect(ok, &QPushButton::clicked, this, &QWidget::close);

    auto* riga = new QHBoxLayout;
    riga->addWidget(immagine);
    riga->addWidget(etichetta, 1);
    auto* colonna = new QVBoxLayout(this);
    colonna->addLayout(riga);
    colonna->addWidget(ok, 0, Qt::AlignHCenter);
    // Taken after the layout is filled, so the fixed size fits the whole text.
    setFixedSize(sizeHint());

    // With the window as context, the timer call is dropped if OK has already closed and deleted
    // it.
    QTimer::singleShot(secondi * 1000, this, &QWidget::close);
}

void FinestraAvviso::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    // Spontaneous shows come from the window system, such as a restore after minimising; skipping
    // them keeps a position the user chose.
    if (!evento->spontaneous())
        centraSulloSchermo(*this);
}

} // namespace zt
