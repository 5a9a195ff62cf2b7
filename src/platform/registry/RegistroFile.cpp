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
    QString d = QFileInfo(file).absolutePath();
    while (!QFileInfo::exists(d)) {
        const QString su = QFileInfo(d).absolutePath();
        if (su == d)
            break;
        d = su;
    }
    return d;
}

} // namespace

RegistroFile::RegistroFile(QString fileUtente, QString fileMacchina, IMessaggi* messaggi)
    : m_messaggi(messaggi) {
    radice(RadiceRegistro::HKEY_CURRENT_USER).file = std::move(fileUtente);
    radice(RadiceRegistro::HKEY_CURRENT_USER).nome = QStringLiteral("HKEY_CURRENT_USER");
    radice(RadiceRegistro::HKEY_LOCAL_MACHINE).file = std::move(fileMacchina);
    radice(RadiceRegistro::HKEY_LOCAL_MACHINE).nome = QStringLiteral("HKEY_LOCAL_MACHINE");
}

QString RegistroFile::percorso(RadiceRegistro r) const {
    return m_radici[static_cast<size_t>(r)].file;
}

QString RegistroFile::errore(RadiceRegistro r) {
    apri(r);
    return radice(r).errore;
}

ContenutoRegistro* RegistroFile::apri(RadiceRegistro r) {
    Radice& rd = radice(r);
    // Inside a group the unsaved writes are the content, whatever the file holds meanwhile.
    if (rd.daSalvare)
        return &rd.contenuto;
    struct stat st {};
    const QByteArray nomeFile = QFile::encodeName(rd.file);
    const bool esiste = ::stat(nomeFile.constData(), &st) == 0;
    const QString cartella = rd.file.isEmpty() ? QString() : cartellaEsistente(rd.file);
    const bool cartellaOk =
        !cartella.isEmpty() && QFileInfo(cartella).isDir() && accesso(cartella, W_OK | X_OK);
    if (rd.file.isEmpty() || !cartellaOk ||
        (esiste && (!S_ISREG(st.st_mode) || !accesso(rd.file, R_OK | W_OK)))) {
        rd.letto = false;
        rd.errore =
            QStringLiteral("Il registro %1 non è accessibile in lettura e scrittura.").arg(rd.file);
        return nullptr;
    }
    const Impronta impronta =
        esiste ? Impronta{qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                          qint64(st.st_size), quint64(st.st_ino)}
               : Impronta{};
    if (rd.letto && impronta == rd.impronta)
        return rd.errore.isEmpty() ? &rd.contenuto : nullptr;

    rd.impronta = impronta;
    rd.letto = true;
    rd.errore.clear();
    rd.contenuto = ContenutoRegistro();
    if (!esiste)
        return &rd.contenuto;
    QFile f(rd.file);
    if (!f.open(QIODevice::ReadOnly)) {
        rd.letto = false;
        rd.errore = QStringLiteral("Il registro %1 non può essere letto.").arg(rd.file);
        return nullptr;
    }
    try {
        rd.contenuto = ContenutoRegistro::daTesto(QString::fromUtf8(f.readAll()), rd.nome);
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

bool RegistroFile::puoAprire(RadiceRegistro r, const QString& chiave, bool crea) {
    const ContenutoRegistro* c = apri(r);
    return c && (crea || c->esiste(chiave));
}

QStringList RegistroFile::sottochiavi(RadiceRegistro r, const QString& chiave) {
    const ContenutoRegistro* c = apri(r);
    return c ? c->sottochiavi(chiave) : QStringList();
}

const ContenutoRegistro::Valore* RegistroFile::valore(RadiceRegistro r, const QString& chiave,
                                                      const QString& nome) {
    const ContenutoRegistro* c = apri(r);
    return c ? c->valore(chiave, nome) : nullptr;
}

TipoValore RegistroFile::tipo(RadiceRegistro r, const QString& chiave, const QString& nome) {
    const auto* v = valore(r, chiave, nome);
    return v ? v->tipo : TipoValore::Nessuno;
}

std::optional<quint32> RegistroFile::leggiDword(RadiceRegistro r, const QString& chiave,
                                                const QString& nome) {
    const auto* v = valore(r, chiave, nome);
    if (!v || v->tipo != TipoValore::Dword)
        return std::nullopt;
    return v->dword;
}

std::optional<QString> RegistroFile::leggiTesto(RadiceRegistro r, const QString& chiave,
                                                const QString& nome) {
    const auto* v = valore(r, chiave, nome);
    if (!v || (v->tipo != TipoValore::Testo && v->tipo != TipoValore::TestoEspandibile))
        return std::nullopt;
    return v->testo;
}

void RegistroFile::scrivi(RadiceRegistro r, const QString& chiave,
                          ContenutoRegistro::Valore valore) {
    ContenutoRegistro* c = apri(r);
    Radice& rd = radice(r);
    if (!c)
        throw ErroreRegistro(rd.errore.toStdString());
    if (m_gruppi > 0) {
        if (c->imposta(chiave, std::move(valore)))
            rd.daSalvare = true;
        return;
    }
    // Work on a copy: a failed save leaves the store as the file still holds it.
    ContenutoRegistro nuovo = *c;
    if (!nuovo.imposta(chiave, std::move(valore)))
        return; // the value already holds exactly that: no save
    salva(rd, nuovo);
    rd.contenuto = std::move(nuovo);
}

void RegistroFile::salva(Radice& rd, const ContenutoRegistro& contenuto) {
    try {
        QDir().mkpath(QFileInfo(rd.file).absolutePath());
        scriviFileAtomico(rd.file, contenuto.testo(rd.nome).toUtf8());
    } catch (const ErroreScrittura& e) {
        throw ErroreRegistro(e.what());
    }
    struct stat st {};
    if (::stat(QFile::encodeName(rd.file).constData(), &st) == 0)
        rd.impronta = {qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                       qint64(st.st_size), quint64(st.st_ino)};
    else
        rd.letto = false;
}

void RegistroFile::iniziaGruppo() {
    ++m_gruppi;
}

void RegistroFile::concludiGruppo() {
    if (m_gruppi == 0 || --m_gruppi > 0)
        return;
    QString errore;
    for (Radice& rd : m_radici) {
        if (!rd.daSalvare)
            continue;
        rd.daSalvare = false;
        try {
            salva(rd, rd.contenuto);
        } catch (const ErroreRegistro& e) {
            // The file still holds what it held: the next read takes that again.
            rd.letto = false;
            if (errore.isEmpty())
                errore = QString::fromStdString(e.what());
        }
    }
    if (!errore.isEmpty())
        throw ErroreRegistro(errore.toStdString());
}

void RegistroFile::scriviDword(RadiceRegistro r, const QString& chiave, const QString& nome,
                               quint32 valore) {
    scrivi(r, chiave, ContenutoRegistro::Valore::daDword(nome, valore));
}

void RegistroFile::scriviTesto(RadiceRegistro r, const QString& chiave, const QString& nome,
                               const QString& valore, bool espandibile) {
    scrivi(r, chiave, ContenutoRegistro::Valore::daTesto(nome, valore, espandibile));
}

} // namespace zt
