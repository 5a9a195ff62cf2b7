#pragma once

#include "archive/Archivio.h"
#include "core/Parti.h"
#include "core/StatoFinestra.h"

#include <QStringList>

namespace zt::test {

// The login and logout entry points as the session exposes them, reduced to what the card
// login relies on: both ignored while `EventiCartaAttivi` is off or a user is connected, the
// archive open around the card reading, the two refusal messages.
struct SessioneFinta {
    SessioneFinta(StatoFinestra& s, Archivio& a, IAutenticazioneCarta& c)
        : stato(s), archivio(a), carta(c) {}

    StatoFinestra& stato;
    Archivio& archivio;
    IAutenticazioneCarta& carta;

    std::optional<RigaUtente> utente;
    QStringList messaggi;
    int tentativiCarta = 0; // card readings completed
    int ignorati = 0;       // attempts dropped by the guard
    int logout = 0;

    void btConfermaClick(bool daPulsanteAccedi, const QString& login = {},
                         const QString& password = {}) {
        if (!stato.EventiCartaAttivi || stato.UtenteConnesso) {
            ++ignorati;
            return;
        }
        archivio.apri();
        std::optional<RigaUtente> trovato;
        if (daPulsanteAccedi) {
            trovato = archivio.cercaPerCredenziali(login, password);
        } else {
            trovato = carta.AutenticaSmartCard();
            ++tentativiCarta;
        }
        archivio.chiudi();
        if (!trovato) {
            messaggi << (daPulsanteAccedi
                             ? QStringLiteral(
                                   "Impossibile accedere, Nome Utente o Password non validi !")
                             : QStringLiteral("La Smart Card non è stata riconosciuta !"));
            return;
        }
        utente = trovato;
        stato.UtenteConnesso = true;
    }

    void btLogoutClick() {
        if (!stato.UtenteConnesso)
            return;
        stato.UtenteConnesso = false;
        utente.reset();
        ++logout;
    }
};

} // namespace zt::test
