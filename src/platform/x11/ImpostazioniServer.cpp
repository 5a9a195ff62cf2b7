/*
 * Switches off the right pointer button and the AccessX shortcut keys on the X server, and undoes
 * both. The saved mapping and the flag record what is ours to restore; salvaStato copies them to
 * the state file, or removes it when neither is set. Disabling saves before touching the server
 * and restoring saves afterwards, so an interrupted run leaves the file behind.
 * ripristinaDopoArresto must run before anything is disabled, because a new save replaces that
 * file.
 */
#include "platform/x11/ImpostazioniServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

#include "platform/x11/StrumentiX11.h"
#include <X11/XKBlib.h>

namespace zt {

namespace {

constexpr unsigned char pulsanteDestro = 3;

// Entry i is the logical button that physical button i + 1 gives.
std::vector<unsigned char> mappaAttuale(Display* d) {
    unsigned char mappa[256];
    const int n = XGetPointerMapping(d, mappa, 256);
    return std::vector<unsigned char>(mappa, mappa + std::max(n, 0));
}

// Success, MappingBusy (a button is held) or MappingFailed.
int applicaMappa(Display* d, std::vector<unsigned char> mappa) {
    return XSetPointerMapping(d, mappa.data(), static_cast<int>(mappa.size()));
}

bool scorciatoieAttive(Display* d) {
    // A mask of 0 fetches no key maps: the description is only needed to hold the controls read
    // next.
    XkbDescPtr desc = XkbGetMap(d, 0, XkbUseCoreKbd);
    if (!desc)
        return false;
    bool attive = false;
    if (XkbGetControls(d, XkbAllControlsMask, desc) == Success && desc->ctrls)
        attive = desc->ctrls->enabled_ctrls & XkbAccessXKeysMask;
    XkbFreeKeyboard(desc, 0, True);
    return attive;
}

void impostaScorciatoie(Display* d, bool attive) {
    // The first mask names the bits to change and the second gives their values, so the other
    // keyboard controls stay as they are.
    XkbChangeEnabledControls(d, XkbUseCoreKbd, XkbAccessXKeysMask,
                             attive ? XkbAccessXKeysMask : 0u);
    XSync(d, False);
}

struct StatoLetto {
    std::vector<unsigned char> mappa;
    bool scorciatoie = false;
};

// Lines "MappaPuntatore=1 2 3 ..." and "ScorciatoieAccessibilita=1".
StatoLetto leggiStato(const QString& percorso) {
    StatoLetto stato;
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        return stato;
    for (const QByteArray& riga : f.readAll().split('\n')) {
        // This also skips the empty piece after the final newline.
        const qsizetype uguale = riga.indexOf('=');
        if (uguale < 0)
            continue;
        const QByteArray chiave = riga.left(uguale).trimmed();
        const QByteArray valore = riga.mid(uguale + 1).trimmed();
        if (chiave == "MappaPuntatore") {
            for (const QByteArray& voce : valore.split(' ')) {
                bool ok = false;
                const int n = voce.toInt(&ok);
                // An empty value fails here too, since split then gives one empty entry that toInt
                // rejects. A shortcut line already read is discarded with the rest.
                if (!ok || n < 0 || n > 255)
                    return {}; // a damaged file restores nothing
                stato.mappa.push_back(static_cast<unsigned char>(n));
            }
        } else if (chiave == "ScorciatoieAccessibilita") {
            stato.scorciatoie = valore == "1";
        }
    }
    return stato;
}

} // namespace

std::vector<unsigned char> senzaPulsanteDestro(std::vector<unsigned char> mappa) {
    // For example 1 2 3 4 5 becomes 1 2 0 4 5, while a left-handed 3 2 1 becomes 0 2 1, which
    // silences physical button 1.
    std::replace(mappa.begin(), mappa.end(), pulsanteDestro, static_cast<unsigned char>(0));
    return mappa;
}

ImpostazioniServer::ImpostazioniServer(Display* d, QString fileStato)
    : m_display(d), m_fileStato(std::move(fileStato)) {}

// The display is borrowed and must still be open here, as both calls send requests if something is
// left to restore.
ImpostazioniServer::~ImpostazioniServer() {
    ripristinaPulsanteDestro();
    ripristinaScorciatoieAccessibilita();
}

bool ImpostazioniServer::ripristinaDopoArresto() {
    if (!m_display || !QFileInfo::exists(m_fileStato))
        return false;
    const StatoLetto stato = leggiStato(m_fileStato);
    bool ripristinato = false;
    // With 1 2 3 saved, the server must now show 1 2 0. A mapping changed since then, or a pointer
    // with another number of buttons, is left alone. The last test skips a saved mapping without a
    // 3, where there is nothing to undo.
    if (!stato.mappa.empty() && mappaAttuale(m_display) == senzaPulsanteDestro(stato.mappa) &&
        stato.mappa != senzaPulsanteDestro(stato.mappa))
        ripristinato = applicaMappa(m_display, stato.mappa) == MappingSuccess;
    if (stato.scorciatoie && !scorciatoieAttive(m_display)) {
        impostaScorciatoie(m_display, true);
        ripristinato = true;
    }
    QFile::remove(m_fileStato);
    return ripristinato;
}

bool ImpostazioniServer::disabilitaPulsanteDestro() {
    if (!m_display || pulsanteDestroDisabilitato())
        return true;
    const auto originale = mappaAttuale(m_display);
    // Written before the change: a crash right after it still leaves the way back.
    m_mappaOriginale = originale;
    salvaStato();
    const int esito = applicaMappa(m_display, senzaPulsanteDestro(originale));
    // The record is dropped on refusal so that the next call tries again; if it stayed, the check
    // at the top would return true with the button still working.
    if (esito != MappingSuccess) {
        m_mappaOriginale.clear();
        salvaStato();
    }
    return esito != MappingBusy;
}

bool ImpostazioniServer::ripristinaPulsanteDestro() {
    if (!m_display || !pulsanteDestroDisabilitato())
        return true;
    const int esito = applicaMappa(m_display, m_mappaOriginale);
    // The record and the file are kept, so a later call or the destructor can try again.
    if (esito == MappingBusy)
        return false;
    m_mappaOriginale.clear();
    salvaStato();
    return true;
}

void ImpostazioniServer::disabilitaScorciatoieAccessibilita() {
    // Shortcuts that were already off are not recorded as ours, so restoring never switches them
    // on.
    if (!m_display || m_scorciatoieSpente || !scorciatoieAttive(m_display))
        return;
    m_scorciatoieSpente = true;
    salvaStato();
    impostaScorciatoie(m_display, false);
}

void ImpostazioniServer::ripristinaScorciatoieAccessibilita() {
    if (!m_display || !m_scorciatoieSpente)
        return;
    impostaScorciatoie(m_display, true);
    m_scorciatoieSpente = false;
    salvaStato();
}

void ImpostazioniServer::salvaStato() const {
    if (m_mappaOriginale.empty() && !m_scorciatoieSpente) {
        QFile::remove(m_fileStato);
        return;
    }
    QByteArray testo;
    if (!m_mappaOriginale.empty()) {
        QByteArrayList voci;
        for (unsigned char v : m_mappaOriginale)
            voci << QByteArray::number(v);
        testo += "MappaPuntatore=" + voci.join(' ') + '\n';
    }
    if (m_scorciatoieSpente)
        testo += "ScorciatoieAccessibilita=1\n";
    QDir().mkpath(QFileInfo(m_fileStato).absolutePath());
    // QSaveFile replaces the old file only on commit, so a failed write leaves the previous state
    // readable.
    QSaveFile f(m_fileStato);
    if (f.open(QIODevice::WriteOnly) && f.write(testo) == testo.size())
        f.commit();
}

} // namespace zt
