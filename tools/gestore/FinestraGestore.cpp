#include "tools/gestore/FinestraGestore.h"

#include <QTabWidget>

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

} // namespace zt
