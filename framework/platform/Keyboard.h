// The keyboard's Caps Lock on an X display: its state is the X keyboard extension's locked
// Lock modifier, and the toggle locks or unlocks that modifier on the server. Kept free of
// Xlib's headers (their type names clash with the framework's): a display is passed as
// Xlib's opaque pointer.
#pragma once

struct _XDisplay;

namespace platform {

// Whether the display's server has the keyboard extension (asked once per display).
bool XkbUsable(_XDisplay* display);
// The server's Caps Lock state; false without the extension.
bool XkbCapsLockOn(_XDisplay* display);
// Locks the Lock modifier when it is unlocked, else unlocks it; the server has the new
// state when the call returns. Nothing without the extension.
void XkbToggleCapsLock(_XDisplay* display);

// The same on the layer's own connection to the display DISPLAY names (opened on first use
// and kept): for toolkits that do not hand out theirs.
bool CapsLockAvailable();
bool CapsLockOn();
void ToggleCapsLock();

}  // namespace platform
