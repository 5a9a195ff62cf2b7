/*
 * Sets up a login session over a temporary archive, a hand-driven clock and test doubles, then
 * lets tests log in, let time pass and read the stored rows back. Time moves only through
 * avanza(), which calls the session's two timer handlers at their due instants. The helpers that
 * read or write rows open the archive and close it again themselves. Two more run a step in a
 * forked child that exits midway, so the parent can look at what was left on disk.
 */
#include "Banco.h"

#include "archive/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <sys/wait.h>
#include <unistd.h>

namespace zt::test {

Banco::Banco() {
    fileArchivio = cartella.filePath(QString::fromLatin1(Archivio::nomeFile));
    creaArchivioNuovo(fileArchivio);
    config = std::make_unique<TConfig>(cartella.path(), QStringLiteral("pelorinx"),
                                       QStringLiteral("whFrGHOvIO7iWo1eJqfIscpTJXgP"), codePage,
                                       regionali, sistema);
    // 3.0 an hour is 0.05 a minute, and connecting itself costs nothing.
    config->CostoOrario = 3.0;
    config->AddebitoAllaConnessione = 0.0;
    config->HomePage = QStringLiteral("http://www.esempio.it/");
    archivio = std::make_unique<Archivio>(fileArchivio);
    stato.EventiCartaAttivi = true;
    sessione = std::make_unique<SessioneLogin>(ContestoSessione{
        statoSessione, *clientConfig, *config, *archivio, clock, regionali, messaggi, inattivita,
        winLock, finestra, parti, parti, parti, parti, parti});
}

// The session was built on *archivio, so it has to go first.
Banco::~Banco() {
    sessione.reset();
    archivio.reset();
}

qint32 Banco::aggiungiUtente(const QString& login, const QString& password, double s,
                             bool prepagato, bool usaCarta) {
    RigaUtente u;
    u.Login = login;
    u.Password = password;
    u.Nome = QStringLiteral("Nome ") + login;
    u.Cognome = QStringLiteral("Cognome");
    u.Saldo = s;
    u.ModalitaPrepagata = prepagato;
    u.UsaSmartCard = usaCarta;
    u.DriveAbilitati = 4;
    archivio->apri();
    // The false stops Qt from opening the connection by itself; apri() has already done it.
    QSqlDatabase db = QSqlDatabase::database(archivio->nomeConnessione(), false);
    const qint32 id = inserisciUtente(db, u);
    archivio->chiudi();
    return id;
}

void Banco::accedi(const QString& login, const QString& password) {
    finestra.utente = login;
    finestra.password = password;
    sessione->btConfermaClick(true);
}

// Stops at each deadline up to and including the final instant instead of jumping there, so the
// handlers read the time at which they were due.
void Banco::avanza(qint64 millisecondi) {
    const qint64 fine = clock.tickMs() + millisecondi;
    // Zero means no deadline is set yet. Later calls keep the deadlines, so several short advances
    // add up to one long one.
    if (m_prossimoAggiorna == 0) {
        m_prossimoAggiorna = clock.tickMs() + StatoSessione::intervalloAggiorna;
        m_prossimoAddebito =
            clock.tickMs() + StatoSessione::intervalloAddebito + ritardoTimerAddebito;
    }
    for (;;) {
        const qint64 prossimo = std::min(m_prossimoAggiorna, m_prossimoAddebito);
        if (prossimo > fine)
            break;
        clock.avanzaMs(prossimo - clock.tickMs());
        // When both deadlines coincide, the debit runs before the refresh. A deadline moves on
        // even while its timer is off, so switching a timer on does not start a fresh period.
        if (prossimo == m_prossimoAddebito) {
            m_prossimoAddebito += StatoSessione::intervalloAddebito + ritardoTimerAddebito;
            if (finestra.timerAddebito) {
                const QDateTime prima = stato.UltimoAddebito;
                sessione->TimerAddebitoTimer();
                // Adds 1 only if the handler changed UltimoAddebito; a tick that debits nothing is
                // not counted.
                addebitiPeriodici += stato.UltimoAddebito != prima;
            }
        }
        if (prossimo == m_prossimoAggiorna) {
            m_prossimoAggiorna += StatoSessione::intervalloAggiorna;
            if (finestra.timerAggiorna)
                sessione->TimerAggiornaTimer();
        }
    }
    clock.avanzaMs(fine - clock.tickMs());
}

double Banco::saldo(qint32 idUtente) {
    archivio->apri();
    const auto u = archivio->cercaPerId(idUtente);
    archivio->chiudi();
    if (!u)
        throw std::runtime_error("user row missing");
    return u->Saldo;
}

std::optional<RigaSessione> Banco::sessione_(qint32 idSessione) {
    archivio->apri();
    auto s = archivio->sessione(idSessione);
    archivio->chiudi();
    return s;
}

qint64 Banco::righeSessioni() {
    archivio->apri();
    QSqlQuery q(QStringLiteral("SELECT COUNT(*) FROM Sessioni"),
                QSqlDatabase::database(archivio->nomeConnessione(), false));
    const qint64 n = q.next() ? q.value(0).toLongLong() : -1;
    // Releases the statement before the connection under it closes.
    q.finish();
    archivio->chiudi();
    return n;
}

void Banco::esegui(const QString& sql) {
    archivio->apri();
    QSqlQuery q(QSqlDatabase::database(archivio->nomeConnessione(), false));
    const bool ok = q.exec(sql);
    // The text is copied out before closing, so the archive is already closed when the exception
    // is thrown.
    const QString errore = q.lastError().text();
    q.finish();
    archivio->chiudi();
    if (!ok)
        throw std::runtime_error((sql + QStringLiteral(": ") + errore).toStdString());
}

// True only if the child reached the named step and left with 42; a step never reached, or an
// exception, gives 1.
bool Banco::applicaGiornaleFermandosiDopo(const char* passo) {
    constexpr int fermato = 42;
    const QString cartellaGiornale = QFileInfo(sessione->giornale().percorsoFile()).path();
    const pid_t figlio = fork();
    if (figlio < 0)
        return false;
    if (figlio == 0) {
        GiornaleChiusure giornale(cartellaGiornale);
        giornale.osservaPassi([&](const char* p) {
            // _exit skips destructors and exit handlers, so the child ends as abruptly as a killed
            // process.
            if (qstrcmp(p, passo) == 0)
                _exit(fermato);
        });
        Archivio altro(fileArchivio);
        try {
            altro.apri();
            giornale.applica(altro);
        } catch (...) {
        }
        _exit(1);
    }
    int esito = 0;
    return waitpid(figlio, &esito, 0) == figlio && WIFEXITED(esito) &&
           WEXITSTATUS(esito) == fermato;
}

// Needs an earlier avanza() to have set the debit deadline. With the clock at 10000 and the
// deadline at 60000 the child advances 50000 and the debit falls due; the parent's clock and
// deadlines do not move.
bool Banco::addebitoFermandosiDopo(const char* passo) {
    constexpr int fermato = 42;
    const pid_t figlio = fork();
    if (figlio < 0)
        return false;
    if (figlio == 0) {
        sessione->osservaPassi([&](const char* p) {
            if (qstrcmp(p, passo) == 0)
                _exit(fermato);
        });
        avanza(m_prossimoAddebito - clock.tickMs());
        _exit(1);
    }
    int esito = 0;
    return waitpid(figlio, &esito, 0) == figlio && WIFEXITED(esito) &&
           WEXITSTATUS(esito) == fermato;
}

// Archive, configuration and clock carry over, as do the deadlines of avanza(); only the session
// and the window state start afresh.
void Banco::riavviaClient() {
    sessione.reset();
    stato = StatoFinestra{};
    statoSessione.timerAggiorna().stop();
    statoSessione.timerAddebito().stop();
    sessione = std::make_unique<SessioneLogin>(ContestoSessione{
        statoSessione, *clientConfig, *config, *archivio, clock, regionali, messaggi, inattivita,
        winLock, finestra, parti, parti, parti, parti, parti});
}

// Renames the file away or back. Asking twice for the same state throws, because the source name
// no longer exists.
void Banco::archivioRaggiungibile(bool si) {
    const QString altrove = fileArchivio + QStringLiteral(".altrove");
    const bool ok =
        si ? QFile::rename(altrove, fileArchivio) : QFile::rename(fileArchivio, altrove);
    if (!ok)
        throw std::runtime_error("cannot move the archive file");
}

} // namespace zt::test
