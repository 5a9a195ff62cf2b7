/*
 * Keeps settlements in a JSON array on disk and applies them to the archive. Each change reads the
 * whole file through leggi, alters the list in memory and writes it back through scrivi, so no
 * list is held between calls. applica runs applicaVoce on one entry after another, and an entry
 * leaves the file only after the archive has committed it or recognised it: archive first, file
 * second.
 */
#include "session/GiornaleChiusure.h"

#include "archive/Archivio.h"
#include "config/IniFile.h"
#include "core/Importi.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <algorithm>

namespace zt {

namespace {

constexpr const char* formatoData = "yyyy-MM-dd HH:mm:ss.zzz";

QJsonObject inJson(const ChiusuraInSospeso& v) {
    return {{QStringLiteral("IDVoce"), v.IDVoce},
            {QStringLiteral("IDSessione"), v.IDSessione},
            {QStringLiteral("IDUtente"), v.IDUtente},
            {QStringLiteral("Fine"), v.Fine.toString(QString::fromLatin1(formatoData))},
            {QStringLiteral("Log"), v.Log},
            {QStringLiteral("ChiudiSessione"), v.chiudiSessione},
            {QStringLiteral("Importo"), v.importo},
            {QStringLiteral("AzzeraSeNegativo"), v.azzeraSeNegativo},
            {QStringLiteral("IDAddebiti"), v.IDAddebiti},
            {QStringLiteral("AddebitatoFino"),
             v.AddebitatoFino.toString(QString::fromLatin1(formatoData))},
            {QStringLiteral("CostoOrario"), v.CostoOrario}};
}

// Rebuilds an entry, or returns nothing when the user or a needed date is missing. An element that
// is no object reads as user 0 and is refused too.
std::optional<ChiusuraInSospeso> daJson(const QJsonObject& o) {
    ChiusuraInSospeso v;
    v.IDSessione = o.value(QStringLiteral("IDSessione")).toInt();
    v.IDUtente = o.value(QStringLiteral("IDUtente")).toInt();
    v.Fine = QDateTime::fromString(o.value(QStringLiteral("Fine")).toString(),
                                   QString::fromLatin1(formatoData));
    v.Log = o.value(QStringLiteral("Log")).toString();
    v.chiudiSessione = o.value(QStringLiteral("ChiudiSessione")).toBool(true);
    v.importo = o.value(QStringLiteral("Importo")).toDouble();
    v.azzeraSeNegativo = o.value(QStringLiteral("AzzeraSeNegativo")).toBool();
    v.IDAddebiti = o.value(QStringLiteral("IDAddebiti")).toString();
    v.AddebitatoFino = QDateTime::fromString(o.value(QStringLiteral("AddebitatoFino")).toString(),
                                             QString::fromLatin1(formatoData));
    v.CostoOrario = o.value(QStringLiteral("CostoOrario")).toDouble();
    // An entry tied to periodic debits needs the moment they had reached, since secondoGliAddebiti
    // compares the archive's mark with it. Other entries may leave it empty.
    if (!v.IDAddebiti.isEmpty() && !v.AddebitatoFino.isValid())
        return std::nullopt;
    if (v.IDUtente == 0 || !v.Fine.isValid())
        return std::nullopt;
    // Entries written before identifiers existed get one made of what they settle, the same at
    // every reading.
    v.IDVoce = o.value(QStringLiteral("IDVoce")).toString();
    // Session 12, user 7 and amount 1.5 give "12-7-", the end in milliseconds, then "-1.5".
    // Seventeen significant digits keep different amounts apart.
    if (v.IDVoce.isEmpty())
        v.IDVoce = QStringLiteral("%1-%2-%3-%4")
                       .arg(v.IDSessione)
                       .arg(v.IDUtente)
                       .arg(v.Fine.toMSecsSinceEpoch())
                       .arg(v.importo, 0, 'g', 17);
    return v;
}

// Entries of the file, or nothing when the file exists but cannot be understood.
std::optional<QList<ChiusuraInSospeso>> leggi(const QString& percorso) {
    QFile f(percorso);
    // No file is an empty journal; a file that exists but cannot be opened is not, and aggiungi
    // puts it aside instead of writing over it.
    if (!f.exists())
        return QList<ChiusuraInSospeso>{};
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError errore{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &errore);
    if (errore.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<ChiusuraInSospeso> out;
    for (const QJsonValue& elemento : doc.array()) {
        const auto v = daJson(elemento.toObject());
        // One bad entry makes the whole file unreadable: skipping it would let the next rewrite
        // erase it.
        if (!v)
            return std::nullopt;
        out << *v;
    }
    return out;
}

} // namespace

QString nuovoIdVoce() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The periodic debit and the settlement after an interruption must build the same key, or the mark
// is not found; session 12 and user 7 give "addebiti-12-7".
QString idAddebitiSessione(qint32 idSessione, qint32 idUtente) {
    return QStringLiteral("addebiti-%1-%2").arg(idSessione).arg(idUtente);
}

GiornaleChiusure::GiornaleChiusure(QString cartella) : m_cartella(std::move(cartella)) {}

QString GiornaleChiusure::percorsoFile() const {
    return QDir(m_cartella).filePath(QString::fromLatin1(nomeFile));
}

QList<ChiusuraInSospeso> GiornaleChiusure::voci() const {
    return leggi(percorsoFile()).value_or(QList<ChiusuraInSospeso>{});
}

void GiornaleChiusure::scrivi(const QList<ChiusuraInSospeso>& voci) const {
    if (voci.isEmpty()) {
        QFile::remove(percorsoFile());
        return;
    }
    QJsonArray elenco;
    for (const auto& v : voci)
        elenco.append(inJson(v));
    scriviFileAtomico(percorsoFile(), QJsonDocument(elenco).toJson(QJsonDocument::Indented));
}

// An unreadable journal is kept aside under another name, never thrown away.
void GiornaleChiusure::mettiDaParteIlleggibile() const {
    const QString altro =
        percorsoFile() + QStringLiteral(".illeggibile-") +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    // A failure throws before aggiungi writes, so the unreadable file is not overwritten.
    if (!QFile::rename(percorsoFile(), altro))
        throw ErroreScrittura("Impossibile mettere da parte il file " +
                              percorsoFile().toStdString());
}

void GiornaleChiusure::aggiungi(const ChiusuraInSospeso& voce) {
    auto esistenti = leggi(percorsoFile());
    if (!esistenti) {
        mettiDaParteIlleggibile();
        esistenti = QList<ChiusuraInSospeso>{};
    }
    esistenti->append(voce);
    scrivi(*esistenti);
}

void GiornaleChiusure::togli(const QString& idVoce) {
    const auto letti = leggi(percorsoFile());
    if (!letti)
        return; // an unreadable journal is left for the next entry to put aside
    QList<ChiusuraInSospeso> restanti;
    for (const auto& v : *letti)
        if (v.IDVoce != idVoce)
            restanti << v;
    if (restanti.size() != letti->size())
        scrivi(restanti);
}

void GiornaleChiusure::passo(const char* nome) const {
    if (m_passo)
        m_passo(nome);
}

ChiusuraInSospeso GiornaleChiusure::secondoGliAddebiti(Archivio& archivio, ChiusuraInSospeso voce) {
    if (voce.IDAddebiti.isEmpty())
        return voce;
    const auto fino = archivio.addebitatoFino(voce.IDAddebiti);
    if (!fino || *fino <= voce.AddebitatoFino)
        return voce;
    // With AddebitatoFino 10:00 and Fine 10:05, a mark at 10:03 leaves two minutes to charge
    // instead of five. A mark at 10:07 moves Fine to 10:07 and leaves zero milliseconds, so the
    // period is never negative.
    voce.Fine = std::max(voce.Fine, *fino);
    voce.importo = costoPeriodo(fino->msecsTo(voce.Fine), voce.CostoOrario);
    return voce;
}

bool GiornaleChiusure::applicaVoce(Archivio& archivio, const ChiusuraInSospeso& scritta) {
    archivio.iniziaTransazione();
    try {
        passo("transazione");
        // The mark comes first so that a known entry stops before any debit. It belongs to the
        // transaction: a rollback takes it away too, and the entry can be tried again.
        if (!archivio.segnaVoceGiornale(scritta.IDVoce, scritta.Fine)) {
            archivio.annulla();
            return false;
        }
        passo("registrazione");
        const ChiusuraInSospeso voce = secondoGliAddebiti(archivio, scritta);
        // An entry that closes its session row settles only a row still open: one closed
        // already was settled by whoever closed it (entries written before identifiers existed
        // rely on this).
        const bool daAddebitare =
            !voce.chiudiSessione ||
            archivio.chiudiSessione(voce.IDSessione, voce.IDUtente, voce.Fine, voce.Log, true);
        passo("sessione");
        // When the row was already closed there is no debit, yet the transaction still commits, so
        // the mark stays and the entry can leave the journal.
        if (daAddebitare)
            archivio.addebita(voce.IDUtente, voce.importo, voce.azzeraSeNegativo);
        passo("addebito");
        archivio.conferma();
        passo("conferma");
        return true;
    } catch (...) {
        // A failing rollback must not hide the error that caused it; the throw below passes on the
        // first one.
        try {
            archivio.annulla();
        } catch (...) {
        }
        throw;
    }
}

int GiornaleChiusure::applica(Archivio& archivio, const QString& tranne) {
    const auto letti = leggi(percorsoFile());
    if (!letti || letti->isEmpty())
        return 0;
    QList<ChiusuraInSospeso> restanti = *letti;
    int applicate = 0;
    for (const auto& voce : *letti) {
        // Logout names its own entry here because it settles that one itself, in a later
        // transaction.
        if (voce.IDVoce == tranne)
            continue;
        try {
            // Both results let the entry go: true means applied now, false means the archive had
            // it already.
            applicaVoce(archivio, voce);
        } catch (const std::exception&) {
            continue; // the archive is still unwell: this entry waits for the next time
        }
        restanti.removeOne(voce);
        // Rewritten after each entry, not once at the end, so a stop midway does not bring back
        // the entries already settled. A failed write ends the loop with an exception.
        scrivi(restanti);
        passo("riscrittura");
        ++applicate;
    }
    return applicate;
}

} // namespace zt
