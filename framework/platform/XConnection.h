// A connection of its own to the X display that DISPLAY names, for the window and display
// layers. Errors about windows that vanish while they are inspected are ignored for its
// length.
#pragma once

#include <X11/Xlib.h>

namespace platform {

class XConnection {
public:
    // Opens the display. An X server resets itself when its last client leaves, and
    // connections that arrive meanwhile are dropped: a dropped attempt is tried again a few
    // times before the display counts as missing.
    XConnection();
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    Display* get() const { return display_; }

private:
    Display* display_ = nullptr;
    int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

}  // namespace platform
