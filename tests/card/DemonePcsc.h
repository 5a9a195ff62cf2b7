#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace zt::test {

// A PC/SC daemon of the test's own: started in a private mount namespace whose /run is a folder
// of this process, so its socket and pid file are its own, and with the vpcd reader on a free
// port of its own. Another pcscd on the machine neither disturbs it nor is disturbed. The
// process's PC/SC clients reach it through PCSCLITE_CSOCK_NAME, set at construction (the
// library reads it once).
class DemonePcsc {
public:
    static constexpr const char* lettoreVirtuale = "Virtual PCD 00 00";

    DemonePcsc();
    ~DemonePcsc();
    DemonePcsc(const DemonePcsc&) = delete;
    DemonePcsc& operator=(const DemonePcsc&) = delete;

    // Starts the daemon; `conLettore` false starts one without readers. Empty on success,
    // otherwise why it did not start.
    QString avvia(bool conLettore = true);
    void ferma();
    // The port on which the vpcd reader waits for the virtual card.
    quint16 porta() const { return m_porta; }
    // The daemon's own configuration folder, named on its command line (empty: not started).
    QString cartellaConfigurazione() const {
        return m_configurazione ? m_configurazione->path() : QString();
    }

    // Reader names as a fresh client sees them; empty when the service is absent.
    static QStringList lettoriVisibili(bool* servizio = nullptr);

private:
    quint16 m_porta = 0;
    std::unique_ptr<QTemporaryDir> m_configurazione;
    std::unique_ptr<QProcess> m_processo;
};

} // namespace zt::test
