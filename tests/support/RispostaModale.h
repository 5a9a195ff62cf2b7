#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>

namespace zt {

// Answers modal dialogs for headless GUI tests: each queued answer runs once on the active
// modal window whose object name matches, as soon as that window is shown. The answers run
// inside the dialog's own modal loop, so they can type, click and press keys.
class RispostaModale : public QObject {
    Q_OBJECT
public:
    using Azione = std::function<void(QWidget* dialogo)>;

    explicit RispostaModale(QObject* parent = nullptr);
    ~RispostaModale() override;

    void accoda(const QString& nomeDialogo, Azione azione);
    bool esaurita() const { return m_coda.empty(); }
    // Names of the dialogs answered so far, in order.
    const QStringList& risposte() const { return m_risposte; }

private:
    void controlla();

    struct Voce {
        QString nome;
        Azione azione;
    };
    std::deque<Voce> m_coda;
    QStringList m_risposte;
    QTimer m_timer;
};

} // namespace zt
