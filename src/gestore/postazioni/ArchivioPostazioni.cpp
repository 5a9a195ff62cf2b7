/*
 * Finds, credits and closes customers' sessions in the archive for the desk. Work done here opens
 * the connection first, and a scope guard closes it on every way out, exceptions included; changes
 * run inside a transaction. When an m_accredito function was given, top-ups go to it instead,
 * before any connection is opened here.
 */
#include "gestore/postazioni/ArchivioPostazioni.h"

#include "archive/Archivio.h"

#include <QScopeGuard>

namespace zt {

ArchivioPostazioni::ArchivioPostazioni(Archivio& archivio, Accredito accredito)
    : m_archivio(archivio), m_accredito(std::move(accredito)) {}

std::optional<ClienteInSessione> ArchivioPostazioni::sessioneAperta(const QString& nomeComputer) {
    // Without this test an empty name would match a session whose Host is empty too.
    if (nomeComputer.isEmpty())
        return std::nullopt;
    m_archivio.apri();
    const auto chiudi = qScopeGuard([this] { m_archivio.chiudi(); });
    std::optional<RigaSessione> trovata;
    for (const RigaSessione& s : m_archivio.sessioniAperte()) {
        // Rows come in order of their key: the last match is the newest session.
        if (s.Host.compare(nomeComputer, Qt::CaseInsensitive) == 0)
            trovata = s;
    }
    if (!trovata)
        return std::nullopt;
    ClienteInSessione c;
    c.IDUtente = trovata->IDUtente;
    c.IDSessione = trovata->IDSessione;
    c.inizio = trovata->Inizio;
    const auto utente = m_archivio.cercaPerId(trovata->IDUtente);
    if (utente) {
        // Trimming covers a missing name: with only "Anna" stored the result is "Anna (login)",
        // with neither name it is the login alone.
        const QString nome = (utente->Nome + QLatin1Char(' ') + utente->Cognome).trimmed();
        c.nome = nome.isEmpty() ? utente->Login
                                : nome + QStringLiteral(" (") + utente->Login + QLatin1Char(')');
        c.prepagato = utente->ModalitaPrepagata;
    }
    return c;
}

std::optional<double> ArchivioPostazioni::accredita(qint32 idUtente, double importo) {
    if (m_accredito)
        return m_accredito(idUtente, importo);
    m_archivio.apri();
    const auto chiudi = qScopeGuard([this] { m_archivio.chiudi(); });
    m_archivio.iniziaTransazione();
    // A credit is a negative debit: the same rounding and row lock as the workstations' debits.
    const auto saldo = m_archivio.addebita(idUtente, -importo);
    // This tests that there is a balance, not its value: a balance of exactly 0 is confirmed as
    // well.
    if (saldo)
        m_archivio.conferma();
    else
        m_archivio.annulla();
    return saldo;
}

bool ArchivioPostazioni::chiudiSessione(qint32 idSessione, const QDateTime& fine) {
    m_archivio.apri();
    const auto chiudi = qScopeGuard([this] { m_archivio.chiudi(); });
    const auto riga = m_archivio.sessione(idSessione);
    // A row already closed stops here, so a second closing cannot overwrite the end time of the
    // first.
    if (!riga || !riga->SessioneAperta)
        return false;
    m_archivio.iniziaTransazione();
    const bool chiusa =
        m_archivio.chiudiSessione(idSessione, riga->IDUtente, fine, riga->Log, true);
    m_archivio.conferma();
    return chiusa;
}

} // namespace zt
