// Caps Lock through the X keyboard extension, on the display the application's xcb platform
// opened.
#include "qt/XKeyboardX11.h"

#include <QGuiApplication>

// Xlib's macros (Bool, None, Status, ...) clash with Qt's names: included last.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {

// The application's X display, or null when it does not run on one.
Display* AppDisplay() {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

// The display when its server speaks the keyboard extension (asked once per display).
Display* KeyboardDisplay() {
    static Display* checked = nullptr;
    static bool usable = false;
    Display* display = AppDisplay();
    if (!display) return nullptr;
    if (display != checked) {
        checked = display;
        int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        usable = XkbQueryExtension(display, &opcode, &event, &error, &major, &minor) != 0;
    }
    return usable ? display : nullptr;
}

bool LockedOn(Display* display) {
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return false;
    return (state.locked_mods & LockMask) != 0;
}

}  // namespace

bool X11CapsLockAvailable() {
    return KeyboardDisplay() != nullptr;
}

bool X11CapsLockOn() {
    Display* display = KeyboardDisplay();
    return display && LockedOn(display);
}

void X11ToggleCapsLock() {
    Display* display = KeyboardDisplay();
    if (!display) return;
    XkbLockModifiers(display, XkbUseCoreKbd, LockMask, LockedOn(display) ? 0 : LockMask);
    // A round trip, so a read right after the toggle sees the new state.
    XSync(display, False);
}
