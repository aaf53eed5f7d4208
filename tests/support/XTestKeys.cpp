// Types keys through XTest on the display of DISPLAY, from a connection of its own.
#include "XTestKeys.h"

#include <chrono>

#include "X11ScreenSupport.h"

namespace th::test {

bool TypeKeyAt(int x, int y, unsigned long keysym) {
    X11Screen screen;
    return screen.Ok() && screen.Type(x, y, KeySym(keysym), {}, std::chrono::seconds(5));
}

}  // namespace th::test
