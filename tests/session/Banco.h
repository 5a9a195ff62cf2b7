#pragma once

#include "archive/Archivio.h"
#include "config/TClientConfig.h"
#include "config/TConfig.h"
#include "core/Lingue.h"
#include "core/Parti.h"
#include "core/StatoFinestra.h"
#include "finti/FakeClock.h"
#include "finti/FakeDesktopLock.h"
#include "finti/FakeIdleTime.h"
#include "finti/FakeMessaggi.h"
#include "finti/FakeRegionalSettings.h"
#include "finti/FakeSystemInfo.h"
#include "platform/codepage/CodePage.h"
#include "session/SessioneLogin.h"
#include "session/StatoSessione.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

namespace zt::test {

// Every call the session makes on the window and the other parts, in order, as one list.
struct Registro {
    QStringList voci;
    void operator()(const QString& voce) { voci << voce; }
    qsizetype conta(const QString& voce) const { return voci.count(voce); }
};

// Whether one of the session's timers runs, as the window observing it sees it.
class TimerVisto {
public:
    explicit TimerVisto(const QTimer& timer) : m_timer(timer) {}
    explicit operator bool() const { return m_timer.isActive(); }

private:
    const QTimer& m_timer;
};

class FinestraFinta final : public IFinestraLogin {
public:
    FinestraFinta(Registro& r, StatoSessione& sessione)
        : timerAggiorna(sessione.timerAggiorna()), timerAddebito(sessione.timerAddebito()), m_r(r) {
    }
    QString utente, password, orologio;
    TimerVisto timerAggiorna, timerAddebito;

    void ImpostaFinestra(const RigaUtente* u) override {
        m_r(u ? QStringLiteral("ImpostaFinestra(%1)").arg(u->Login)
              : QStringLiteral("ImpostaFinestra()"));
        // As the login window does: back to the workstation's language once a session ends.
        if (!u && m_eraConnessa && lingua)
            lingua->ripristina();
        m_eraConnessa = u != nullptr;
    }
    LinguaSessione* lingua = nullptr; // the customer's language, when a test chooses one
    QString testoUtente() const override { return utente; }
    QString testoPassword() const override { return password; }
    void svuotaCredenziali() override {
        utente.clear();
        password.clear();
    }
    void focusPassword() override { m_r(QStringLiteral("focusPassword")); }
    void impostaTestoOrologio(const QString& t) override { orologio = t; }
    void portaInCima() override {}
    void portaInPrimoPiano() override { m_r(QStringLiteral("portaInPrimoPiano")); }

private:
    bool m_eraConnessa = false;
    Registro& m_r;
};

class PartiFinte final : public IRestrizioniUtente,
                         public INavigazione,
                         public IProgrammi,
                         public IAutenticazioneCarta,
                         public INotifiche {
public:
    PartiFinte(Registro& r, StatoFinestra& s) : m_r(r), m_s(s) {}
    std::optional<RigaUtente> carta;
    QStringList programmi; // what the programs menu offers
    bool preferitiGuasti = false;

    void ApplicaRestrizioniBrowser(bool barra) override {
        m_r(QStringLiteral("ApplicaRestrizioniBrowser(%1)").arg(barra));
    }
    void ImpostaDriveAbilitati(qint32 d) override {
        m_r(QStringLiteral("ImpostaDriveAbilitati(%1)").arg(d));
    }
    void CreaPreferiti() override {
        m_r(QStringLiteral("CreaPreferiti"));
        if (preferitiGuasti)
            throw std::runtime_error("Nome di file non valido: \"a/b?.url\"");
    }
    void ImpostaDominiocorrente(const QString& url) override {
        m_r(QStringLiteral("ImpostaDominiocorrente(%1)").arg(url));
    }
    void CaricaListaProgrammi() override {
        m_r(QStringLiteral("CaricaListaProgrammi"));
        m_s.ProgrammiAvviati = programmi;
    }
    bool TerminaProcesso(const QString& nome) override {
        m_r(QStringLiteral("TerminaProcesso(%1)").arg(nome));
        return true;
    }
    void RipulisciClienti() override { m_r(QStringLiteral("RipulisciClienti")); }
    std::optional<RigaUtente> AutenticaSmartCard() override {
        m_r(QStringLiteral("AutenticaSmartCard"));
        return carta;
    }
    void NotificaConnessione(bool c) override {
        m_r(QStringLiteral("NotificaConnessione(%1)").arg(c ? 1 : 2));
    }

private:
    Registro& m_r;
    StatoFinestra& m_s;
};

// A workstation with a real archive file in a temporary folder, a fake clock and recording
// fakes of the window and the other parts.
class Banco {
public:
    Banco();
    ~Banco();

    QTemporaryDir cartella;
    QString fileArchivio;
    FakeClock clock;
    FakeRegionalSettings regionali;
    FakeMessaggi messaggi;
    FakeIdleTime inattivita;
    FakeDesktopLock winLock;
    FakeSystemInfo sistema;
    CodePage codePage;
    std::unique_ptr<TClientConfig> clientConfig = std::make_unique<TClientConfig>(cartella.path());
    // The client's session state, its timers and record: the one owner the session logic and
    // the fakes reach; riavviaClient empties it as a new client starts empty.
    StatoSessione statoSessione{*clientConfig};
    StatoFinestra& stato = statoSessione.stato();
    Registro registro;
    FinestraFinta finestra{registro, statoSessione};
    PartiFinte parti{registro, stato};
    std::unique_ptr<TConfig> config;
    std::unique_ptr<Archivio> archivio;
    std::unique_ptr<SessioneLogin> sessione;

    // A user in the archive; returns its IDUtente.
    qint32 aggiungiUtente(const QString& login, const QString& password, double saldo,
                          bool prepagato = false, bool usaCarta = false);
    // Types the credentials and presses "Accedi".
    void accedi(const QString& login, const QString& password);
    // Moves the clock, firing the two session timers when they are due and enabled.
    void avanza(qint64 millisecondi);

    double saldo(qint32 idUtente);
    std::optional<RigaSessione> sessione_(qint32 idSessione);
    qint64 righeSessioni();
    void esegui(const QString& sql);
    // Applies the journal in a child process that stops dead right after step `passo`, as a
    // power cut would (its open transaction is abandoned). True when it stopped there.
    bool applicaGiornaleFermandosiDopo(const char* passo);
    // Runs the periodic debit due next in a child process that stops dead right after step
    // `passo` of it (see SessioneLogin::osservaPassi). True when it stopped there.
    bool addebitoFermandosiDopo(const char* passo);
    // The client killed (nothing of a logout runs) and a new one made, as the supervisor does:
    // the window's state starts afresh; the archive, the files and the clock stay.
    void riavviaClient();
    // Makes the archive file unreachable or reachable again.
    void archivioRaggiungibile(bool si);

    qsizetype addebitiPeriodici = 0;
    qint64 ritardoTimerAddebito = 0; // how late the periodic debit's timer fires each time

private:
    qint64 m_prossimoAggiorna = 0;
    qint64 m_prossimoAddebito = 0;
};

} // namespace zt::test
