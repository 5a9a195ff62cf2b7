#pragma once

#include "platform/files/FileAtomico.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace zt {

// A profile-format (INI) file read and written the way the Windows profile service does:
// section and key names compared ignoring case, the first occurrence wins, blanks around names
// and values trimmed, one pair of enclosing quotes removed, ";" comment lines ignored.
// Writing changes only the lines of the keys written and keeps every other line as it was.
class IniFile {
public:
    IniFile() = default;
    // Reads the file; a missing or unreadable file reads as empty. UTF-8, or the given
    // single-byte decoder's text when the bytes are not valid UTF-8 (files made on Windows).
    static IniFile carica(const QString& percorso);
    static IniFile daTesto(const QString& testo);

    bool contiene(const QString& sezione, const QString& chiave) const;
    // The value as the profile service returns it, or `predefinito` when the key is missing.
    QString leggi(const QString& sezione, const QString& chiave,
                  const QString& predefinito = {}) const;
    // Key names of a section, in file order, first occurrences only.
    QStringList chiavi(const QString& sezione) const;
    QStringList sezioni() const;

    // Updates the first occurrence in place, or appends the key at the end of its section,
    // or appends the section at the end of the file.
    void scrivi(const QString& sezione, const QString& chiave, const QString& valore);
    // Removes every occurrence of the key from the section.
    void cancella(const QString& sezione, const QString& chiave);

    QString testo() const;
    // Atomic save: temporary file in the same folder, fsync, rename. Throws ErroreScrittura.
    void salva(const QString& percorso) const;

private:
    struct Riga {
        QString grezza;  // the line as read (without line end)
        QString sezione; // for a section header: its trimmed name
        QString chiave;  // for a key line: its trimmed name
        bool intestazione = false;
        bool coppia = false;
    };
    static Riga analizza(const QString& riga);
    // Index range [inizio, fine) of the lines of the first section with this name; -1 if none.
    std::pair<int, int> intervalloSezione(const QString& sezione) const;
    int rigaChiave(const QString& sezione, const QString& chiave) const;

    std::vector<Riga> m_righe;
    QString m_fineRiga = QStringLiteral("\r\n");
};

} // namespace zt
