/*
 * Shows messages in three ways: a plain modal box, the program's message dialog, and a notice of
 * which one is tracked at a time.
 */
#include "ui/MessaggiQt.h"

#include "ui/FinestraAvviso.h"
#include "ui/FinestraMessaggio.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <cstdio>

namespace zt {

QString titoloApplicazione() {
    return QStringLiteral("Zentorival Explorer");
}

void MessaggiQt::messageBox(const QString& testo) {
    QMessageBox box(QMessageBox::NoIcon, titoloApplicazione(), testo, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("MessageBox"));
    // Set before exec(), because changing window flags hides a window that is already shown.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

int MessaggiQt::MostraMessaggio(const QString& testo, int tipo, unsigned pulsanti,
                                int contestoAiuto) {
    // The zt:: prefix picks the free function; without it the method would call itself without
    // end.
    return zt::MostraMessaggio(testo, tipo, pulsanti, contestoAiuto);
}

void MessaggiQt::erroreGenerale(const QString& testo) {
    // Written and flushed before the dialog is requested, so the text does not wait for an answer
    // from the user.
    std::fprintf(stderr, "Errore: %s\n", testo.toLocal8Bit().constData());
    std::fflush(stderr);
    zt::MostraMessaggio(testo, mtError, mbOK, 0);
}

void MessaggiQt::avviso(const QString& titolo, const QString& testo, int secondi) {
    chiudiAvviso();
    m_avviso = new FinestraAvviso(titolo, testo, secondi);
    m_avviso->show();
}

void MessaggiQt::chiudiAvviso() {
    // The QPointer turns null when the widget is destroyed, so a late call does nothing.
    if (m_avviso)
        m_avviso->close();
}

} // namespace zt
