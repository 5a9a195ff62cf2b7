#pragma once

#include "platform/browser/AspettoBrowser.h"
#include "platform/browser/IBrowser.h"
#include "platform/chromium/ProfiloChromium.h"

#include <QLocale>
#include <QObject>
#include <QStringList>
#include <memory>
#include <utility>

class QProcess;

namespace zt {

class CanaleDevTools;

struct OpzioniChromium {
    QString eseguibile = QStringLiteral("/usr/bin/chromium");
    // Without a window on screen: only for tests and measurements.
    bool headless = false;
    // Where the per-session profile folders are made; empty means the temporary folder.
    QString cartellaProfili;
    // The window monitor (before-navigate interception). Off only to measure what it costs.
    bool monitor = true;
    int attesaAvvioMs = 60000;
    // The language of Chromium's own texts (menus, dialogs, error pages): the workstation's.
    QLocale lingua = QLocale::system();
    // Lets the browser's own pages through the window monitor. Only for tests that read the
    // browser's state back (its bookmarks page); customers never get it.
    bool pagineBrowserAmmesse = false;
    QStringList argomentiAggiunti;
    // A folder put first on the browser's PATH (the workstation's opener, which refuses to
    // open downloads); empty: the PATH is left as it is.
    QString cartellaApritore;
    // The program that starts the browser under the customers' account (a kiosk
    // installation's zentorival-esegui), and that account's folder where it makes the
    // profiles; empty: the browser runs under this program's account, its profile in
    // `cartellaProfili`.
    QString avvioClienti;
    QString cartellaProfiliClienti;

    // Starts the browser through `avvio` under the account that owns it (the starter is
    // set-user-ID to it), its profiles in that account's home.
    void sottoAccountDi(const QString& avvio);
};

// Chromium's process for one customer session: the profile it runs on, its flags, the DevTools
// pipe on its descriptors 3 and 4, and its end. It knows nothing of pages.
class AvvioChromium final : public QObject {
    Q_OBJECT
public:
    explicit AvvioChromium(OpzioniChromium opzioni, QObject* parent = nullptr);
    ~AvvioChromium() override;

    const OpzioniChromium& opzioni() const { return m_opzioni; }
    // The language of Chromium's own texts from its next start on (the customer's choice).
    void impostaLingua(const QLocale& lingua) { m_opzioni.lingua = lingua; }

    // Makes the session's profile, unless it has one. Throws ErroreBrowser.
    void preparaProfilo(const QList<IBrowser::Preferito>& preferiti, const AspettoBrowser& aspetto);
    bool haProfilo() const { return m_profilo != nullptr; }
    // The profile folder the browser uses, empty when there is none.
    QString cartellaProfilo() const;
    // Removes the profile (through the customers' account when that account made it).
    void scartaProfilo();

    // Starts Chromium on the profile, ending a process there was, and opens the pipe; only
    // the fork and exec are waited for. Throws ErroreBrowser.
    void avvia();
    bool haProcesso() const { return m_processo != nullptr; }
    bool inEsecuzione() const;
    qint64 pid() const;
    // The pipe to the running browser; nullptr when there is none.
    CanaleDevTools* canale() const { return m_canale; }
    // Starts Chromium once more on the same profile with `--app=<indirizzo>`: the running
    // browser takes the request and opens an app-mode window. False when it does not start.
    bool chiediFinestraApp(const QString& indirizzo);
    // Asks the browser to close and waits for its process only (the logout expects it gone);
    // one that does not close is ended.
    void ferma();

signals:
    // The process ended without being asked to; its pipe is closed already.
    void terminato();

private:
    void chiudiCanale();
    void suProcessoFinito();
    // The program and arguments that start Chromium with `argomenti`: directly, or through the
    // customers' account's starter (`principale`: the browser itself, which keeps its pipe and
    // gets its profile made; otherwise a short-lived start that hands over a request).
    std::pair<QString, QStringList> comando(const QStringList& argomenti, bool principale) const;

    OpzioniChromium m_opzioni;
    std::unique_ptr<ProfiloChromium> m_profilo;
    QProcess* m_processo = nullptr;
    CanaleDevTools* m_canale = nullptr;
    bool m_inChiusura = false;
};

} // namespace zt
