// A neighbour for the load script: types Return and Escape, one after the other, every
// PERIOD milliseconds (default 40) on the display of DISPLAY, into the viewable top-level
// window at the screen's centre, which it first gives the keyboard, as a test that types
// real keys into its program's box does. Runs until SIGTERM or SIGINT and then prints how
// many keys it typed and into how many different windows.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <thread>

namespace {

volatile sig_atomic_t gStop = 0;

void Stop(int) {
    gStop = 1;
}

// The windows looked at may go away between two requests: that only means they are gone.
int Ignore(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int period = argc > 1 ? std::atoi(argv[1]) : 40;
    if (period <= 0) {
        std::fprintf(stderr, "key_neighbour: the period must be a positive number of milliseconds\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "key_neighbour: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(&Ignore);
    struct sigaction action {};
    action.sa_handler = &Stop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    const Window root = DefaultRootWindow(display);
    const int x = DisplayWidth(display, DefaultScreen(display)) / 2;
    const int y = DisplayHeight(display, DefaultScreen(display)) / 2;
    const KeyCode keys[] = {XKeysymToKeycode(display, XK_Return), XKeysymToKeycode(display, XK_Escape)};
    long typed = 0;
    std::set<Window> windows;
    auto next = std::chrono::steady_clock::now();
    while (!gStop) {
        Window child = 0;
        int wx = 0, wy = 0;
        XWindowAttributes attributes{};
        if (XTranslateCoordinates(display, root, root, x, y, &wx, &wy, &child) && child &&
            XGetWindowAttributes(display, child, &attributes) && attributes.map_state == IsViewable) {
            XSetInputFocus(display, child, RevertToParent, CurrentTime);
            const KeyCode key = keys[typed % 2];
            XTestFakeKeyEvent(display, key, True, CurrentTime);
            XTestFakeKeyEvent(display, key, False, CurrentTime);
            ++typed;
            windows.insert(child);
        }
        XSync(display, False);
        next += std::chrono::milliseconds(period);
        std::this_thread::sleep_until(next);
        if (std::chrono::steady_clock::now() > next + std::chrono::milliseconds(period))
            next = std::chrono::steady_clock::now();
    }
    std::printf("key_neighbour: typed %ld keys into %zu windows\n", typed, windows.size());
    XCloseDisplay(display);
    return 0;
}
