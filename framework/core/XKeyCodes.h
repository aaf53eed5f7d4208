// The framework's key codes and modifier bits: what both editions hand the views and
// handlers for a key press, whatever the toolkit calls the key. Letters arrive as their
// lower-case characters and other printable keys as their characters; an edition may keep
// its toolkit's own code above the low byte, so compare a key with (code & 0xFF).
#pragma once

#include "core/XTypes.h"

enum : int32 {
    kXKeyHome = 1,
    kXKeyEnd = 4,
    kXKeyInsert = 5,
    kXKeyBackspace = 8,
    kXKeyTab = 9,
    kXKeyReturn = 10,
    kXKeyPageUp = 11,
    kXKeyPageDown = 12,
    kXKeyF1 = 15,  // F1 to F12 are 15 to 26
    kXKeyF12 = 26,
    kXKeyEscape = 27,
    kXKeyLeft = 28,
    kXKeyRight = 29,
    kXKeyUp = 30,
    kXKeyDown = 31,
    kXKeySpace = 32,
    kXKeyDelete = 127,
};

// Modifier bits of a key event, as the host widget reports them.
enum : uint8 {
    kXModShift = 0x03,
    kXModControl = 0x0C,
    kXModAlt = 0x30,
    kXModAutoRepeat = 0x40,
};
