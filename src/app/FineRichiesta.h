#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace zt {

// Turns SIGTERM, SIGINT and SIGHUP (a service stop, a shutdown) into a call on the main thread,
// so the program ends through its normal sequence: the open session is settled and the desktop
// lock and the system settings are restored.
class FineRichiesta : public QObject {
    Q_OBJECT
public:
    explicit FineRichiesta(std::function<void()> allaFine, QObject* genitore = nullptr);
    ~FineRichiesta() override;

private:
    void suSegnale();

    std::function<void()> m_allaFine;
    QSocketNotifier* m_notifica = nullptr;
};

} // namespace zt
