// Test support for programs under test on an X display: a connection to the display of
// DISPLAY that reads the screen back, clicks and types through XTest (link X11::Xtst to use
// those). Include it apart from the framework's headers: Xlib's
// names (XColor, XPoint, Display) are the framework's too.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace th::test {

class X11Screen {
public:
    X11Screen() : display_(XOpenDisplay(nullptr)) {}
    ~X11Screen() {
        if (display_) XCloseDisplay(display_);
    }
    X11Screen(const X11Screen&) = delete;
    X11Screen& operator=(const X11Screen&) = delete;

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

    // Gives the keyboard to the top-level window at the point and types the key with the
    // modifiers held.
    void Type(int x, int y, KeySym key, const std::vector<KeySym>& modifiers = {}) {
        Window root = DefaultRootWindow(display_), child = 0;
        int wx = 0, wy = 0;
        XTranslateCoordinates(display_, root, root, x, y, &wx, &wy, &child);
        if (child) XSetInputFocus(display_, child, RevertToParent, CurrentTime);
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XSync(display_, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::vector<KeySym> keys = modifiers;
        keys.push_back(key);
        for (KeySym k : keys) XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, k), True, CurrentTime);
        for (auto k = keys.rbegin(); k != keys.rend(); ++k)
            XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, *k), False, CurrentTime);
        XSync(display_, False);
    }

protected:
    ::Display* display_;
};

}  // namespace th::test
