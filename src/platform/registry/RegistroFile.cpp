/*
 * Stores each registry root in a text file and keeps the parsed content in memory. Every opening
 * checks access and compares the file's time, size and inode with those of the last read, parsing
 * again only when they differ. A save writes the file first, then takes over the new content and
 * its fingerprint, so the store does not read back its own write. The public class only builds
 * this backing and passes questions on to it.
 */
#include "platform/registry/RegistroFile.h"

#include "platform/files/FileAtomico.h"
#include "platform/messages/IMessaggi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace zt {

namespace {

bool accesso(const QString& percorso, int modo) {
    return ::access(QFile::encodeName(percorso).constData(), modo) == 0;
}

// The folder that will hold the file: the file's own, or the nearest existing one above it
// (the save creates the missing ones).
QString cartellaEsistente(const QString& file) {
    // For "/a/b/c.reg" with only "/a" present, this tries "/a/b" and settles on "/a". The top
    // folder is its own parent, which ends the loop.
    QString d = QFileInfo(file).absolutePath();
    while (!QFileInfo::exists(d)) {
        const QString su = QFileInfo(d).absolutePath();
        if (su == d)
            break;
        d = su;
    }
    return d;
}

// The roots in ".reg" files. A root's content is read again whenever its file changed (other
// programs, or another store on the same files, may write it).
class DepositoFile final : public IDepositoRegistro {
public:
    DepositoFile(QString fileUtente, QString fileMacchina, IMessaggi* messaggi)
        : m_messaggi(messaggi) {
        radice(RadiceRegistro::HKEY_CURRENT_USER).file = std::move(fileUtente);
        radice(RadiceRegistro::HKEY_CURRENT_USER).nome = QStringLiteral("HKEY_CURRENT_USER");
        radice(RadiceRegistro::HKEY_LOCAL_MACHINE).file = std::move(fileMacchina);
        radice(RadiceRegistro::HKEY_LOCAL_MACHINE).nome = QStringLiteral("HKEY_LOCAL_MACHINE");
    }

    const ContenutoRegistro* apri(RadiceRegistro r) override;
    QString errore(RadiceRegistro r) override { return radice(r).errore; }
    void salva(RadiceRegistro r, ContenutoRegistro contenuto) override;
    QString percorso(RadiceRegistro r) const { return m_radici[static_cast<size_t>(r)].file; }

private:
    // What tells one state of the file from another. The defaults stand for a missing file: a real
    // size is never -1, so a file that appears later counts as changed. The inode catches a file
    // replaced by another of equal size and time.
    struct Impronta {
        qint64 mtimeNs = -1;
        qint64 dimensione = -1;
        quint64 inode = 0;
        bool operator==(const Impronta&) const = default;
    };
    // While `letto` is true, `contenuto` and `errore` hold the outcome for the file state in
    // `impronta`; setting it to false forces a new read. `segnalato` outlives new reads, so a file
    // that stays damaged through several edits is reported once.
    struct Radice {
        QString file;
        QString nome;
        ContenutoRegistro contenuto;
        Impronta impronta;
        bool letto = false;
        QString errore;
        bool segnalato = false;
    };
    Radice& radice(RadiceRegistro r) { return m_radici[static_cast<size_t>(r)]; }

