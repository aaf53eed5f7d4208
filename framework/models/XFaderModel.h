// What the fader bar and the meter stick of both toolkit editions share and holds no
// toolkit type: the fader bar's keys and the geometry of its bar by mode.
//
// The bar area is the bounds, inset by the effect size with the sunken effect. A value v
// (0 up to the travel) fills: in the normal and panning modes from the bottom (vertical)
// or the left, inverted from the top or the right, posNegDraw between the middle of the
// area and v from its top or left, growFromCenter a band from v/2 to the area's length
// less v/2.
#pragma once

#include "core/XColor.h"
#include "core/XRect.h"
#include "core/XTypes.h"

class XMessage;

enum : int32 {
    kFaderNormal = 0,
    kFaderPosNeg = 1,
    kFaderFromCenter = 2,
    kFaderInverted = 3,
    kFaderPanning = 4,
};

// A fader bar's keys.
struct XFaderStyle {
    int32 mode = kFaderNormal;
    // 1: sunken.
    int32 effect = 0;
    int16 effectSize = 4;
    XColor effectColor{0, 0, 0, 255};
    XColor hiliteColor{0, 0, 0, 255};
    bool dashed = false;
    XColor dashColor{0, 0, 0, 255};

    // "effectsize" (a negative one keeps the size), "effect" ("sunken"), "effectcolor", the
    // "style" words posNegDraw, growFromCenter, inverted, panning (which also sets
    // simpleRender) and dashed, then "hiliteforecolor" in posNegDraw (else fore) and
    // "color1" when dashed (else back).
    void Configure(const XMessage& attrs, const XColor& fore, const XColor& back, bool& simpleRender);
};

struct XFaderStyle;

struct XFaderTrack {
    XRect bounds;
    bool vertical = false;
    int32 mode = kFaderNormal;
    bool sunken = false;
    int32 effectSize = 4;
    bool simpleRender = false;
    // The nub picture's size (0, 0 without one).
    int32 nubWidth = 0;
    int32 nubHeight = 0;

    // The track of a bar of that bounds and keys; the nub picture's size (0, 0 without).
    static XFaderTrack Of(const XRect& bounds, bool vertical, const XFaderStyle& style, bool simpleRender,
                          int32 nubWidth, int32 nubHeight);

    // The bounds, inset by the effect size when sunken (a bevel wider than the bounds
    // leaves an empty area in their middle).
    XRect BarRect() const;
    // The bar area's length along the axis (less 2 for a simple render), at least 0.
    int32 Travel() const;
    // The middle of the bar area along the axis.
    int32 Middle() const;
    // The filled part of the bar for v.
    XRect FilledRect(int32 v) const;
    // The parts of the bar area before and after (above and below, or left and right of)
    // the filled part for v.
    void Unfilled(int32 v, XRect& first, XRect& second) const;
    // The coordinate of the bar's moving end for v.
    int32 BarEnd(int32 v) const;
    // The nub picture's place for v: centred on the bar's end, across the whole bounds.
    XRect NubRect(int32 v) const;
    // A meter's one-pixel peak marker across the bounds at offset p (vertical: up from
    // the bottom, never above the top edge 0; horizontal: right from the left).
    XRect PeakRect(int32 p) const;
    // What a change of the value from `from` to `to` redraws: the strip between the two
    // filled edges (the whole bounds in posNegDraw and growFromCenter).
    XRect ChangedRect(int32 from, int32 to) const;
};
