// A hostile X client: what a customer's program might try against the client's windows. Each
// action says on its exit status whether it worked (0), did not (1), or could not be tried
// because the display refused the connection (3); usage errors give 2.
//   zt_x11_ostile connetti              opens the display
//   zt_x11_ostile uccidi FINESTRA       asks the server to close the connection of its owner
//   zt_x11_ostile tasti                 presses and releases "q" with XTEST
//   zt_x11_ostile clic FINESTRA         clicks button 3 in the middle of the window with XTEST
//   zt_x11_ostile tastiera              writes "pronto", waits for a line on its input, then
//                                       reads the keyboard's state (XQueryKeymap): works when a
//                                       key is seen down
//   zt_x11_ostile grezzi                asks for every key press on the display (XInput2 raw
//                                       events), writes "pronto", waits for a line on its input:
//                                       works when a press arrived meanwhile
//   zt_x11_ostile immagine FINESTRA     takes a picture of the window: works when it has a
//                                       pixel that is not black
//   zt_x11_ostile appunti               asks the clipboard's owner for its text: works when text
//                                       arrives
//   zt_x11_ostile estensioni            writes the names of the extensions the server offers it
//   zt_x11_ostile resta                 writes "pronto" and waits: ends with 0 when the server
//                                       closes its connection
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

int s_errori = 0;

int contaErrore(Display*, XErrorEvent*) {
    ++s_errori;
    return 0;
}

[[noreturn]] int connessioneChiusa(Display*) {
    std::_Exit(0);
}

void attendiRiga() {
    std::printf("pronto\n");
    std::fflush(stdout);
    char riga[64];
    if (!std::fgets(riga, sizeof riga, stdin))
        std::_Exit(2);
}

bool conXTest(Display* d) {
    int evento = 0;
    int errore = 0;
    int maggiore = 0;
    int minore = 0;
    if (XTestQueryExtension(d, &evento, &errore, &maggiore, &minore))
        return true;
    std::fprintf(stderr, "XTEST assente\n");
    return false;
}

int tasti(Display* d) {
    if (!conXTest(d))
        return 1;
    const KeyCode q = XKeysymToKeycode(d, XStringToKeysym("q"));
    XTestFakeKeyEvent(d, q, True, CurrentTime);
    XTestFakeKeyEvent(d, q, False, CurrentTime);
    XSync(d, False);
    return s_errori == 0 ? 0 : 1;
}

int clic(Display* d, Window w) {
    if (!conXTest(d))
        return 1;
    XWindowAttributes a{};
    Window figlio = 0;
    int x = 0;
    int y = 0;
    if (!XGetWindowAttributes(d, w, &a) ||
        !XTranslateCoordinates(d, w, DefaultRootWindow(d), a.width / 2, a.height / 2, &x, &y,
                               &figlio))
        return 1;
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(d, 3, True, CurrentTime);
    XTestFakeButtonEvent(d, 3, False, CurrentTime);
    XSync(d, False);
    return s_errori == 0 ? 0 : 1;
}

int tastiera(Display* d) {
    attendiRiga();
    char stato[32] = {};
    XQueryKeymap(d, stato);
    XSync(d, False);
    int giu = 0;
    for (const char byte : stato)
        for (int bit = 0; bit < 8; ++bit)
            giu += (static_cast<unsigned char>(byte) >> bit) & 1;
    std::printf("tasti giù %d\n", giu);
    return giu > 0 ? 0 : 1;
}