    std::array<Radice, 2> m_radici;
    IMessaggi* m_messaggi;
};

const ContenutoRegistro* DepositoFile::apri(RadiceRegistro r) {
    Radice& rd = radice(r);
    struct stat st {};
    const QByteArray nomeFile = QFile::encodeName(rd.file);
    const bool esiste = ::stat(nomeFile.constData(), &st) == 0;
    const QString cartella = rd.file.isEmpty() ? QString() : cartellaEsistente(rd.file);
    // Replacing a file changes entries in its folder, which takes both write and search permission
    // there.
    const bool cartellaOk =
        !cartella.isEmpty() && QFileInfo(cartella).isDir() && accesso(cartella, W_OK | X_OK);
    if (rd.file.isEmpty() || !cartellaOk ||
        (esiste && (!S_ISREG(st.st_mode) || !accesso(rd.file, R_OK | W_OK)))) {
        // Without this, once access came back with the fingerprint unchanged, the shortcut below
        // would find this error still set and keep the root closed.
        rd.letto = false;
        rd.errore =
            QStringLiteral("Il registro %1 non è accessibile in lettura e scrittura.").arg(rd.file);
        return nullptr;
    }
    const Impronta impronta =
        esiste ? Impronta{qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                          qint64(st.st_size), quint64(st.st_ino)}
               : Impronta{};
    // A damaged file ends here too: its error is still set, so the root stays closed without
    // another parse until the file changes.
    if (rd.letto && impronta == rd.impronta)
        return rd.errore.isEmpty() ? &rd.contenuto : nullptr;

    // Taken before the file is read: if it changes in between, the next call sees a different
    // fingerprint and reads again.
    rd.impronta = impronta;
    rd.letto = true;
    rd.errore.clear();
    rd.contenuto = ContenutoRegistro();
    // A missing file is an empty root that opens; the first save creates it.
    if (!esiste)
        return &rd.contenuto;
    QFile f(rd.file);
    if (!f.open(QIODevice::ReadOnly)) {
        // The fingerprint may not change before the file becomes readable, so the next call has to
        // try again.
        rd.letto = false;
        rd.errore = QStringLiteral("Il registro %1 non può essere letto.").arg(rd.file);
        return nullptr;
    }
    try {
        rd.contenuto = ContenutoRegistro::daTesto(QString::fromUtf8(f.readAll()), rd.nome);
        // A good read arms the message again for any later damage.
        rd.segnalato = false;
        return &rd.contenuto;
    } catch (const ErroreRegistro& e) {
        rd.errore = QStringLiteral("Il file del registro %1 è danneggiato (%2) e non verrà "
                                   "modificato finché non viene corretto.")
                        .arg(rd.file, QString::fromStdString(e.what()));
        rd.contenuto = ContenutoRegistro();
        if (m_messaggi && !rd.segnalato)
            m_messaggi->messageBox(rd.errore);
        rd.segnalato = true;
        return nullptr;
    }
}

void DepositoFile::salva(RadiceRegistro r, ContenutoRegistro contenuto) {
    Radice& rd = radice(r);
    try {
        QDir().mkpath(QFileInfo(rd.file).absolutePath());
        // The text is made from `contenuto` before it is moved into the root below; the memory
        // copy is replaced only once the file is written.
        scriviFileAtomico(rd.file, contenuto.testo(rd.nome).toUtf8());
    } catch (const ErroreScrittura& e) {
        // The file still holds what it held: the next read takes that again.
        rd.letto = false;
        throw ErroreRegistro(e.what());
    }
    rd.contenuto = std::move(contenuto);
    struct stat st {};
    // Records the fingerprint of the file just written. If it cannot be had, the next apri reads
    // the file again.
    if (::stat(QFile::encodeName(rd.file).constData(), &st) == 0)
        rd.impronta = {qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                       qint64(st.st_size), quint64(st.st_ino)};
    else
        rd.letto = false;
}

} // namespace

RegistroFile::RegistroFile(QString fileUtente, QString fileMacchina, IMessaggi* messaggi)
    : Registro(std::make_unique<DepositoFile>(std::move(fileUtente), std::move(fileMacchina),
                                              messaggi)) {}

QString RegistroFile::percorso(RadiceRegistro r) const {
    // The cast holds because the constructor always passes a DepositoFile to the base.
    return static_cast<const DepositoFile&>(deposito()).percorso(r);
}

QString RegistroFile::errore(RadiceRegistro r) {
    // Called for its effect on the stored error, which would otherwise describe the last access,
    // or be empty before the first one. It may also show the message about a damaged file.
    deposito().apri(r);
    return deposito().errore(r);
}

} // namespace zt
