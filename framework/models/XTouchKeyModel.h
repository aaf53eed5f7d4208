// What the touch key of both toolkit editions shares and holds no toolkit type: its repeat
// timing, the process-wide flag that a touch key is held, what a touch does to a bound
// parameter and the counting of repeat pulses.
#pragma once

#include "core/XMessageCodes.h"
#include "core/XTypes.h"

class XParam;

// The period of kXPulseTouchRepeat.
constexpr int kXTouchRepeatMs = 80;
// Repeats start with this pulse of a press (400 ms at 80 ms each).
constexpr int32 kXTouchRepeatFirst = 5;

// Whether any touch key is held (set by a touch, cleared by the release of any touch key).
bool XTouchKeyHeld();
void SetTouchKeyHeld(bool held);

// A touch of a key bound to param without a message of its own: a non-momentary key
// toggles the parameter between 0 and 1 and the touch ends there (true); a momentary key
// holds it at 1.0 until the release (false).
bool XTouchKeyPressParam(XParam* param, bool momentary);

// One repeat pulse of a held key: counts it; true from the kXTouchRepeatFirst-th on, when
// the key sends its message again.
bool XTouchKeyRepeats(int32& count);