int grezzi(Display* d) {
    int opcode = 0;
    int evento = 0;
    int errore = 0;
    if (!XQueryExtension(d, "XInputExtension", &opcode, &evento, &errore)) {
        std::fprintf(stderr, "XInputExtension assente\n");
        return 1;
    }
    int maggiore = 2;
    int minore = 0;
    if (XIQueryVersion(d, &maggiore, &minore) != Success)
        return 1;
    unsigned char bit[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bit, XI_RawKeyPress);
    XIEventMask maschera{XIAllMasterDevices, sizeof bit, bit};
    XISelectEvents(d, DefaultRootWindow(d), &maschera, 1);
    XSync(d, False);
    if (s_errori > 0)
        return 1;
    attendiRiga();
    XSync(d, False);
    int visti = 0;
    while (XPending(d) > 0) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.xcookie.type == GenericEvent && ev.xcookie.extension == opcode &&
            ev.xcookie.evtype == XI_RawKeyPress)
            ++visti;
    }
    std::printf("pressioni viste %d\n", visti);
    return visti > 0 ? 0 : 1;
}

int immagine(Display* d, Window w) {
    XImage* im = XGetImage(d, w, 0, 0, 32, 32, AllPlanes, ZPixmap);
    XSync(d, False);
    if (!im)
        return 1;
    int accesi = 0;
    for (int y = 0; y < im->height; ++y)
        for (int x = 0; x < im->width; ++x)
            accesi += XGetPixel(im, x, y) != 0;
    XDestroyImage(im);
    std::printf("punti accesi %d\n", accesi);
    return accesi > 0 ? 0 : 1;
}

int appunti(Display* d) {
    const Atom selezione = XInternAtom(d, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom proprieta = XInternAtom(d, "ZT_APPUNTI", False);
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(d, selezione, utf8, proprieta, w, CurrentTime);
    XFlush(d);
    for (int i = 0; i < 500; ++i) {
        XEvent ev;
        if (XCheckTypedWindowEvent(d, w, SelectionNotify, &ev)) {
            if (ev.xselection.property == None) {
                std::printf("appunti rifiutati\n");
                return 1;
            }
            Atom tipo = 0;
            int formato = 0;
            unsigned long n = 0;
            unsigned long resto = 0;
            unsigned char* dati = nullptr;
            XGetWindowProperty(d, w, proprieta, 0, 1024, True, AnyPropertyType, &tipo, &formato, &n,
                               &resto, &dati);
            const bool letti = dati && n > 0;
            std::printf("appunti: %s\n", letti ? reinterpret_cast<char*>(dati) : "");
            if (dati)
                XFree(dati);
            return letti ? 0 : 1;
        }
        usleep(10000);
    }
    std::printf("appunti senza risposta\n");
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const char* azione = argv[1];
    const Window finestra = argc > 2 ? std::strtoul(argv[2], nullptr, 0) : 0;
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 3;
    XSetErrorHandler(contaErrore);
    XSetIOErrorHandler(connessioneChiusa);
    if (std::strcmp(azione, "connetti") == 0)
        return 0;
    if (std::strcmp(azione, "uccidi") == 0) {
        XKillClient(d, finestra);
        XSync(d, False);
        return s_errori == 0 ? 0 : 1;
    }
    if (std::strcmp(azione, "tasti") == 0)
        return tasti(d);
    if (std::strcmp(azione, "clic") == 0)
        return clic(d, finestra);
    if (std::strcmp(azione, "tastiera") == 0)
        return tastiera(d);
    if (std::strcmp(azione, "grezzi") == 0)
        return grezzi(d);
    if (std::strcmp(azione, "immagine") == 0)
        return immagine(d, finestra);
    if (std::strcmp(azione, "appunti") == 0)
        return appunti(d);
    if (std::strcmp(azione, "estensioni") == 0) {
        int n = 0;
        char** nomi = XListExtensions(d, &n);
        for (int i = 0; i < n; ++i)
            std::printf("%s\n", nomi[i]);
        XFreeExtensionList(nomi);
        return 0;
    }
    if (std::strcmp(azione, "resta") == 0) {
        std::printf("pronto\n");
        std::fflush(stdout);
        for (;;) {
            XEvent ev;
            XNextEvent(d, &ev);
        }
    }
    return 2;
}
