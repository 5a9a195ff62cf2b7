/*
 * Holds the desk's tabs in a central tab widget and can photograph them one after another. The
 * picture run is asynchronous: it shows a tab, returns to the event loop, then saves the picture
 * and moves on.
 */
#include "tools/gestore/FinestraGestore.h"

#include <QPixmap>
#include <QTabWidget>
#include <QTimer>

namespace zt {

FinestraGestore::FinestraGestore(QWidget* parent)
    : QMainWindow(parent), m_schede(new QTabWidget(this)) {
    setObjectName(QStringLiteral("FinestraGestore"));
    setWindowTitle(QString::fromUtf8(titolo));
    m_schede->setObjectName(QStringLiteral("schede"));
    setCentralWidget(m_schede);
    resize(960, 600);
}

void FinestraGestore::aggiungiScheda(QWidget* scheda, const QString& titoloScheda) {
    m_schede->addTab(scheda, titoloScheda);
}

void FinestraGestore::salvaSchermate(const QString& cartella,
                                     std::function<void(QStringList)> fatto) {
    auto scritti = std::make_shared<QStringList>();
    // Shared because the timer callbacks call it after salvaSchermate() has returned; with no
    // tabs, `fatto` runs at once with an empty list.
    auto prossima = std::make_shared<std::function<void(int)>>();
    *prossima = [this, cartella, fatto, scritti, prossima](int i) {
        if (i >= m_schede->count()) {
            fatto(*scritti);
            *prossima = nullptr; // ends the cycle of the shared function
            return;
        }
        m_schede->setCurrentIndex(i);
        QTimer::singleShot(500, this, [this, cartella, scritti, prossima, i] {
            QString nome = m_schede->tabText(i).toLower();
            nome.remove(QLatin1Char('&'));
            const QString file =
                cartella + QStringLiteral("/gestore-") + nome + QStringLiteral(".png");
            // A picture that fails to save is left out of the list and the run goes on.
            if (grab().save(file))
                *scritti << file;
            (*prossima)(i + 1);
        });
    };
    (*prossima)(0);
}

} // namespace zt
