// Test support for programs under test on an X display: a connection to the display of
// DISPLAY that reads the screen back. Include it apart from the framework's headers: Xlib's
// names (XColor, XPoint, Display) are the framework's too.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <functional>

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

protected:
    ::Display* display_;
};

}  // namespace th::test
