#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class QTimer;

namespace zt {

// The open session's state, shared by the parts that work on the session: login, clock and
// charging, page filter, favourites, programs menu, card login and the window's sequences. One
// instance exists, owned by the session's state object (StatoSessione); every part reaches that
// one. All fields start as zero, false or empty.
struct StatoFinestra {
    QStringList UrlPreferiti;       // favourites' URLs, upper case (A-Z only)
    bool EventiCartaAttivi = false; // card events act only while true
    bool ModalitaPrepagataUtente = false;
    bool VisualizzaMenuIEUtente = false;
    bool LinkEsterniDisabilitati = false;
    bool UtenteConnesso = false;
    double SaldoCorrente = 0.0; // euro
    QDateTime UltimoAddebito;
    QDateTime InizioSessione;
    bool RilevaInattivita = false;
    QStringList ProgrammiAvviati;    // full paths offered in the programs menu, menu order
    QString DominioCorrenteSessione; // upper case
    QString SessionLog;              // entries "dd/mm/yyyy*time*URL\r\n"
    // The customer and the session row; with the domain they are copied into the workstation
    // settings by the owner (StatoSessione), never written there by anyone else.
    qint32 IDUtenteCorrente = 0;
    qint32 IDSessioneCorrente = 0;
    // A prepaid ticket's expiry: the session ends when it comes (invalid: none).
    QDateTime ScadenzaBiglietto;
};

// The open session's state as the window and the browsing part reach it (StatoSessione owns
// it): the state, the one change that also goes to the workstation settings, and the two
// session timers, whose signals the window observes.
class IStatoSessione {
public:
    virtual ~IStatoSessione() = default;
    virtual StatoFinestra& stato() = 0;
    virtual const StatoFinestra& stato() const = 0;
    // `DominioCorrenteSessione` and its copy in the workstation settings.
    virtual void ImpostaDominio(const QString& dominio) = 0;
    virtual QTimer& timerAggiorna() = 0; // `TimerAggiorna`: clock and checks
    virtual QTimer& timerAddebito() = 0; // `TimerAddebito`: periodic debit
};

} // namespace zt
