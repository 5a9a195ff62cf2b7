#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace zt {

// Starting the permitted programs and ending them at logout.
class IProcessi {
public:
    virtual ~IProcessi() = default;
    // Starts the program directly, without a shell; false when it could not start.
    virtual bool avvia(const QString& percorso) = 0;
    // Ends every process of this user whose executable's file name, or argv[0]'s file name or
    // whole text, equals `nome` ignoring case. The outcome of the last termination tried, or
    // nothing when no process matched.
    virtual std::optional<bool> termina(const QString& nome) = 0;
};

// Records the calls; starts and ends nothing.
class FakeProcessi final : public IProcessi {
public:
    QStringList avviati;
    QStringList terminati;
    bool avvioRiesce = true;
    std::optional<bool> esitoTermina;

    bool avvia(const QString& percorso) override {
        avviati << percorso;
        return avvioRiesce;
    }
    std::optional<bool> termina(const QString& nome) override {
        terminati << nome;
        return esitoTermina;
    }
};

} // namespace zt
