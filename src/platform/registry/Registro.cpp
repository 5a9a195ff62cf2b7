/*
 * Applies the reading and writing rules over a backing that loads and saves a root whole. Readers
 * and writers get their content from apri, which prefers a group's unsaved copy to the backing's.
 * Outside a group a changed value is saved at once; inside one it stays in m_daSalvare until the
 * outermost concludiGruppo saves each changed root once.
 */
#include "platform/registry/Registro.h"

namespace zt {

namespace {
// The enum's values serve as positions in m_daSalvare, and concludiGruppo casts the position back,
// so the two roots must stay numbered 0 and 1.
size_t indice(RadiceRegistro r) {
    return static_cast<size_t>(r);
}
} // namespace

Registro::Registro(std::unique_ptr<IDepositoRegistro> deposito) : m_deposito(std::move(deposito)) {}

const ContenutoRegistro* Registro::apri(RadiceRegistro r, const QString& chiave) {
    // Asked before the pending copy is considered, so a closed key stays closed even while a group
    // holds changes to its root.
    if (!m_deposito->chiaveChiusa(r, chiave).isEmpty())
        return nullptr;
    // Inside a group the unsaved writes are the content, whatever the backing holds meanwhile.
    if (const auto& sospeso = m_daSalvare[indice(r)])
        return &*sospeso;
    return m_deposito->apri(r);
}

bool Registro::puoAprire(RadiceRegistro r, const QString& chiave, bool crea) {
    const ContenutoRegistro* c = apri(r, chiave);
    return c && (crea || c->esiste(chiave));
}

QStringList Registro::sottochiavi(RadiceRegistro r, const QString& chiave) {
    const ContenutoRegistro* c = apri(r, chiave);
    return c ? c->sottochiavi(chiave) : QStringList();
}

TipoValore Registro::tipo(RadiceRegistro r, const QString& chiave, const QString& nome) {
    const ContenutoRegistro* c = apri(r, chiave);
    const auto* v = c ? c->valore(chiave, nome) : nullptr;
    return v ? v->tipo : TipoValore::Nessuno;
}

std::optional<quint32> Registro::leggiDword(RadiceRegistro r, const QString& chiave,
                                            const QString& nome) {
    const ContenutoRegistro* c = apri(r, chiave);
    return c ? c->leggiDword(chiave, nome) : std::nullopt;
}

std::optional<QString> Registro::leggiTesto(RadiceRegistro r, const QString& chiave,
                                            const QString& nome) {
    const ContenutoRegistro* c = apri(r, chiave);
    return c ? c->leggiTesto(chiave, nome) : std::nullopt;
}

void Registro::scrivi(RadiceRegistro r, const QString& chiave, ContenutoRegistro::Valore valore) {
    const ContenutoRegistro* c = apri(r, chiave);
    if (!c) {
        // A null from apri has two causes: the key itself is closed, or the whole root does not
        // open. The key's own reason wins; the root's is used when there is none.
        const QString chiusa = m_deposito->chiaveChiusa(r, chiave);
        throw ErroreRegistro((chiusa.isEmpty() ? m_deposito->errore(r) : chiusa).toStdString());
    }
    auto& sospeso = m_daSalvare[indice(r)];
    // The root already has a save due, so whether this value differs no longer matters.
    if (sospeso) {
        sospeso->imposta(chiave, std::move(valore));
        return;
    }
    // Work on a copy: a failed save leaves the store as the backing still holds it.
    ContenutoRegistro nuovo = *c;
    if (!nuovo.imposta(chiave, std::move(valore)))
        return; // the value already holds exactly that: no save
    // The pending copy starts at the first write that changes something, not at iniziaGruppo.
    // Three new values in one root make one copy, two edits of it and one save.
    if (m_gruppi > 0)
        sospeso = std::move(nuovo);
    else
        m_deposito->salva(r, std::move(nuovo));
}

void Registro::scriviDword(RadiceRegistro r, const QString& chiave, const QString& nome,
                           quint32 valore) {
    scrivi(r, chiave, ContenutoRegistro::Valore::daDword(nome, valore));
}

void Registro::scriviTesto(RadiceRegistro r, const QString& chiave, const QString& nome,
                           const QString& valore, bool espandibile) {
    scrivi(r, chiave, ContenutoRegistro::Valore::daTesto(nome, valore, espandibile));
}

void Registro::iniziaGruppo() {
    ++m_gruppi;
}

void Registro::concludiGruppo() {
    // Only the outermost call saves: with two groups open the count goes from 2 to 1 and returns,
    // then from 1 to 0 and goes on. A call with no group open does nothing.
    if (m_gruppi == 0 || --m_gruppi > 0)
        return;
    QString errore;
    for (size_t i = 0; i < m_daSalvare.size(); ++i) {
        if (!m_daSalvare[i])
            continue;
        // The slot is emptied before the save, so after a failure readers see the backing's
        // content again and no later group saves these writes.
        ContenutoRegistro contenuto = std::move(*m_daSalvare[i]);
        m_daSalvare[i].reset();
        try {
            m_deposito->salva(static_cast<RadiceRegistro>(i), std::move(contenuto));
        } catch (const ErroreRegistro& e) {
            // The first failure is kept and thrown after the loop, so one root's failed save does
            // not stop the other's.
            if (errore.isEmpty())
                errore = QString::fromStdString(e.what());
        }
    }
    if (!errore.isEmpty())
        throw ErroreRegistro(errore.toStdString());
}

} // namespace zt
