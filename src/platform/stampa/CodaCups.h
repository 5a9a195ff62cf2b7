#pragma once

#include "platform/stampa/ICodaStampa.h"

#include <QString>
#include <optional>

namespace zt {

// The held queue of the workstation's CUPS server. The client's account must be allowed to
// manage every job of the queue (in CUPS' SystemGroup, as the package makes it): it reads the
// documents to count their pages, moves paid jobs to the shop's printer and cancels the others.
class CodaCups final : public ICodaStampa {
public:
    // Counts a document's pages (see pagineDocumento); nothing when it cannot.
    using ContaPagine = std::optional<int> (*)(const QString& percorso);

    // `coda`: the held queue; `server`: "host:port" or a socket path, empty for the system's
    // (CUPS_SERVER or client.conf).
    CodaCups(QString coda, QString server, ContaPagine contaPagine);

    QList<LavoroStampa> inAttesa() override;
    Rilascio rilascia(const LavoroStampa& lavoro, const QString& stampante) override;
    void annulla(const LavoroStampa& lavoro) override;

private:
    QString m_coda;
    QString m_server;
    ContaPagine m_contaPagine;
};

} // namespace zt
