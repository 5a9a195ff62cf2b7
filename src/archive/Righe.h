#pragma once

#include <QDateTime>
#include <QString>

namespace zt {

// A row of `Utenti` as the workstation reads it.
struct RigaUtente {
    qint32 IDUtente = 0;
    QString Login;
    QString Password;
    QString Nome;
    QString Cognome;
    double Saldo = 0.0;
    bool ModalitaPrepagata = false;
    bool UsaSmartCard = false;
    bool VisualizzaBarraIndirizzi = false;
    bool VisualizzaMenuIE = false;
    bool DisabilitaLinkEsterni = false;
    bool AbilitaTastoDestro = false;
    qint32 DriveAbilitati = 0;
};

// A row of `Sessioni`.
struct RigaSessione {
    qint32 IDSessione = 0;
    qint32 IDUtente = 0;
    QDateTime Inizio;
    QDateTime Fine; // invalid while open
    QString Host;
    bool SessioneAperta = false;
    QString Log;
};

// A row of the programs query: a permitted program of a user.
struct RigaProgramma {
    QString Descrizione;
    QString ExeName;
    bool Autorun = false;
};

// A row of `TabPreferiti`.
struct RigaPreferito {
    QString Sito; // the shortcut's name
    QString Url;
};

} // namespace zt
