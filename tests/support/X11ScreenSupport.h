// Test support for programs under test on an X display: a connection to the display of
// DISPLAY that reads the screen back, clicks and types through XTest (link X11::Xtst to use
// those). Include it apart from the framework's headers: Xlib's
// names (XColor, XPoint, Display) are the framework's too.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace th::test {

class X11Screen {
public:
    // The server resets when its last client has gone and refuses connections for that
    // moment: the connection is tried again for up to 5 s.
    X11Screen() {
        // The windows read here belong to other programs and may go away between two
        // requests: Xlib's own handler would end the test process at once, leaving the
        // programs it started running. Such an error only means the window is gone. The
        // handler is the process's, installed with the first connection.
        static const bool handlerInstalled = (XSetErrorHandler(&SkipGoneWindows), true);
        (void)handlerInstalled;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!(display_ = XOpenDisplay(nullptr)) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~X11Screen() {
        if (display_) XCloseDisplay(display_);
    }
    X11Screen(const X11Screen&) = delete;
    X11Screen& operator=(const X11Screen&) = delete;

    static int SkipGoneWindows(::Display* display, XErrorEvent* error) {
        if (error->error_code == BadWindow || error->error_code == BadDrawable) return 0;
        char text[256] = {};
        XGetErrorText(display, error->error_code, text, sizeof text);
        std::fprintf(stderr, "X error %d (%s), request %d\n", int(error->error_code), text, int(error->request_code));
        return 0;
    }

    bool Ok() const { return display_ != nullptr; }
    int Width() const { return DisplayWidth(display_, DefaultScreen(display_)); }
    int Height() const { return DisplayHeight(display_, DefaultScreen(display_)); }

    // Counts the pixels of a screen rectangle that pass the test; -1 when the screen
    // cannot be read.
    int Count(int x, int y, int w, int h, const std::function<bool(int r, int g, int b)>& test) {
        XImage* image =
            XGetImage(display_, DefaultRootWindow(display_), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        if (!image) return -1;
        int count = 0;
        for (int j = 0; j < h; ++j) {
            for (int i = 0; i < w; ++i) {
                const unsigned long p = XGetPixel(image, i, j);
                if (test(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF))) ++count;
            }
        }
        XDestroyImage(image);
        return count;
    }

    // One screen pixel as red, green, blue; -1s when the screen cannot be read.
    std::array<int, 3> Pixel(int x, int y) {
        std::array<int, 3> rgb{-1, -1, -1};
        Count(x, y, 1, 1, [&](int r, int g, int b) {
            rgb = {r, g, b};
            return true;
        });
        return rgb;
    }

    // The width of the pixels of the rectangle brighter than a dark window (a label's ink);
    // 0 when there are none.
    int InkWidth(int x, int y, int w, int h) {
        int left = w, right = -1;
        for (int i = 0; i < w; ++i) {
            if (Count(x + i, y, 1, h, [](int r, int g, int b) { return r + g + b > 450; }) > 0) {
                left = std::min(left, i);
                right = i;
            }
        }
        return right < 0 ? 0 : right - left + 1;
    }

    // A click of the left button at the point.
    void Click(int x, int y) {
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XSync(display_, False);
    }

    // The viewable top-level window at the point; 0 when there is none.
    Window TopLevelAt(int x, int y) {
        Window root = DefaultRootWindow(display_), child = 0;
        int wx = 0, wy = 0;
        if (!XTranslateCoordinates(display_, root, root, x, y, &wx, &wy, &child) || !child) return 0;
        XWindowAttributes a{};
        return XGetWindowAttributes(display_, child, &a) && a.map_state == IsViewable ? child : 0;
    }

    // The process that made the top-level window, as its _NET_WM_PID says (on the window, or
    // on a window a window manager's frame holds); 0 when none says.
    pid_t WindowProcess(Window window) {
        if (const pid_t pid = PidProperty(window)) return pid;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        pid_t pid = 0;
        if (XQueryTree(display_, window, &root, &parent, &children, &count))
            for (unsigned i = 0; i < count && !pid; ++i) pid = PidProperty(children[i]);
        if (children) XFree(children);
        return pid;
    }

    // Whether the process is this test or one it started (directly or through others).
    static bool IsOwnProcess(pid_t pid) {
        for (int depth = 0; pid > 1 && depth < 64; ++depth) {
            if (pid == getpid()) return true;
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string line;
            if (!std::getline(stat, line)) return false;
            // "pid (name) state ppid ...": the name may hold spaces and parentheses.
            const size_t close = line.rfind(')');
            if (close == std::string::npos) return false;
            std::istringstream rest(line.substr(close + 1));
            char state = 0;
            long parent = 0;
            if (!(rest >> state >> parent)) return false;
            pid = pid_t(parent);
        }
        return false;
    }

    // Waits for a viewable top-level window at the point that belongs to this test or to a
    // program it started, gives it the keyboard and waits until the server says it has it,
    // then types the key with the modifiers held. False, and nothing typed, when no such
    // window took the keyboard within the limit: on a display shared with other tests the
    // window at the point may be another test's (a dialog without an owner is centred), which
    // never gets the key.
    bool Type(int x, int y, KeySym key, const std::vector<KeySym>& modifiers = {},
              std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        if (!keyboardSwitched_) SwitchToTestKeyboard();
        const auto end = std::chrono::steady_clock::now() + limit;
        Window target = 0;
        for (;;) {
            target = TopLevelAt(x, y);
            if (target && !IsOwnProcess(WindowProcess(target))) target = 0;
            if (target) {
                XSetInputFocus(display_, target, RevertToParent, CurrentTime);
                XSync(display_, False);
                if (FocusIsIn(target)) break;
            }
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XSync(display_, False);
        std::vector<KeySym> keys = modifiers;
        keys.push_back(key);
        for (KeySym k : keys) XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, k), True, CurrentTime);
        for (auto k = keys.rbegin(); k != keys.rend(); ++k)
            XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, *k), False, CurrentTime);
        XSync(display_, False);
        return true;
    }

    // The first key that XTest sends on a new server moves the core keyboard over to the
    // XTest device, and the server then tells every client that the keyboard mapping has
    // changed; a program that gets a key while it takes in that change can lose the key.
    // One key sent with the keyboard focus nowhere (the server throws it away) makes that
    // move before a program under test gets any key; Type does it at the first key when it was
    // not done before.
    void SwitchToTestKeyboard() {
        keyboardSwitched_ = true;
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display_, &focus, &revert);
        XSetInputFocus(display_, None, RevertToNone, CurrentTime);
        const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
        XTestFakeKeyEvent(display_, shift, True, CurrentTime);
        XTestFakeKeyEvent(display_, shift, False, CurrentTime);
        XSync(display_, False);
        XSetInputFocus(display_, focus == None ? PointerRoot : focus, revert, CurrentTime);
        XSync(display_, False);
    }

protected:
    pid_t PidProperty(Window window) {
        const Atom property = XInternAtom(display_, "_NET_WM_PID", False);
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        pid_t pid = 0;
        if (XGetWindowProperty(display_, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) == Success &&
            data && format == 32 && items == 1)
            pid = pid_t(*reinterpret_cast<unsigned long*>(data));
        if (data) XFree(data);
        return pid;
    }

    // Whether the keyboard focus is the window or inside it.
    bool FocusIsIn(Window window) {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display_, &focus, &revert);
        for (Window w = focus; w != 0 && w != PointerRoot;) {
            if (w == window) return true;
            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display_, w, &root, &parent, &children, &count)) return false;
            if (children) XFree(children);
            if (w == root) return false;
            w = parent;
        }
        return false;
    }

    ::Display* display_ = nullptr;
    bool keyboardSwitched_ = false;
};

}  // namespace th::test
