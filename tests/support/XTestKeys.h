// Test support: keys typed through XTest on the display of DISPLAY, from a connection of
// its own. Kept apart from X11ScreenSupport.h so that tests built on the framework's headers
// (whose XColor, XPoint and Display clash with Xlib's) can type too.
#pragma once

namespace th::test {

// Gives the keyboard to the viewable top-level window at the screen point and types the
// key (an X keysym) once; false, and nothing typed, when no window there took the keyboard
// within 5 s or there is no display.
bool TypeKeyAt(int x, int y, unsigned long keysym);

}  // namespace th::test
