#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace zt {

class IClock;
class IRegionalSettings;
class RegistroPostazioni;
class TConfig;
struct Postazione;

// One ended session as the desk tells it and prints it.
struct SessioneFinita {
    QString postazione;
    QString cliente; // empty when the archive did not name him
    QDateTime inizio;
    QDateTime fine;
    double importo = 0; // from the shared tariff, as the table showed it
    bool gratis = false;
};

// The desk's notice line: who logged in or out where, and at the end of a session the
// customer's time and amount; the last ended session is kept for its receipt.
class AvvisiSessioni final : public QObject {
    Q_OBJECT
public:
    AvvisiSessioni(const RegistroPostazioni& registro, const TConfig& config, const IClock& clock,
                   const IRegionalSettings& regionali, QObject* parent = nullptr);

    const QString& ultimo() const { return m_ultimo; }
    const std::optional<SessioneFinita>& ultimaFinita() const { return m_finita; }
    // The receipt's lines.
    QStringList ricevuta(const SessioneFinita& s) const;

signals:
    void avviso(const QString& testo);

private:
    void accesso(int numero);
    void fine(const Postazione& prima);
    void annuncia(const QString& testo);

    const RegistroPostazioni& m_registro;
    const TConfig& m_config;
    const IClock& m_clock;
    const IRegionalSettings& m_regionali;
    QString m_ultimo;
    std::optional<SessioneFinita> m_finita;
};

} // namespace zt
