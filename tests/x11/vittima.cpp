// A small X client that the tests aim keys and clicks at. It takes the input focus when it is
// mapped, holds the clipboard (the text "appunti del chiosco") and writes what it receives, one
// line each, to a log file:
//   pronta | tasto <keysym> | pulsante <n> | appunti dati | chiusa
// Usage: zt_x11_vittima TITOLO ISTANZA CLASSE FILE_LOG [incima]
// With "incima" the window lies over the bottom of the screen and raises itself whenever another
// window covers part of it, as programs that keep themselves on top do.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const bool inCima = argc == 6 && std::strcmp(argv[5], "incima") == 0;
    if (argc != 5 && !inCima) {
        std::fprintf(stderr, "uso: %s TITOLO ISTANZA CLASSE FILE_LOG [incima]\n", argv[0]);
        return 2;
    }
    std::FILE* log = std::fopen(argv[4], "a");
    Display* d = XOpenDisplay(nullptr);
    if (!log || !d)
        return 1;
    // Wholly on the screen, or it would count as partly covered from the start.
    const int y = inCima ? DisplayHeight(d, DefaultScreen(d)) - 310 : 100;
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 100, y, 400, 300, 0, 0,
                                         WhitePixel(d, DefaultScreen(d)));
    XStoreName(d, w, argv[1]);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                    reinterpret_cast<unsigned char*>(argv[1]),
                    static_cast<int>(std::strlen(argv[1])));
    XClassHint classe{argv[2], argv[3]};
    XSetClassHint(d, w, &classe);
    Atom chiudi = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, w, &chiudi, 1);
    XSelectInput(d, w,
                 KeyPressMask | ButtonPressMask | StructureNotifyMask |
                     (inCima ? VisibilityChangeMask : 0));
    XMapRaised(d, w);
    const Atom appunti = XInternAtom(d, "CLIPBOARD", False);
    XSetSelectionOwner(d, appunti, w, CurrentTime);
    const char testoAppunti[] = "appunti del chiosco";
    for (;;) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type == MapNotify) {
            XSetInputFocus(d, w, RevertToParent, CurrentTime);
            XSync(d, False);
            std::fprintf(log, "pronta\n");
        } else if (ev.type == VisibilityNotify && ev.xvisibility.state != VisibilityUnobscured) {
            XRaiseWindow(d, w);
        } else if (ev.type == KeyPress) {
            const KeySym k = XLookupKeysym(&ev.xkey, 0);
            const char* nome = XKeysymToString(k);
            std::fprintf(log, "tasto %s\n", nome ? nome : "?");
        } else if (ev.type == ButtonPress) {
            std::fprintf(log, "pulsante %u\n", ev.xbutton.button);
        } else if (ev.type == SelectionRequest) {
            const XSelectionRequestEvent& r = ev.xselectionrequest;
            XEvent risposta{};
            risposta.xselection.type = SelectionNotify;
            risposta.xselection.requestor = r.requestor;
            risposta.xselection.selection = r.selection;
            risposta.xselection.target = r.target;
            risposta.xselection.time = r.time;
            risposta.xselection.property = None;
            if (r.selection == appunti && (r.target == utf8 || r.target == XA_STRING) &&
                r.property != None) {
                XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(testoAppunti),
                                static_cast<int>(std::strlen(testoAppunti)));
                risposta.xselection.property = r.property;
                std::fprintf(log, "appunti dati\n");
            }
            XSendEvent(d, r.requestor, False, 0, &risposta);
            XFlush(d);
        } else if (ev.type == ClientMessage && static_cast<Atom>(ev.xclient.data.l[0]) == chiudi) {
            std::fprintf(log, "chiusa\n");
            std::fclose(log);
            XCloseDisplay(d);
            return 0;
        }
        std::fflush(log);
    }
}
