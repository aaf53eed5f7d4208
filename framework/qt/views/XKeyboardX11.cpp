// Caps Lock through the X keyboard extension, on the display the application's xcb platform
// opened.
#include "qt/views/XKeyboardX11.h"

#include <QGuiApplication>

#include "platform/Keyboard.h"

namespace {

// The application's X display, or null when it does not run on one.
_XDisplay* AppDisplay() {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

}  // namespace

bool X11CapsLockAvailable() {
    return platform::XkbUsable(AppDisplay());
}

bool X11CapsLockOn() {
    return platform::XkbCapsLockOn(AppDisplay());
}

void X11ToggleCapsLock() {
    platform::XkbToggleCapsLock(AppDisplay());
}
