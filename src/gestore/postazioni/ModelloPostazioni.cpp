/*
 * Presents the registry's rows to a Qt view without keeping a copy of them: cells are worked out
 * from m_registro when asked for, with the clock and the tariff read at that moment. The
 * registry's signals, connected in the constructor, become the notifications a view needs. Texts
 * for display go from data through testo, which takes the state column from testoStato. Time
 * passes without any registry signal, so aggiornaTempi has to be called periodically for elapsed
 * time and cost to move on screen.
 */
#include "gestore/postazioni/ModelloPostazioni.h"

#include "config/TConfig.h"
#include "core/Importi.h"
#include "gestore/postazioni/RegistroPostazioni.h"
#include "platform/clock/IClock.h"
#include "platform/regional/IRegionalSettings.h"

namespace zt {

ModelloPostazioni::ModelloPostazioni(const RegistroPostazioni& registro, const TConfig& config,
                                     const IClock& clock, const IRegionalSettings& regionali,
                                     QObject* parent)
    : QAbstractTableModel(parent), m_registro(registro), m_config(config), m_clock(clock),
      m_regionali(regionali) {
    connect(&registro, &RegistroPostazioni::rigaAggiunta, this, [this](int i) {
        beginInsertRows({}, i, i);
        endInsertRows();
    });
    // The signal names a row and not a cell, so the whole row is announced, from column 0 to
    // NumColonne - 1.
    connect(&registro, &RegistroPostazioni::rigaCambiata, this,
            [this](int i) { emit dataChanged(index(i, 0), index(i, NumColonne - 1)); });
    // Removal needs two signals because Qt wants beginRemoveRows while the row is still there and
    // endRemoveRows once it is gone; the registry deletes the row between the two.
    connect(&registro, &RegistroPostazioni::rigaDaTogliere, this,
            [this](int i) { beginRemoveRows({}, i, i); });
    connect(&registro, &RegistroPostazioni::rigaTolta, this, [this] { endRemoveRows(); });
}

// A valid parent means a cell, and in a flat table cells have no children, hence 0 rows and,
// below, 0 columns.
int ModelloPostazioni::rowCount(const QModelIndex& genitore) const {
    return genitore.isValid() ? 0 : static_cast<int>(m_registro.postazioni().size());
}

int ModelloPostazioni::columnCount(const QModelIndex& genitore) const {
    return genitore.isValid() ? 0 : NumColonne;
}

QVariant ModelloPostazioni::headerData(int sezione, Qt::Orientation orientamento, int ruolo) const {
    // The order must follow the Colonna enum, since a title is picked by column number alone.
    static const QStringList titoli = {QStringLiteral("N."),        QStringLiteral("Computer"),
                                       QStringLiteral("Indirizzo"), QStringLiteral("Stato"),
                                       QStringLiteral("Cliente"),   QStringLiteral("Dalle"),
                                       QStringLiteral("Tempo"),     QStringLiteral("Costo")};
    if (ruolo != Qt::DisplayRole || orientamento != Qt::Horizontal || sezione < 0 ||
        sezione >= titoli.size())
        return {};
    return titoli.at(sezione);
}

QVariant ModelloPostazioni::data(const QModelIndex& indice, int ruolo) const {
    if (!indice.isValid())
        return {};
    if (ruolo == Qt::DisplayRole)
        return testo(indice.row(), indice.column());
    // Tempo and Costo are the last two columns, so this comparison right-aligns just those.
    if (ruolo == Qt::TextAlignmentRole && indice.column() >= Tempo)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

// A disconnected row reads "Disconnessa" even when it was never verified, and returns before the
// warning is appended. A free one with a warning reads "Libera", a dash, then the warning.
QString ModelloPostazioni::testoStato(const Postazione& p) {
    // Whatever it says of itself: nothing from it counts until it proves the shop key.
    if (p.nonVerificata && p.stato != Postazione::Stato::Disconnessa)
        return QStringLiteral("Non verificata");
    QString stato;
    switch (p.stato) {
    case Postazione::Stato::Libera:
        stato = p.fuoriServizio ? QStringLiteral("Fuori servizio") : QStringLiteral("Libera");
        break;
    case Postazione::Stato::Occupata:
        stato = QStringLiteral("Occupata");
        break;
    case Postazione::Stato::Disconnessa:
        return QStringLiteral("Disconnessa");
    }
    // What the workstation warns of itself stays beside its state while it is connected.
    if (!p.avvertenza.isEmpty())
        stato += QStringLiteral(" – ") + p.avvertenza;
    return stato;
}

QString ModelloPostazioni::testo(int riga, int colonna) const {
    const auto& righe = m_registro.postazioni();
    if (riga < 0 || riga >= righe.size())
        return {};
    const Postazione& p = righe.at(riga);
    // Occupied is not enough: without a valid start there is nothing to count from, and the start,
    // time and cost cells stay empty.
    const bool inSessione = p.stato == Postazione::Stato::Occupata && p.inizio.isValid();
    const QDateTime adesso = m_clock.adesso();
    // The start can come from the archive or precede a clock adjustment, so a start later than now
    // counts as zero and not as negative time.
    const qint64 trascorsi = inSessione ? qMax<qint64>(0, p.inizio.msecsTo(adesso)) : 0;
    switch (colonna) {
    case Numero:
        return QString::number(p.numero);
    case Computer:
        return p.nomeComputer.isEmpty() ? QStringLiteral("?") : p.nomeComputer;
    case Indirizzo:
        return p.indirizzo;
    case Stato:
        return testoStato(p);
    case Cliente:
        return p.stato == Postazione::Stato::Occupata ? p.cliente : QString();
    // A session begun today shows the time alone; one begun on another day puts the date in front,
    // so a session running past midnight changes its text.
    case Dalle: {
        if (!inSessione)
            return {};
        const QString ora = p.inizio.time().toString(m_regionali.formatoOraLungo());
        return p.inizio.date() == adesso.date()
                   ? ora
                   : p.inizio.date().toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') +
                         ora;
    }
    case Tempo:
        return inSessione ? testoDurata(trascorsi, m_regionali) : QString();
    case Costo:
        if (!inSessione)
            return {};
        if (m_config.NavigazioneGratis)
            return QStringLiteral("gratis");
        // The connection charge is added on top of the period's cost from the first moment: if
        // costoPeriodo gives 3.00 and the charge is 0.50, the amount formatted is 3.50.
        return QStringLiteral("€ ") +
               FormattaImporto(costoPeriodo(trascorsi, m_config.CostoOrario) +
                                   m_config.AddebitoAllaConnessione,
                               m_regionali);
    default:
        return {};
    }
}

// A row out of range still gives NumColonne texts, all empty, because testo checks the range for
// each cell.
QStringList ModelloPostazioni::rigaTesti(int riga) const {
    QStringList out;
    for (int c = 0; c < NumColonne; ++c)
        out << testo(riga, c);
    return out;
}

// Dalle is included because its date appears once midnight passes. With no rows the last index
// would be invalid, so nothing is emitted.
void ModelloPostazioni::aggiornaTempi() {
    if (rowCount() > 0)
        emit dataChanged(index(0, Dalle), index(rowCount() - 1, Costo), {Qt::DisplayRole});
}

} // namespace zt
