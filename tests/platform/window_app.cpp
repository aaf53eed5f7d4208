// A small X11 program for the window tests: maps one top-level window titled by its first
// argument, takes WM_DELETE_WINDOW, and exits 0 when asked to close (or 3 on SIGTERM).
// With "--no-close" as second argument it takes no close requests.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t gTerminated = 0;

void OnTerm(int) {
    gTerminated = 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::signal(SIGTERM, OnTerm);
    // The server may be resetting after its last client left: a dropped connection is
    // tried again.
    Display* d = nullptr;
    for (int attempt = 0; attempt < 10 && !d; ++attempt) {
        if (attempt > 0) usleep(50000);
        d = XOpenDisplay(nullptr);
    }
    if (!d) {
        std::fprintf(stderr, "th_window_app: cannot open the display\n");
        return 2;
    }
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, 200, 100, 0, 0, 0);
    const bool takesClose = !(argc > 2 && std::strcmp(argv[2], "--no-close") == 0);
    XStoreName(d, w, argv[1]);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(argv[1]), int(std::strlen(argv[1])));
    const unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    if (takesClose) XSetWMProtocols(d, w, &deleteWindow, 1);
    XMapWindow(d, w);
    XFlush(d);
    std::printf("mapped\n");
    std::fflush(stdout);
    int code = 0;
    for (;;) {
        if (gTerminated) {
            code = 3;
            break;
        }
        if (XPending(d) == 0) {
            usleep(5000);
            continue;
        }
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == ClientMessage && Atom(e.xclient.data.l[0]) == deleteWindow) break;
    }
    XDestroyWindow(d, w);
    XCloseDisplay(d);
    return code;
}
