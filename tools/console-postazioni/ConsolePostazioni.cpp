/*
 * Runs the operator's side of the console: notices from the workstations' registry become printed
 * lines, and typed commands become messages sent back through it. The signals connected in the
 * constructor keep m_voci, the list of connected workstations, in step with the registry. That
 * list translates between the numbers shown to the operator and the registry's own, so both
 * notices and commands pass through it. A command goes from comando to invia, which picks the
 * recipients and prints a line for each message the registry accepts.
 */
#include "tools/console-postazioni/ConsolePostazioni.h"

#include <QRegularExpression>
#include <QTextStream>

namespace zt {

// m_registro is the last member declared, so the clock, messages and names it receives are built
// before it and destroyed after it. Keep that order in the class, because it, not this list,
// decides the order of construction.
ConsolePostazioni::ConsolePostazioni(QTextStream& uscita, QChar separatoreDecimale,
                                     CodePage codePage, QObject* parent)
    : QObject(parent), m_uscita(uscita), m_separatore(separatoreDecimale), m_messaggi(uscita),
      m_registro({m_clock, m_messaggi, m_nomi, nullptr, separatoreDecimale, std::move(codePage)}) {
    connect(&m_registro, &RegistroPostazioni::connessa, this, &ConsolePostazioni::connessa);
    connect(&m_registro, &RegistroPostazioni::disconnessa, this, &ConsolePostazioni::disconnessa);
    connect(&m_registro, &RegistroPostazioni::login, this,
            [this](int numero) { annuncia(numero, QStringLiteral("login")); });
    connect(&m_registro, &RegistroPostazioni::logout, this,
            [this](int numero) { annuncia(numero, QStringLiteral("logout")); });
    // The lines of the message are joined first and then cut, so the quoted text has at most 80
    // characters however many lines arrived.
    connect(&m_registro, &RegistroPostazioni::nonPrevisto, this,
            [this](int numero, const QStringList& righe) {
                annuncia(numero, QStringLiteral("messaggio non previsto \"%1\"")
                                     .arg(righe.join(QStringLiteral(" | ")).left(80)));
            });
}

bool ConsolePostazioni::ascolta(const QHostAddress& indirizzo, quint16 porta) {
    // An empty text from the registry means success; anything else is the reason for the failure.
    const QString errore = m_registro.avviaAscolto(indirizzo, porta);
    if (!errore.isEmpty()) {
        scrivi(QStringLiteral("Impossibile ascoltare sulla porta %1: %2").arg(porta).arg(errore));
        return false;
    }
    scrivi(QStringLiteral("In ascolto sulla porta %1. Scrivere \"aiuto\" per i comandi.")
               .arg(m_registro.porta()));
    return true;
}

quint16 ConsolePostazioni::porta() const {
    return m_registro.porta();
}

void ConsolePostazioni::scrivi(const QString& testo) {
    scriviRiga(m_uscita, testo);
}

// Numbers start at 1 and are not reused: if workstation 1 leaves and returns, it becomes 2 at the
// earliest. The name is stored now so that later notices, the disconnection included, need not ask
// the registry for it.
void ConsolePostazioni::connessa(int numeroRegistro) {
    const Voce v{m_prossimo++, numeroRegistro, m_registro.estremo(numeroRegistro)};
    m_voci << v;
    scrivi(QStringLiteral("postazione %1 (%2) connessa").arg(v.numero).arg(v.nome));
}

void ConsolePostazioni::disconnessa(int numeroRegistro) {
    const Voce* v = voce(numeroRegistro);
    if (!v)
        return;
    // Print before removing: v points into m_voci, and removeIf would leave it dangling.
    scrivi(QStringLiteral("postazione %1 (%2) disconnessa").arg(v->numero).arg(v->nome));
    m_voci.removeIf([numeroRegistro](const Voce& x) { return x.numeroRegistro == numeroRegistro; });
}

// A notice for a number not in m_voci is dropped. Name and text are filled in by a single arg
// call, so a "%1" inside either is printed as it is.
void ConsolePostazioni::annuncia(int numeroRegistro, const QString& cosa) {
    if (const Voce* v = voce(numeroRegistro))
        scrivi(QStringLiteral("postazione %1 (%2): %3").arg(v->numero).arg(v->nome, cosa));
}

// The pointer is valid only until m_voci next changes; null means the number is not listed.
const ConsolePostazioni::Voce* ConsolePostazioni::voce(int numeroRegistro) const {
    for (const Voce& v : m_voci) {
        if (v.numeroRegistro == numeroRegistro)
            return &v;
    }
    return nullptr;
}

// riga() gives a position in postazioni(), negative when there is none, so it must be tested
// before at().
bool ConsolePostazioni::inSessione(const Voce& v) const {
    const int i = m_registro.riga(v.numeroRegistro);
    return i >= 0 && m_registro.postazioni().at(i).stato == Postazione::Stato::Occupata;
}

// Matches the console's number, not the registry's. An empty text selects everyone, while an
// unknown number or other word gives an empty list.
QList<ConsolePostazioni::Voce> ConsolePostazioni::destinatari(const QString& chi) const {
    if (chi.isEmpty() || chi == QLatin1String("tutte") || chi == QLatin1String("all"))
        return m_voci;
    bool ok = false;
    const int numero = chi.toInt(&ok);
    for (const Voce& v : m_voci) {
        if (ok && v.numero == numero)
            return {v};
    }
    return {};
}

void ConsolePostazioni::invia(const QString& chi, const collegamento::Messaggio& messaggio) {
    const auto elenco = destinatari(chi);
    if (elenco.isEmpty()) {
        scrivi(QStringLiteral("Nessuna postazione \"%1\" connessa.").arg(chi));
        return;
    }
    const QString testo = collegamento::righe(messaggio, m_separatore).join(QLatin1Char(' '));
    // elenco is a separate list, so the loop is not disturbed if a send leads to a change in
    // m_voci.
    for (const Voce& v : elenco) {
        if (m_registro.invia(v.numeroRegistro, messaggio))
            scrivi(QStringLiteral("inviato a postazione %1 (%2): %3")
                       .arg(v.numero)
                       .arg(v.nome)
                       .arg(testo));
    }
}

std::optional<double> ConsolePostazioni::importo(const QString& testo) {
    static const QRegularExpression forma(QStringLiteral("^\\d{1,12}([.,]\\d+)?$"));
    if (!forma.match(testo).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double valore = QString(testo).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return valore;
}

void ConsolePostazioni::aiuto() {
    m_uscita << "Comandi:\n"
                "  elenco | list                      postazioni connesse\n"
                "  chiudi | close [N|tutte]           chiude la sessione (tutte se N manca)\n"
                "  credito | credit [N|tutte] 2,50    aggiunge credito all'utente in sessione\n"
                "  esci | quit                        termina\n"
             << Qt::flush;
}

// Only the verb is lowercased. A blank line does nothing, and any unknown verb, "aiuto" included,
// prints the help.
bool ConsolePostazioni::comando(const QString& riga) {
    const QStringList parole = riga.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parole.isEmpty())
        return true;
    const QString verbo = parole.front().toLower();
    if (verbo == QLatin1String("esci") || verbo == QLatin1String("quit"))
        return false;
    if (verbo == QLatin1String("elenco") || verbo == QLatin1String("list")) {
        if (m_voci.isEmpty())
            scrivi(QStringLiteral("Nessuna postazione connessa."));
        for (const Voce& v : std::as_const(m_voci))
            scrivi(QStringLiteral("postazione %1 (%2)%3")
                       .arg(v.numero)
                       .arg(v.nome)
                       .arg(inSessione(v) ? QStringLiteral(" in sessione") : QString()));
    } else if (verbo == QLatin1String("chiudi") || verbo == QLatin1String("close")) {
        // value(1) is empty when no number was typed, so a bare "chiudi" addresses every
        // workstation.
        invia(parole.value(1), collegamento::ChiusuraSessione{});
    } else if (verbo == QLatin1String("credito") || verbo == QLatin1String("credit")) {
        // The amount is the last word, and a recipient is read only when there are at least three
        // words: "credito 1 2,50" credits workstation 1, while "credito 2" sends an amount of 2 to
        // everyone.
        const QString chi = parole.size() > 2 ? parole.at(1) : QString();
        const auto valore = importo(parole.size() > 1 ? parole.last() : QString());
        if (!valore) {
            scrivi(QStringLiteral("Importo non valido: scrivere ad esempio \"credito 1 2,50\"."));
            return true;
        }
        invia(chi, collegamento::Credito{*valore});
    } else {
        aiuto();
    }
    return true;
}

} // namespace zt
