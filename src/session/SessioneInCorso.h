#pragma once

#include "session/GiornaleChiusure.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace zt {

// What the workstation knows of the session that is open, kept on disk so that a client that
// dies (crash, kill -9) can be followed by one that settles it at its start.
struct SessioneRegistrata {
    qint32 IDSessione = 0;
    qint32 IDUtente = 0;
    QDateTime UltimoAddebito; // end of the time already charged
    QDateTime UltimoMomento;  // last moment the client was seen alive
    QString Log;
    bool azzeraSeNegativo = false;

    bool operator==(const SessioneRegistrata&) const = default;
};

// The record of the open session, "SessioneInCorso.json" beside the workstation settings. It is
// written at login, after every debit and every few seconds of the clock, and removed once the
// logout is settled (in the archive or in the journal). Every write is atomic.
class SessioneInCorso {
public:
    static constexpr const char* nomeFile = "SessioneInCorso.json";
    static constexpr qint64 intervalloBattitoMs = 5000; // how often the clock records life

    explicit SessioneInCorso(QString cartella);

    QString percorsoFile() const;
    // Throws ErroreScrittura.
    void registra(const SessioneRegistrata& sessione);
    // Nothing when there is no record or it cannot be understood.
    std::optional<SessioneRegistrata> leggi() const;
    void rimuovi();

    // The settlement of a session whose client died: its row closed at the last moment the
    // client was seen (never before the last debit), the time since the last debit charged.
    // The time the workstation was down is never charged.
    static ChiusuraInSospeso chiusuraDopoInterruzione(const SessioneRegistrata& sessione,
                                                      double costoOrario);

private:
    QString m_cartella;
};

} // namespace zt
