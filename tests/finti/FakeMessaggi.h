/*
 * Replaces message windows with a log: the four ways of showing a message append to voci, told
 * apart by via, and none waits for a user. Dialogs take their result from risposte, which a test
 * fills beforehand in the order the dialogs will appear.
 */
#pragma once

#include "platform/messages/IMessaggi.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

namespace zt {

// Records every message and answers dialogs from a queue (OK/Yes when empty).
class FakeMessaggi final : public IMessaggi {
public:
    enum class Via { MessageBox, Dialogo, Errore, Avviso };
    struct Voce {
        Via via;
        QString testo;
        int tipo = -1;
        unsigned pulsanti = 0;
        QString titolo;  // of a notice
        int secondi = 0; // of a notice
    };
    std::vector<Voce> voci;
    std::deque<int> risposte;
    bool avvisoAperto = false;

    void messageBox(const QString& testo) override {
        voci.push_back({Via::MessageBox, testo, -1, 0, {}, 0});
    }
    int MostraMessaggio(const QString& testo, int tipo, unsigned pulsanti, int) override {
        voci.push_back({Via::Dialogo, testo, tipo, pulsanti, {}, 0});
        if (!risposte.empty()) {
            // A queued answer is returned as it is, without checking that its button was among
            // pulsanti.
            const int r = risposte.front();
            risposte.pop_front();
            return r;
        }
        return (pulsanti & mbYes) ? mrYes : mrOk;
    }
    void erroreGenerale(const QString& testo) override {
        voci.push_back({Via::Errore, testo, -1, 0, {}, 0});
    }
    void avviso(const QString& titolo, const QString& testo, int secondi) override {
        voci.push_back({Via::Avviso, testo, -1, mbOK, titolo, secondi});
        avvisoAperto = true;
    }
    // The notice's entry stays in voci; only the open flag changes.
    void chiudiAvviso() override { avvisoAperto = false; }

    QStringList testi() const {
        QStringList out;
        for (const auto& v : voci)
            out << v.testo;
        return out;
    }
    // Queued answers and avvisoAperto survive this.
    void svuota() { voci.clear(); }
};

} // namespace zt
