#pragma once

#include "platform/registry/ContenutoRegistro.h"
#include "platform/registry/IRegistro.h"

#include <array>

namespace zt {

class IMessaggi;

// The registry store on Linux: one ".reg" (REGEDIT4) text file per root. A root opens with full
// access only when its file can be read and written and its folder written (the atomic save
// renames into it), so a machine file owned by root is closed to the kiosk account. A damaged
// file is reported once (through `messaggi`, when given) and is then closed: it is never
// rewritten, so it never loses what it held.
class RegistroFile final : public IRegistro {
public:
    // The files of the two roots, as the installation settings name them.
    RegistroFile(QString fileUtente, QString fileMacchina, IMessaggi* messaggi = nullptr);

    bool puoAprire(RadiceRegistro radice, const QString& chiave, bool crea) override;
    QStringList sottochiavi(RadiceRegistro radice, const QString& chiave) override;
    TipoValore tipo(RadiceRegistro radice, const QString& chiave, const QString& nome) override;
    std::optional<quint32> leggiDword(RadiceRegistro radice, const QString& chiave,
                                      const QString& nome) override;
    std::optional<QString> leggiTesto(RadiceRegistro radice, const QString& chiave,
                                      const QString& nome) override;
    void scriviDword(RadiceRegistro radice, const QString& chiave, const QString& nome,
                     quint32 valore) override;
    void scriviTesto(RadiceRegistro radice, const QString& chiave, const QString& nome,
                     const QString& valore, bool espandibile = false) override;
    void iniziaGruppo() override;
    void concludiGruppo() override;

    QString percorso(RadiceRegistro radice) const;
    // Why the root's file is closed (damaged or not accessible); empty when it opens.
    QString errore(RadiceRegistro radice);

private:
    struct Impronta {
        qint64 mtimeNs = -1;
        qint64 dimensione = -1;
        quint64 inode = 0;
        bool operator==(const Impronta&) const = default;
    };
    struct Radice {
        QString file;
        QString nome;
        ContenutoRegistro contenuto;
        Impronta impronta;
        bool letto = false;
        QString errore;
        bool segnalato = false;
        bool daSalvare = false; // written inside a group, not yet saved
    };

    // The root's content when it opens with full access (read again when the file changed).
    ContenutoRegistro* apri(RadiceRegistro radice);
    const ContenutoRegistro::Valore* valore(RadiceRegistro radice, const QString& chiave,
                                            const QString& nome);
    void scrivi(RadiceRegistro radice, const QString& chiave, ContenutoRegistro::Valore valore);
    // Writes the root's content to its file (atomic save) and takes the file's new print.
    void salva(Radice& rd, const ContenutoRegistro& contenuto);
    Radice& radice(RadiceRegistro r) { return m_radici[static_cast<size_t>(r)]; }

    std::array<Radice, 2> m_radici;
    int m_gruppi = 0;
    IMessaggi* m_messaggi;
};

} // namespace zt
