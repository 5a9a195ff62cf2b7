#pragma once

#include "gestore/postazioni/IArchivioPostazioni.h"

#include <functional>

namespace zt {

class Archivio;

// The workstations' archive work through the client's own archive code: each operation opens
// the connection, works and closes it, as the workstations do.
class ArchivioPostazioni final : public IArchivioPostazioni {
public:
    // `accredito`: how a top-up is written (the desk's archive code may record it as well); when
    // empty, the balance is raised in one transaction of its own.
    using Accredito = std::function<std::optional<double>(qint32 idUtente, double importo)>;
    explicit ArchivioPostazioni(Archivio& archivio, Accredito accredito = {});

    std::optional<ClienteInSessione> sessioneAperta(const QString& nomeComputer) override;
    std::optional<double> accredita(qint32 idUtente, double importo) override;
    bool chiudiSessione(qint32 idSessione, const QDateTime& fine) override;

private:
    Archivio& m_archivio;
    Accredito m_accredito;
};

} // namespace zt
