// The keyboard's Caps Lock on the application's X display (platform/Keyboard.h): its state
// comes from the X keyboard extension's locked modifiers, and the toggle locks or unlocks the
// Lock modifier on the server.
#pragma once

// Whether the application runs on an X display whose server has the keyboard extension. On
// another platform (offscreen, Wayland) the two calls below read off and do nothing.
bool X11CapsLockAvailable();
// The server's Caps Lock state.
bool X11CapsLockOn();
// Locks the Lock modifier when it is unlocked, else unlocks it; the server has the new state
// when the call returns.
void X11ToggleCapsLock();
