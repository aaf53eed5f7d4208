// What the knob of both toolkit editions shares and holds no toolkit type: the stepping
// keys, its sweep of angles, the frame of a picture strip it shows, its size, centre and
// radius from a template, its type, the steps of its keys and the change a drag applies.
#pragma once

#include "core/XKeyCodes.h"
#include "core/XMessageCodes.h"
#include "core/XParam.h"
#include "core/XPoint.h"
#include "core/XRect.h"
#include "core/XTypes.h"

class XMessage;

// More frames than this are not looked for in a picture strip.
constexpr int32 kXKnobMaxFrames = 1024;

// A knob of each type ("type": "pan", "fan", anything else plain).
enum : int32 { kXKnobPlain = 0, kXKnobPan = 1, kXKnobFan = 2 };

// The angle in degrees (0 straight down, clockwise) of step of steps: 22 at the lowest
// step and 338 at the highest, so the pointer never points into the gap at the bottom; 22
// with fewer than two steps.
int32 XKnobAngle(uint32 step, uint32 steps);

// The frame of a strip of frames pictures shown at step of steps: the nearest to the
// step's share of the strip; 0 with fewer than two steps; -1 without pictures.
int32 XKnobFrameIndex(uint32 step, uint32 steps, int32 frames);

// A knob's frame: the first picture's size when it has one (pictureWidth >= 0), else a
// square of the frame's smaller side; the top-left corner stays.
XRect XKnobFrame(const XRect& frame, int32 pictureWidth, int32 pictureHeight);

// The template's "center" (else the middle of bounds) and "radius" (else, and for a
// negative one, centre y - top - 5; at least 0 and at most 32767).
void XKnobCentreAndRadius(const XMessage& attrs, const XRect& bounds, XPoint& centre, int16& radius);

// The type of a "type" word (any case).
int32 XKnobType(const char* word);

// The parameter steps a knob key moves at scale steps a key: Up and Down one scale,
// Page Up and Page Down ten (truncated); false for any other key.
bool XKnobKeySteps(int32 key, float scale, int32& steps);

// The change a drag of movement pixels (upwards or rightwards negative) applies at time
// now (ms): -movement x step x 2 steps, x 0.5 instead while fine (Alt).
XParamAction XKnobDragAction(int32 movement, float step, bool fine, uint32 now);
