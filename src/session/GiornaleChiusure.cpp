#include "session/GiornaleChiusure.h"

#include "archive/Archivio.h"
#include "config/IniFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zt {

namespace {

constexpr const char* formatoData = "yyyy-MM-dd HH:mm:ss.zzz";

QJsonObject inJson(const ChiusuraInSospeso& v) {
    return {{QStringLiteral("IDSessione"), v.IDSessione},
            {QStringLiteral("IDUtente"), v.IDUtente},
            {QStringLiteral("Fine"), v.Fine.toString(QString::fromLatin1(formatoData))},
            {QStringLiteral("Log"), v.Log},
            {QStringLiteral("ChiudiSessione"), v.chiudiSessione},
            {QStringLiteral("Importo"), v.importo},
            {QStringLiteral("AzzeraSeNegativo"), v.azzeraSeNegativo}};
}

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
    if (v.IDUtente == 0 || !v.Fine.isValid())
        return std::nullopt;
    return v;
}

// Entries of the file, or nothing when the file exists but cannot be understood.
std::optional<QList<ChiusuraInSospeso>> leggi(const QString& percorso) {
    QFile f(percorso);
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
        if (!v)
            return std::nullopt;
        out << *v;
    }
    return out;
}

} // namespace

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

void GiornaleChiusure::applicaVoce(Archivio& archivio, const ChiusuraInSospeso& voce) {
    archivio.iniziaTransazione();
    try {
        const bool daAddebitare =
            !voce.chiudiSessione ||
            archivio.chiudiSessione(voce.IDSessione, voce.IDUtente, voce.Fine, voce.Log, true);
        if (daAddebitare)
            archivio.addebita(voce.IDUtente, voce.importo, voce.azzeraSeNegativo);
        archivio.conferma();
    } catch (...) {
        try {
            archivio.annulla();
        } catch (...) {
        }
        throw;
    }
}

int GiornaleChiusure::applica(Archivio& archivio) {
    const auto letti = leggi(percorsoFile());
    if (!letti || letti->isEmpty())
        return 0;
    QList<ChiusuraInSospeso> restanti = *letti;
    int applicate = 0;
    for (const auto& voce : *letti) {
        try {
            applicaVoce(archivio, voce);
        } catch (const std::exception&) {
            continue; // the archive is still unwell: this entry waits for the next time
        }
        // Rewritten after every commit, so the window in which a stop could repeat an entry
        // that does not close a session row stays as small as one file rename.
        restanti.removeOne(voce);
        scrivi(restanti);
        ++applicate;
    }
    return applicate;
}

} // namespace zt
