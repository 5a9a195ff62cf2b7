#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace zt::test {

// The PC/SC daemon for a test. Only one pcscd can run on a machine: a daemon that is already
// running is reused when it offers the vpcd reader and is never stopped; otherwise one is
// started in the foreground with its own reader configuration and stopped at the end.
class DemonePcsc {
public:
    static constexpr const char* lettoreVirtuale = "Virtual PCD 00 00";

    DemonePcsc() = default;
    ~DemonePcsc();
    DemonePcsc(const DemonePcsc&) = delete;
    DemonePcsc& operator=(const DemonePcsc&) = delete;

    // Makes a daemon available; `conLettore` false asks for one without readers. Empty on
    // success, otherwise why the daemon is unavailable.
    QString avvia(bool conLettore = true);
    void ferma(); // only a daemon this object started
    bool nostro() const { return m_processo != nullptr; }

    // Another pcscd's process id, 0 when none runs.
    static qint64 demoneInEsecuzione();
    // Reader names as a fresh client sees them; empty when the service is absent.
    static QStringList lettoriVisibili(bool* servizio = nullptr);

private:
    // True for a daemon that a test started with its own reader configuration.
    static bool lasciatoDaUnTest(qint64 pid);

    std::unique_ptr<QTemporaryDir> m_configurazione;
    std::unique_ptr<QProcess> m_processo;
};

} // namespace zt::test
