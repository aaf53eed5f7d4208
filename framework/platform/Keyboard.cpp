// Caps Lock through the X keyboard extension.
#include "platform/Keyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <memory>

#include "platform/XConnection.h"

namespace platform {

namespace {

// The layer's own connection, opened on first use; null without a display.
Display* OwnDisplay() {
    static std::unique_ptr<XConnection> connection;
    if (!connection) connection = std::make_unique<XConnection>();
    return connection->get();
}

}  // namespace

bool XkbUsable(Display* display) {
    static Display* checked = nullptr;
    static bool usable = false;
    if (!display) return false;
    if (display != checked) {
        checked = display;
        int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        usable = XkbQueryExtension(display, &opcode, &event, &error, &major, &minor) != 0;
    }
    return usable;
}

bool XkbCapsLockOn(Display* display) {
    if (!XkbUsable(display)) return false;
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return false;
    return (state.locked_mods & LockMask) != 0;
}

void XkbToggleCapsLock(Display* display) {
    if (!XkbUsable(display)) return;
    XkbLockModifiers(display, XkbUseCoreKbd, LockMask, XkbCapsLockOn(display) ? 0 : LockMask);
    // A round trip, so a read right after the toggle sees the new state.
    XSync(display, False);
}

bool CapsLockAvailable() {
    return XkbUsable(OwnDisplay());
}

bool CapsLockOn() {
    return XkbCapsLockOn(OwnDisplay());
}

void ToggleCapsLock() {
    XkbToggleCapsLock(OwnDisplay());
}

}  // namespace platform
