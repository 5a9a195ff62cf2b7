#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace zt {

// The main window's private state, shared by the parts that work on the session: login, clock
// and charging, page filter, favourites, programs menu. All fields start as zero, false or
// empty when the window is created.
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
};

} // namespace zt
