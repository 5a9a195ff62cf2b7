/*
 * Blocks desktop shortcuts by grabbing their keys on the root window, so that the X server sends
 * them to this client alone. A property becomes keysyms with modifiers, each keysym becomes
 * keycodes, and each of those is grabbed once per mix of lock modifiers, because a grab matches
 * the modifier state exactly. The grabs that succeed are recorded by property in m_prese, from
 * which sblocca undoes them. The destructor does so too, so the display must still be open then.
 */
#include "platform/x11/BloccoTasti.h"

#include "platform/x11/StrumentiX11.h"
#include <X11/keysym.h>

namespace zt {

namespace {

struct Combinazione {
    KeySym tasto;
    unsigned modificatori;
};

// Alt is Mod1 and Super is Mod4 in every keymap X ships; Shift variants are blocked too because
// Alt+Shift+Tab and Ctrl+Shift+Esc are the same gestures backwards.
std::vector<Combinazione> combinazioni(ProprietaLock p) {
    switch (p) {
    case ProprietaLock::noAltTab:
        return {{XK_Tab, Mod1Mask}, {XK_Tab, Mod1Mask | ShiftMask}};
    case ProprietaLock::noAltEsc:
        return {{XK_Escape, Mod1Mask}, {XK_Escape, Mod1Mask | ShiftMask}};
    case ProprietaLock::noAltF4:
        return {{XK_F4, Mod1Mask}, {XK_F4, Mod1Mask | ShiftMask}};
    case ProprietaLock::noCtrlEsc:
        return {{XK_Escape, ControlMask}, {XK_Escape, ControlMask | ShiftMask}};
    case ProprietaLock::noWinkeys:
        // A grab of the Super key itself holds the whole keyboard until it is released, so
        // every Super+key shortcut is swallowed as well.
        return {{XK_Super_L, AnyModifier}, {XK_Super_R, AnyModifier}};
    case ProprietaLock::noAppkey:
        return {{XK_Menu, AnyModifier}};
    case ProprietaLock::noAltReturn:
        return {{XK_Return, Mod1Mask}, {XK_KP_Enter, Mod1Mask}};
    // The empty list is what gestisce reads as a property not handled by key grabs.
    default:
        return {};
    }
}

// Finds which modifier bit a key is bound to. The map has 8 rows of max_keypermod keycodes and the
// row number is the bit: a key in row 4 gives 1 << 4, which is Mod2Mask. A key bound to no
// modifier gives 0.
unsigned mascheraDi(Display* d, KeySym tasto) {
    const KeyCode codice = XKeysymToKeycode(d, tasto);
    // Unused slots of the map hold 0, so a missing key would otherwise match one of them.
    if (codice == 0)
        return 0;
    XModifierKeymap* mappa = XGetModifierMapping(d);
    unsigned maschera = 0;
    for (int mod = 0; mod < 8 && maschera == 0; ++mod)
        for (int k = 0; k < mappa->max_keypermod; ++k)
            if (mappa->modifiermap[mod * mappa->max_keypermod + k] == codice)
                maschera = 1u << mod;
    XFreeModifiermap(mappa);
    return maschera;
}

// Every mix of the lock modifiers present on this keymap.
std::vector<unsigned> variantiBlocchi(Display* d) {
    std::vector<unsigned> blocchi{LockMask};
    for (KeySym k : {KeySym{XK_Num_Lock}, KeySym{XK_Scroll_Lock}})
        if (unsigned m = mascheraDi(d, k); m != 0 && m != LockMask)
            blocchi.push_back(m);
    std::vector<unsigned> varianti;
    // Each value of bits picks one subset of the locks: with LockMask (2) and Num Lock on Mod2
    // (16) the mixes are 0, 2, 16 and 18.
    for (unsigned bits = 0; bits < (1u << blocchi.size()); ++bits) {
        unsigned v = 0;
        for (size_t i = 0; i < blocchi.size(); ++i)
            if (bits & (1u << i))
                v |= blocchi[i];
        varianti.push_back(v);
    }
    return varianti;
}

// Every keycode that produces the keysym at any level (keymaps may repeat a key).
std::vector<int> codiciDi(Display* d, KeySym tasto) {
    int minimo = 0, massimo = 0, perCodice = 0;
    XDisplayKeycodes(d, &minimo, &massimo);
    // The table holds perCodice keysyms for each keycode, starting from minimo: with minimo 8 and
    // 7 per code, those of keycode 23 start at 15 * 7 = 105.
    KeySym* mappa =
        XGetKeyboardMapping(d, static_cast<KeyCode>(minimo), massimo - minimo + 1, &perCodice);
    std::vector<int> codici;
    for (int c = minimo; c <= massimo; ++c)
        for (int l = 0; l < perCodice; ++l)
            if (mappa[(c - minimo) * perCodice + l] == tasto) {
                codici.push_back(c);
                // One match is enough; going on could list the same keycode twice.
                break;
            }
    XFree(mappa);
    return codici;
}

QString descrivi(const Combinazione& c) {
    QString nome;
    // AnyModifier is a flag of its own, not a mix of masks, so such a combination is named by its
    // key alone.
    if (c.modificatori != AnyModifier) {
        if (c.modificatori & ControlMask)
            nome += QStringLiteral("Ctrl+");
        if (c.modificatori & Mod1Mask)
            nome += QStringLiteral("Alt+");
        if (c.modificatori & ShiftMask)
            nome += QStringLiteral("Maiusc+");
    }
    return nome + QString::fromLatin1(XKeysymToString(c.tasto));
}

} // namespace

BloccoTasti::BloccoTasti(Display* d) : m_display(d) {}

BloccoTasti::~BloccoTasti() {
    sbloccaTutto();
}

bool BloccoTasti::gestisce(ProprietaLock p) {
    return !combinazioni(p).empty();
}

QStringList BloccoTasti::blocca(const std::vector<ProprietaLock>& proprieta) {
    QStringList rifiutate;
    if (!m_display)
        return rifiutate;
    const Window radice = DefaultRootWindow(m_display);
    const auto varianti = variantiBlocchi(m_display);
    // Every grab goes out under one trap; the failed ones are told by their serial numbers (a
    // grab another client holds fails alone, the others stand).
    struct Tentativo {
        ProprietaLock proprieta;
        Presa presa;
        QString combinazione;
        unsigned long seriale;
    };
    std::vector<Tentativo> tentativi;
    TrappolaErrori trappola(m_display);
    for (ProprietaLock p : proprieta) {
        if (m_prese.count(p))
            continue;
        // The entry is made even if every grab then fails, so the property is not tried again
        // until sblocca removes it.
        m_prese[p];
        for (const Combinazione& c : combinazioni(p)) {
            for (int codice : codiciDi(m_display, c.tasto)) {
                // AnyModifier already covers every lock state, so one grab per keycode does.
                const auto& mods =
                    c.modificatori == AnyModifier ? std::vector<unsigned>{AnyModifier} : varianti;
                for (unsigned blocco : mods) {
                    const unsigned m =
                        c.modificatori == AnyModifier ? AnyModifier : c.modificatori | blocco;
                    // The serial must be read before XGrabKey, while the next request is still
                    // that grab.
                    tentativi.push_back({p, {codice, m}, descrivi(c), NextRequest(m_display)});
                    XGrabKey(m_display, codice, m, radice, False, GrabModeAsync, GrabModeAsync);
                }
            }
        }
    }
    trappola.errori();
    // X reports errors later than the calls that caused them, hence this second pass. A
    // combination refused in several variants is named once, and a property can end up only partly
    // held.
    for (const Tentativo& t : tentativi) {
        if (!trappola.fallita(t.seriale))
            m_prese[t.proprieta].push_back(t.presa);
        else if (!rifiutate.contains(t.combinazione))
            rifiutate << t.combinazione;
    }
    return rifiutate;
}

void BloccoTasti::sblocca(ProprietaLock p) {
    auto it = m_prese.find(p);
    if (it == m_prese.end())
        return;
    const Window radice = DefaultRootWindow(m_display);
    {
        TrappolaErrori trappola(m_display);
        // Uses the recorded keycodes and modifiers, which stay right even if the keymap has
        // changed since the grab.
        for (const Presa& presa : it->second)
            XUngrabKey(m_display, presa.codice, presa.modificatori, radice);
    }
    m_prese.erase(it);
}

void BloccoTasti::sbloccaTutto() {
    // sblocca erases the entry it is given, so the loop takes the first one each time and ends
    // when the map is empty.
    while (!m_prese.empty())
        sblocca(m_prese.begin()->first);
}

} // namespace zt
