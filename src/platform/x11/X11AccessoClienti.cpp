#include "platform/x11/X11AccessoClienti.h"

#include "platform/files/FileAtomico.h"
#include "platform/x11/ConnessioneX11.h"

#include <QFile>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/x11/StrumentiX11.h"
#include <X11/Xauth.h>
#include <X11/extensions/security.h>

namespace zt {

namespace {

constexpr char protocollo[] = "MIT-MAGIC-COOKIE-1";

void aggiungiCampo(QByteArray& voce, const QByteArray& campo) {
    voce.append(static_cast<char>((campo.size() >> 8) & 0xff));
    voce.append(static_cast<char>(campo.size() & 0xff));
    voce.append(campo);
}

// The display number of a name like ":0", ":0.0" or "host:12.1".
QByteArray numeroDisplay(const char* nome) {
    QByteArray s(nome ? nome : "");
    s = s.mid(s.lastIndexOf(':') + 1);
    const auto punto = s.indexOf('.');
    return punto < 0 ? s : s.left(punto);
}

} // namespace

X11AccessoClienti::X11AccessoClienti(ConnessioneX11& x11, QString file)
    : m_x11(x11), m_file(std::move(file)) {}

X11AccessoClienti::~X11AccessoClienti() {
    revoca();
}

QByteArray X11AccessoClienti::voceXauthority(const QByteArray& numero, const QByteArray& nome,
                                             const QByteArray& dati) {
    QByteArray voce;
    // family (FamilyWild: any address), address, display number, protocol name, its data
    voce.append(static_cast<char>((FamilyWild >> 8) & 0xff));
    voce.append(static_cast<char>(FamilyWild & 0xff));
    aggiungiCampo(voce, {});
    aggiungiCampo(voce, numero);
    aggiungiCampo(voce, nome);
    aggiungiCampo(voce, dati);
    return voce;
}

bool X11AccessoClienti::rinnova() {
    revoca();
    Display* d = m_x11.display();
    int evento = 0;
    int errore = 0;
    if (!d || !XQueryExtension(d, "SECURITY", &evento, &errore, &errore)) {
        std::fprintf(stderr, "Accesso al display dei clienti: estensione SECURITY assente\n");
        return false;
    }
    Xauth* richiesta = XSecurityAllocXauth();
    if (!richiesta)
        return false;
    richiesta->name = const_cast<char*>(protocollo);
    richiesta->name_length = static_cast<unsigned short>(std::strlen(protocollo));
    XSecurityAuthorizationAttributes attributi{};
    attributi.trust_level = XSecurityClientUntrusted;
    attributi.timeout = 0; // revoked at the session's end, never by time: a customer may
                           // start a program after any pause
    XSecurityAuthorization id = 0;
    Xauth* fatta = nullptr;
    {
        TrappolaErrori trappola(d);
        fatta = XSecurityGenerateAuthorization(d, richiesta, XSecurityTrustLevel | XSecurityTimeout,
                                               &attributi, &id);
        if (trappola.errori() > 0 && fatta) {
            XSecurityFreeXauth(fatta);
            fatta = nullptr;
        }
    }
    richiesta->name = nullptr;
    XSecurityFreeXauth(richiesta);
    if (!fatta) {
        std::fprintf(stderr, "Accesso al display dei clienti: autorizzazione rifiutata\n");
        return false;
    }
    m_id = id;
    const QByteArray voce =
        voceXauthority(numeroDisplay(DisplayString(d)), QByteArray(fatta->name, fatta->name_length),
                       QByteArray(fatta->data, fatta->data_length));
    XSecurityFreeXauth(fatta);
    try {
        scriviFileAtomico(m_file, voce, 0600);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Accesso al display dei clienti: %s\n", e.what());
        revoca();
        return false;
    }
    return true;
}

void X11AccessoClienti::revoca() {
    QFile::remove(m_file);
    Display* d = m_x11.display();
    const unsigned long id = std::exchange(m_id, 0);
    if (id == 0 || !d)
        return;
    TrappolaErrori trappola(d);
    XSecurityRevokeAuthorization(d, id);
    // Every client may read the selections, untrusted ones too: what the kiosk's windows left
    // there (a copied or selected text) goes with the session. Any client may take a
    // selection from its owner.
    for (const char* nome : {"PRIMARY", "SECONDARY", "CLIPBOARD"})
        XSetSelectionOwner(d, XInternAtom(d, nome, False), 0 /* None */, CurrentTime);
    trappola.errori(); // an authorisation the server already dropped (reset) is gone anyway
}

} // namespace zt
