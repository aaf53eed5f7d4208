// Names the window manager's atoms on the test display once for the whole test program.
#include "DisplayAtoms.h"

#include <X11/Xlib.h>

#include <initializer_list>

namespace th::test {

bool DisplayAtoms::Open() {
    if (display_) return true;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    for (const char* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                             "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE"})
        XInternAtom(d, name, False);
    XSync(d, False);
    display_ = d;
    return true;
}

DisplayAtoms::~DisplayAtoms() {
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

}  // namespace th::test
