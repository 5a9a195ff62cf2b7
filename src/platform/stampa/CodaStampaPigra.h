#pragma once

#include "platform/stampa/ICodaStampa.h"

#include <QString>
#include <memory>
#include <optional>

namespace zt {

// The workstation's CUPS queue, with libcups (and the page counter with poppler) loaded from
// their modules in `cartellaModuli` only when first used: the login window never needs them.
// A module that cannot be loaded is a failure of the print server (ErroreStampa), tried again at
// the next use.
class CodaStampaPigra final : public ICodaStampa {
public:
    CodaStampaPigra(QString cartellaModuli, QString coda, QString server);
    ~CodaStampaPigra() override;

    QList<LavoroStampa> inAttesa() override;
    Rilascio rilascia(const LavoroStampa& lavoro, const QString& stampante) override;
    void annulla(const LavoroStampa& lavoro) override;

    // Loaded so far (tests, and what the log says).
    bool caricata() const { return m_coda != nullptr; }

private:
    ICodaStampa& coda();

    QString m_cartella;
    QString m_nomeCoda;
    QString m_server;
    std::unique_ptr<ICodaStampa> m_coda;
};

} // namespace zt
