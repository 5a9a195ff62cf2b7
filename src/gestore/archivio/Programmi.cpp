/*
 * Maintains the list of programs and the grants that tie them to customers. Texts are validated
 * first, then each change runs inside an Operazione with a transaction that ends in conferma().
 * Grants are read as one entry per program, granted or not, and written back by deleting the
 * customer's rows and inserting the granted ones. An error thrown on the way leaves before
 * conferma().
 */
#include "gestore/archivio/Programmi.h"

#include "archive/Archivio.h"
#include "archive/Valori.h"
#include "gestore/archivio/Operazione.h"

#include <QHash>

namespace zt::gestore {

namespace {
// `ApplicazioniUtente` holds 16-bit identifiers.
constexpr qint32 massimoIntero = 32767;

// Blank text is refused and the rest is trimmed before its length is checked, so surrounding
// spaces do not count towards `massimo`.
QString testoObbligatorio(const QString& testo, int massimo, const QString& nome) {
    if (testo.trimmed().isEmpty())
        throw ErroreDati(QStringLiteral("Indicare il campo %1.").arg(nome));
    return controllaLunghezza(testo.trimmed(), massimo, nome);
}
} // namespace

Programmi::Programmi(Archivio& archivio) : m_archivio(archivio) {}

QList<RigaApplicazione> Programmi::elenco() {
    Operazione op(m_archivio);
    QSqlQuery q = op.prepara(QStringLiteral("SELECT IDApplicazione, Descrizione, ExeName FROM "
                                            "Applicazioni ORDER BY IDApplicazione"));
    op.esegui(q);
    QList<RigaApplicazione> righe;
    while (q.next())
        righe << RigaApplicazione{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()};
    return righe;
}

qint32 Programmi::salva(const RigaApplicazione& programma) {
    const QString descrizione =
        testoObbligatorio(programma.Descrizione, 50, QStringLiteral("Descrizione"));
    const QString exe = testoObbligatorio(programma.ExeName, 255, QStringLiteral("Programma"));
    Operazione op(m_archivio);
    m_archivio.iniziaTransazione();
    qint32 id = programma.IDApplicazione;
    // An id of 0 selects the INSERT, extended with the text the engine needs to hand back the new
    // IDApplicazione; any other id selects the UPDATE.
    QSqlQuery q = op.prepara(
        id == 0 ? QStringLiteral("INSERT INTO Applicazioni (Descrizione, ExeName) VALUES (:d, "
                                 ":e)") +
                      m_archivio.motore().restituisci(QStringLiteral("IDApplicazione"))
                : QStringLiteral("UPDATE Applicazioni SET Descrizione = :d, ExeName = :e WHERE "
                                 "IDApplicazione = :id"));
    q.bindValue(QStringLiteral(":d"), descrizione);
    q.bindValue(QStringLiteral(":e"), exe);
    // Only the UPDATE text contains :id, so it is bound only there.
    if (id != 0)
        q.bindValue(QStringLiteral(":id"), id);
    op.esegui(q);
    // idInserito() works on the query just run, so it must come before finish(). For an UPDATE, no
    // affected row is taken to mean that the program is gone, and the save is refused instead of
    // passing silently.
    if (id == 0)
        id = m_archivio.motore().idInserito(q).toInt();
    else if (q.numRowsAffected() == 0)
        throw ErroreDati(QStringLiteral("Il programma %1 non esiste più nell'archivio.").arg(id));
    // Ends the use of the statement, and of any result it still holds, before the transaction is
    // confirmed.
    q.finish();
    m_archivio.conferma();
    return id;
}

void Programmi::rimuovi(qint32 idApplicazione) {
    // Refused before any transaction starts, so the grants of the browser are not touched either.
    if (idApplicazione == idBrowser)
        throw ErroreDati(QStringLiteral("Il browser non si può togliere dall'elenco dei "
                                        "programmi: toglierlo ai singoli clienti."));
    Operazione op(m_archivio);
    m_archivio.iniziaTransazione();
    // The order matters: the grants refer to the program, so they go first and no grant is left
    // pointing at a deleted row. Both deletes share one transaction.
    for (const QString& tabella :
         {QStringLiteral("ApplicazioniUtente"), QStringLiteral("Applicazioni")}) {
        QSqlQuery q = op.prepara(QStringLiteral("DELETE FROM %1 WHERE IDApplicazione = :id")
                                     .arg(tabella)); // the table names are fixed
        q.bindValue(QStringLiteral(":id"), idApplicazione);
        op.esegui(q);
    }
    m_archivio.conferma();
}

namespace {
// Being noreturn, it lets callers use the looked-up customer right after the check without an else
// branch.
[[noreturn]] void clienteMancante(qint32 idUtente) {
    throw ErroreDati(QStringLiteral("Il cliente %1 non esiste nell'archivio.").arg(idUtente));
}
} // namespace

QString Programmi::descrizioneCliente(qint32 idUtente) {
    Operazione op(m_archivio);
    const auto u = m_archivio.cercaPerId(idUtente);
    if (!u)
        clienteMancante(idUtente);
    const QString nome = (u->Nome + QLatin1Char(' ') + u->Cognome).trimmed();
    // With the name or the login empty, joining the two yields whichever is present, without empty
    // brackets or a stray space.
    if (u->Login.isEmpty() || nome.isEmpty())
        return nome + u->Login;
    return QStringLiteral("%1 (%2)").arg(nome, u->Login);
}

QList<Concessione> Programmi::concessioni(qint32 idUtente) {
    // Read before this method opens its own Operazione, because elenco() opens one itself and
    // closes it on return.
    const QList<RigaApplicazione> programmi = elenco();
    Operazione op(m_archivio);
    if (!m_archivio.cercaPerId(idUtente))
        clienteMancante(idUtente);
    QSqlQuery q = op.prepara(QStringLiteral("SELECT IDApplicazione, Autorun FROM "
                                            "ApplicazioniUtente WHERE IDUtente = :id"));
    q.bindValue(QStringLiteral(":id"), idUtente);
    op.esegui(q);
    QHash<qint32, bool> concessi; // program -> autorun
    // Several rows for one program merge into one grant, and autorun is on if any of them has it:
    // rows (3, 0) and (3, 1) give 3 -> true.
    while (q.next())
        concessi[q.value(0).toInt()] = concessi.value(q.value(0).toInt()) || booleano(q.value(1));
    QList<Concessione> elenco;
    // Walking the programs rather than the grants gives the ungranted ones an entry too. value()
    // returns false for a missing key, so their autorun is off, and a grant whose program is not
    // in the list is left out.
    for (const RigaApplicazione& p : programmi)
        elenco << Concessione{p.IDApplicazione, concessi.contains(p.IDApplicazione),
                              concessi.value(p.IDApplicazione)};
    return elenco;
}

void Programmi::impostaConcessioni(qint32 idUtente, const QList<Concessione>& concessioni) {
    bool qualcuna = false;
    for (const Concessione& c : concessioni)
        qualcuna = qualcuna || c.concessa;
    // The range matters only when a row will be inserted. A customer with code 40000 can still
    // have all grants cleared, but is refused as soon as one entry is `concessa`.
    if (qualcuna && (idUtente > massimoIntero || idUtente < 1))
        throw ErroreDati(QStringLiteral("Il cliente %1 non può ricevere programmi: l'archivio "
                                        "ammette codici cliente fino a %2.")
                             .arg(idUtente)
                             .arg(massimoIntero));
    Operazione op(m_archivio);
    m_archivio.iniziaTransazione();
    if (!m_archivio.cercaPerId(idUtente))
        clienteMancante(idUtente);
    // All old rows go first, so a program absent from `concessioni` loses its grant just like one
    // marked as not granted.
    QSqlQuery togli =
        op.prepara(QStringLiteral("DELETE FROM ApplicazioniUtente WHERE IDUtente = :id"));
    togli.bindValue(QStringLiteral(":id"), idUtente);
    op.esegui(togli);
    for (const Concessione& c : concessioni) {
        if (!c.concessa)
            continue;
        // Checked only for granted entries. The DELETE has already run by now, but the exception
        // leaves before conferma().
        if (c.IDApplicazione > massimoIntero || c.IDApplicazione < 1)
            throw ErroreDati(QStringLiteral("Il programma %1 non si può concedere: l'archivio "
                                            "ammette codici programma fino a %2.")
                                 .arg(c.IDApplicazione)
                                 .arg(massimoIntero));
        QSqlQuery metti = op.prepara(QStringLiteral("INSERT INTO ApplicazioniUtente (IDUtente, "
                                                    "IDApplicazione, Autorun) VALUES (:u, :a, "
                                                    ":auto)"));
        metti.bindValue(QStringLiteral(":u"), idUtente);
        metti.bindValue(QStringLiteral(":a"), c.IDApplicazione);
        // Autorun is stored as the number 1 or 0; concessioni() turns it back with booleano().
        metti.bindValue(QStringLiteral(":auto"), int(c.autorun));
        op.esegui(metti);
    }
    m_archivio.conferma();
}

} // namespace zt::gestore
