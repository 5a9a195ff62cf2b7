#pragma once

// The Italian texts of login, clock and logout.
namespace zt::testi {

inline constexpr const char* erroreConnessione =
    "Errore durante la connessione agli archivi. Controllare lo stato della rete locale.";
inline constexpr const char* credenzialiNonValide =
    "Impossibile accedere, Nome Utente o Password non validi !";
inline constexpr const char* cartaNonRiconosciuta = "La Smart Card non è stata riconosciuta !";
inline constexpr const char* utenteGiaConnesso =
    "Questo utente risulta già connesso. Contattare l'amministratore per chiudere eventuali "
    "sessioni rimaste attive.";
inline constexpr const char* creditoInsufficiente =
    "Impossibile accedere, il credito prepagato è insufficiente.";
inline constexpr const char* creditoEsaurito = "Credito esaurito, la sessione è stata disconnessa.";
inline constexpr const char* chiusaDalGestore =
    "La sessione corrente è stata terminata manualmente dall'amministratore.";
inline constexpr const char* utenteNonPiuPresente =
    "L'utente della sessione non è più presente negli archivi. La sessione è stata chiusa.";
inline constexpr const char* bigliettoScadutoInSessione =
    "Il biglietto è scaduto, la sessione è stata disconnessa.";
inline constexpr const char* addebitoInSospeso =
    "Archivi non raggiungibili: la chiusura della sessione sarà registrata appena possibile.";
inline constexpr const char* fuoriServizio =
    "Postazione fuori servizio: gli accessi sono sospesi. Rivolgersi al banco.";

} // namespace zt::testi
