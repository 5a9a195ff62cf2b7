#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace zt {

// The favourites' addresses in order of their characters, so that "is this address the start
// of a favourite?" is a binary search instead of a pass over the list. Favourites sharing a
// host, and within it the start of a path, are neighbours; those that begin with a given
// address form one run, and the first entry not below the address opens it when it exists.
class IndicePreferiti {
public:
    // Indexes `preferiti` unless it is the list indexed last. The index keeps a copy of the
    // list: Qt lists share their data until one of them changes, so any change to the original
    // (clear, append, assignment) gives it other data and the next call sorts again; an
    // unchanged list costs one comparison.
    void segui(const QStringList& preferiti);

    // True when some favourite starts with `inizio` (compared character by character, as
    // QString::startsWith does without options). An empty `inizio` starts every favourite.
    bool iniziaUnPreferito(QStringView inizio) const;

private:
    QStringList m_seguita;
    std::vector<std::u16string_view> m_ordinati; // views into m_seguita's strings
};

} // namespace zt
