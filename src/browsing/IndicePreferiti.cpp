#include "browsing/IndicePreferiti.h"

#include <algorithm>

namespace zt {

namespace {

// UTF-16 units compared as unsigned numbers, the order in which a prefix's extensions are
// contiguous whatever characters (surrogates included) the addresses hold.
std::u16string_view vista(QStringView testo) {
    return {testo.utf16(), static_cast<size_t>(testo.size())};
}

} // namespace

void IndicePreferiti::segui(const QStringList& preferiti) {
    if (m_seguita.isSharedWith(preferiti))
        return;
    m_seguita = preferiti;
    m_ordinati.clear();
    m_ordinati.reserve(static_cast<size_t>(m_seguita.size()));
    for (const QString& p : std::as_const(m_seguita))
        m_ordinati.push_back(vista(p));
    std::sort(m_ordinati.begin(), m_ordinati.end());
}

bool IndicePreferiti::iniziaUnPreferito(QStringView inizio) const {
    const std::u16string_view cercato = vista(inizio);
    const auto primo = std::lower_bound(m_ordinati.begin(), m_ordinati.end(), cercato);
    return primo != m_ordinati.end() && primo->substr(0, cercato.size()) == cercato;
}

} // namespace zt
