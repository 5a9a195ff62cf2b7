#include "support/RispostaModale.h"

#include <QApplication>

namespace zt {

RispostaModale::RispostaModale(QObject* parent) : QObject(parent) {
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &RispostaModale::controlla);
}

RispostaModale::~RispostaModale() {
    m_timer.stop();
}

void RispostaModale::accoda(const QString& nomeDialogo, Azione azione) {
    m_coda.push_back({nomeDialogo, std::move(azione)});
    m_timer.start();
}

void RispostaModale::controlla() {
    if (m_coda.empty()) {
        m_timer.stop();
        return;
    }
    QWidget* modale = QApplication::activeModalWidget();
    if (!modale || !modale->isVisible() || modale->objectName() != m_coda.front().nome)
        return;
    Voce voce = std::move(m_coda.front());
    m_coda.pop_front();
    m_risposte << voce.nome;
    if (m_coda.empty())
        m_timer.stop();
    // Outside this timer's handler: the answer may open a nested modal loop (a warning over
    // the dialog) in which this timer must fire again.
    QPointer<QWidget> dialogo(modale);
    QTimer::singleShot(0, this, [dialogo, azione = std::move(voce.azione)] {
        if (dialogo)
            azione(dialogo);
    });
}

} // namespace zt
