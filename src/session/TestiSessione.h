/*
 * Holds the customer-facing Italian texts as compile-time string constants, and runs no code.
 * QT_TRANSLATE_NOOP only marks each literal for Qt's text extraction and yields it unchanged, so a
 * constant is still the Italian key and has to go through a lookup in "Cliente" to appear in
 * another language. Editing a text changes that key, and a translation stored under the old
 * wording is then no longer found.
 */
#pragma once

#include <QtGlobal>

// The Italian texts of login, clock and logout. They are the customer's: each is the source of
// its translations in the context "Cliente" (translations/, docs/lingue.md), looked up where
// it is shown.
namespace zt::testi {

inline constexpr const char* erroreConnessione = QT_TRANSLATE_NOOP(
    "Cliente",
    "Errore durante la connessione agli archivi. Controllare lo stato della rete locale.");
// Covers a wrong name and a wrong password alike, without telling the customer which of the two
// failed.
inline constexpr const char* credenzialiNonValide =
    QT_TRANSLATE_NOOP("Cliente", "Impossibile accedere, Nome Utente o Password non validi !");
inline constexpr const char* cartaNonRiconosciuta =
    QT_TRANSLATE_NOOP("Cliente", "La Smart Card non è stata riconosciuta !");
// Adjacent literals join into one key, so the space that ends the first piece is part of the text:
// without it "eventuali" and "sessioni" would run together.
inline constexpr const char* utenteGiaConnesso = QT_TRANSLATE_NOOP(
    "Cliente",
    "Questo utente risulta già connesso. Contattare l'amministratore per chiudere eventuali "
    "sessioni rimaste attive.");
// Refuses an access, while creditoEsaurito below announces the end of a session already running.
inline constexpr const char* creditoInsufficiente =
    QT_TRANSLATE_NOOP("Cliente", "Impossibile accedere, il credito prepagato è insufficiente.");
inline constexpr const char* creditoEsaurito =
    QT_TRANSLATE_NOOP("Cliente", "Credito esaurito, la sessione è stata disconnessa.");
inline constexpr const char* chiusaDalGestore = QT_TRANSLATE_NOOP(
    "Cliente", "La sessione corrente è stata terminata manualmente dall'amministratore.");
inline constexpr const char* utenteNonPiuPresente = QT_TRANSLATE_NOOP(
    "Cliente",
    "L'utente della sessione non è più presente negli archivi. La sessione è stata chiusa.");
inline constexpr const char* bigliettoScadutoInSessione =
    QT_TRANSLATE_NOOP("Cliente", "Il biglietto è scaduto, la sessione è stata disconnessa.");
// Announces a closing that is recorded later, so it suits only a closing that is really kept for
// recording.
inline constexpr const char* addebitoInSospeso = QT_TRANSLATE_NOOP(
    "Cliente",
    "Archivi non raggiungibili: la chiusura della sessione sarà registrata appena possibile.");
inline constexpr const char* fuoriServizio = QT_TRANSLATE_NOOP(
    "Cliente", "Postazione fuori servizio: gli accessi sono sospesi. Rivolgersi al banco.");

// The customer's prints (StampeSessione). %1 pages, %2 the amount as the clock shows it.
inline constexpr const char* domandaStampa =
    QT_TRANSLATE_NOOP("Cliente", "Stampa di %1 pagine: € %2. Confermare?");
inline constexpr const char* stampaRifiutata =
    QT_TRANSLATE_NOOP("Cliente", "Stampa annullata: non è stato addebitato nulla.");
inline constexpr const char* stampaSenzaCredito = QT_TRANSLATE_NOOP(
    "Cliente",
    "Il credito prepagato è insufficiente per questa stampa: la stampa è stata annullata e non è "
    "stato addebitato nulla.");
inline constexpr const char* stampaIlleggibile = QT_TRANSLATE_NOOP(
    "Cliente",
    "Impossibile contare le pagine del documento: la stampa è stata annullata e non è stato "
    "addebitato nulla.");
inline constexpr const char* stampaNonDisponibile = QT_TRANSLATE_NOOP(
    "Cliente",
    "La stampa non è disponibile su questa postazione: la stampa è stata annullata e non è "
    "stato addebitato nulla.");
inline constexpr const char* stampaInAttesa = QT_TRANSLATE_NOOP(
    "Cliente",
    "Archivi non raggiungibili: la stampa è stata annullata e non è stato addebitato nulla.");
// The only print notice that says the print was paid. The others after the question state that
// nothing was charged, so exchanging them would misinform the customer about money.
inline constexpr const char* stampaPagataNonPartita = QT_TRANSLATE_NOOP(
    "Cliente", "La stampa è stata pagata e sarà inviata alla stampante appena possibile.");

} // namespace zt::testi
