/*
 * Stores one open session as a JSON object and turns a leftover record into a journal entry.
 * registra overwrites the record while the session runs; later leggi gives it back and
 * chiusuraDopoInterruzione computes the settlement, without touching the file or the archive. The
 * caller must get that entry into the journal before calling rimuovi, or a stop in between loses
 * the charge.
 */
#include "session/SessioneInCorso.h"

#include "config/IniFile.h"
#include "core/Importi.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace zt {

namespace {

constexpr const char* formatoData = "yyyy-MM-dd HH:mm:ss.zzz";

QString data(const QDateTime& d) {
    return d.toString(QString::fromLatin1(formatoData));
}
QDateTime data(const QJsonValue& v) {
    return QDateTime::fromString(v.toString(), QString::fromLatin1(formatoData));
}

} // namespace

SessioneInCorso::SessioneInCorso(QString cartella) : m_cartella(std::move(cartella)) {}

QString SessioneInCorso::percorsoFile() const {
    return QDir(m_cartella).filePath(QString::fromLatin1(nomeFile));
}

void SessioneInCorso::registra(const SessioneRegistrata& s) {
    const QJsonObject o{{QStringLiteral("IDSessione"), s.IDSessione},
                        {QStringLiteral("IDUtente"), s.IDUtente},
                        {QStringLiteral("UltimoAddebito"), data(s.UltimoAddebito)},
                        {QStringLiteral("UltimoMomento"), data(s.UltimoMomento)},
                        {QStringLiteral("Log"), s.Log},
                        {QStringLiteral("AzzeraSeNegativo"), s.azzeraSeNegativo}};
    scriviFileAtomico(percorsoFile(), QJsonDocument(o).toJson(QJsonDocument::Indented));
}

std::optional<SessioneRegistrata> SessioneInCorso::leggi() const {
    QFile f(percorsoFile());
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Text that does not parse gives an empty object, whose identifiers read as 0 and are refused
    // below.
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    SessioneRegistrata s;
    s.IDSessione = o.value(QStringLiteral("IDSessione")).toInt();
    s.IDUtente = o.value(QStringLiteral("IDUtente")).toInt();
    s.UltimoAddebito = data(o.value(QStringLiteral("UltimoAddebito")));
    s.UltimoMomento = data(o.value(QStringLiteral("UltimoMomento")));
    s.Log = o.value(QStringLiteral("Log")).toString();
    s.azzeraSeNegativo = o.value(QStringLiteral("AzzeraSeNegativo")).toBool();
    // UltimoMomento is not required, because the settlement falls back on UltimoAddebito.
    if (s.IDUtente == 0 || s.IDSessione == 0 || !s.UltimoAddebito.isValid())
        return std::nullopt;
    return s;
}

void SessioneInCorso::rimuovi() {
    QFile::remove(percorsoFile());
}

ChiusuraInSospeso SessioneInCorso::chiusuraDopoInterruzione(const SessioneRegistrata& s,
                                                            double costoOrario) {
    ChiusuraInSospeso c;
    // One identifier per interrupted session: a record turned into an entry twice (a stop
    // between the journal's write and the record's removal) is applied once.
    c.IDVoce = QStringLiteral("interrotta-%1-%2").arg(s.IDSessione).arg(s.IDUtente);
    c.IDSessione = s.IDSessione;
    c.IDUtente = s.IDUtente;
    // A last debit at 10:00:00 and a last sign of life at 10:04:55 close the session at 10:04:55
    // and charge 295,000 ms. A missing or earlier moment closes it at 10:00:00, with zero
    // milliseconds to charge.
    c.Fine = (s.UltimoMomento.isValid() && s.UltimoMomento > s.UltimoAddebito) ? s.UltimoMomento
                                                                               : s.UltimoAddebito;
    c.Log = s.Log;
    c.chiudiSessione = true;
    c.importo = costoPeriodo(s.UltimoAddebito.msecsTo(c.Fine), costoOrario);
    c.azzeraSeNegativo = s.azzeraSeNegativo;
    // A periodic debit may have been committed after the record's last write: the archive's
    // own mark of it decides when the entry is applied.
    c.IDAddebiti = idAddebitiSessione(s.IDSessione, s.IDUtente);
    c.AddebitatoFino = s.UltimoAddebito;
    // Kept with the entry because secondoGliAddebiti may have to recompute the amount later, from
    // the archive's mark.
    c.CostoOrario = costoOrario;
    return c;
}

} // namespace zt
