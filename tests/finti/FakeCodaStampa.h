#pragma once

#include "platform/stampa/ICodaStampa.h"

#include <QList>
#include <QString>
#include <map>

namespace zt {

// A print server in memory: jobs held until released (to a printer) or cancelled; every release
// and cancellation counted per job, so a test sees a job sent twice.
class FakeCodaStampa final : public ICodaStampa {
public:
    enum class Stato { Trattenuto, Rilasciato, Annullato };
    struct Voce {
        LavoroStampa lavoro;
        Stato stato = Stato::Trattenuto;
        QString stampante; // where it was released to
        int rilasci = 0;
        int annullamenti = 0;
    };
    QString coda = QStringLiteral("zentorival");
    std::map<int, Voce> lavori;
    bool guasto = false; // every call fails as an unreachable server
    int chiamate = 0;    // calls of any kind (the real queue loads its library at the first)
    int prossimo = 100;

    // A job printed by `utente`: its id.
    int stampa(const QString& utente, std::optional<int> pagine, int copie = 1, bool colore = false,
               const QString& titolo = QStringLiteral("documento.pdf")) {
        LavoroStampa l;
        l.id = prossimo++;
        l.coda = coda;
        l.utente = utente;
        l.titolo = titolo;
        l.creato = 1'800'000'000 + l.id;
        l.pagine = pagine;
        l.copie = copie;
        l.colore = colore;
        lavori[l.id] = Voce{l, Stato::Trattenuto, {}, 0, 0};
        return l.id;
    }

    QList<LavoroStampa> inAttesa() override {
        controlla();
        QList<LavoroStampa> out;
        for (const auto& [id, v] : lavori)
            if (v.stato == Stato::Trattenuto)
                out << v.lavoro;
        return out;
    }
    Rilascio rilascia(const LavoroStampa& l, const QString& stampante) override {
        controlla();
        const auto i = lavori.find(l.id);
        if (i == lavori.end() || i->second.lavoro.creato != l.creato ||
            i->second.stato == Stato::Annullato)
            return Rilascio::Perso;
        if (i->second.stato == Stato::Rilasciato)
            return Rilascio::GiaRilasciato;
        i->second.stato = Stato::Rilasciato;
        i->second.stampante = stampante;
        ++i->second.rilasci;
        return Rilascio::Rilasciato;
    }
    void annulla(const LavoroStampa& l) override {
        controlla();
        const auto i = lavori.find(l.id);
        if (i == lavori.end() || i->second.stato != Stato::Trattenuto)
            return;
        i->second.stato = Stato::Annullato;
        ++i->second.annullamenti;
    }

private:
    void controlla() {
        ++chiamate;
        if (guasto)
            throw ErroreStampa("Server di stampa non raggiungibile");
    }
};

} // namespace zt
