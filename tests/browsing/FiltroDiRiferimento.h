#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The page filter as it first worked: a pass over every favourite per request. Kept here only
// to check that the indexed filter decides every address the same way.
namespace zt::test {

struct DecisioneFiltro {
    bool accettata = false;
    QString dominioDopo;            // the current domain after the decision
    std::optional<QString> rifiuto; // the address shown in the refusal, if any
};

inline QString maiuscoleDiRiferimento(QString testo) {
    for (QChar& c : testo)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return testo;
}

inline QString minuscoleDiRiferimento(QString testo) {
    for (QChar& c : testo)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return testo;
}

// `dominioDi` gives the current domain an accepted address sets (not under comparison here).
inline DecisioneFiltro
filtroDiRiferimento(const QString& url, bool limitato, const QString& dominioCorrente,
                    const QStringList& preferiti, const QString& paginaIniziale,
                    const std::function<QString(const QString&)>& dominioDi) {
    const QString basso = minuscoleDiRiferimento(url);
    if (basso.contains(QLatin1String("about:blank")) || basso.contains(QLatin1String("javascript")))
        return {true, dominioCorrente, std::nullopt};
    if (!limitato)
        return {true, dominioCorrente, std::nullopt};
    const QString dominio = maiuscoleDiRiferimento(dominioCorrente);
    if (!dominio.isEmpty() && maiuscoleDiRiferimento(url).contains(dominio))
        return {true, dominioCorrente, std::nullopt};

    QString a = url;
    if (a.endsWith(QLatin1Char('/')))
        a.chop(1);
    const QString alto = maiuscoleDiRiferimento(a);
    bool accettata = false;
    if (!alto.isEmpty()) {
        for (const QString& preferito : preferiti)
            if (preferito.startsWith(alto)) {
                accettata = true;
                break;
            }
        accettata = accettata || maiuscoleDiRiferimento(paginaIniziale).startsWith(alto);
    }
    if (accettata)
        return {true, dominioDi(a), std::nullopt};
    return {false, dominioCorrente, a};
}

} // namespace zt::test
