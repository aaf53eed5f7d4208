// XScrollBarGeometry: where the parts of a bitmap scroll bar lie, shared by both toolkit
// editions of XScrollBar: an arrow square of the bar's thickness at each end, the track
// between them, and the thumb placed by the value within minimum .. maximum.
//
// Rectangles are in the bar's coordinates, right and bottom exclusive. An empty range
// (maximum at or below the minimum) or a thumb that fills its track never divides: the
// thumb then covers the track and every point maps to the minimum.
#pragma once

#include "core/XPoint.h"
#include "core/XRect.h"
#include "core/XString.h"
#include "core/XTypes.h"

struct XScrollBarGeometry {
    XRect bounds;
    bool horizontal = false;
    int32 minimum = 0;
    int32 maximum = 1000;
    // The thumb's length: the thumb picture's length along the bar (0 without one), else
    // the proportion of the track when that gives 12 pixels or more, else 12.
    int32 thumbPictureLength = 0;
    float thumbProportion = 0.1f;

    // The backward (left or top) and forward (right or bottom) arrow squares, each cut to
    // the bar.
    XRect StartArrowRect() const;
    XRect EndArrowRect() const;
    XRect TrackRect() const;
    int32 ThumbLength(int32 trackLength) const;
    XRect ThumbRect(int64 value) const;
    // The value whose thumb starts at p less the grab offset, held to minimum .. maximum.
    int32 ValueAt(const XPoint& p, const XPoint& grab) const;
};

// The auto-repeat's ramp: grows by 20 per repeat up to 180; the next repeat comes
// 200 - ramp milliseconds later.
inline int32 XScrollRepeatRamp(int32 ramp) {
    return ramp + 20 < 180 ? ramp + 20 : 180;
}

// Parts of an image scroll bar under a point (XImageBarGeometry::HitTest).
enum : int32 {
    kScrollPartNone = 0,
    kScrollPartNubStart = 1,
    kScrollPartNubEnd = 2,
    kScrollPartNub = 3,
};

// Where the parts of an image scroll bar lie, shared by both toolkit editions of
// XImageScrollBar: optional arrow buttons at the ends, the track between them, and a nub
// that shows the first target's visible range (start .. end of total), at least 24 pixels
// long and always inside the track.
struct XImageBarGeometry {
    XRect bounds;
    bool horizontal = false;
    bool buttons = false;
    // The arrow picture's length along the bar (0 without pictures: each arrow is a square
    // of the bar's thickness).
    int32 arrowPictureLength = 0;
    // The first target's range (0, 0 and 1 without a target).
    double start = 0.0;
    double end = 0.0;
    double total = 1.0;

    XRect StartArrowRect() const;
    XRect EndArrowRect() const;
    XRect TrackRect() const;
    int32 StartArrowLength() const;
    XRect NubRect() const;
    // Units of the range per pixel of track (1 for an empty track).
    double UnitsPerPixel() const;
    // kScrollPart...: the nub's edges (within 5 pixels) only when resizable.
    int32 HitTest(const XPoint& p, bool resizable) const;
    int32 Along(const XPoint& p) const { return horizontal ? p.x : p.y; }
    int32 Across(const XPoint& p) const { return horizontal ? p.y : p.x; }
};

// The eight pictures of an image scroll bar with "useImages", vertical ([0]) and horizontal
// ([1]): the forward arrow and its lit form, the backward arrow and its lit form, the track
// tile, the nub's start cap, end cap and middle tile.
extern const char* const kXImageBarPictures[2][8];

class XMessage;
class XParam;

// The template keys of a bitmap scroll bar: "horizontal", "min", "max" (0 when missing),
// "smallstep" (1 when missing or not above 0), "bigstep" (10 when missing or 0), the
// bound parameter's step count in place of the maximum, and every "scrolltarget" name
// joined with ",".
struct XScrollBarKeys {
    bool horizontal = false;
    int32 minimum = 0;
    int32 maximum = 0;
    int32 smallStep = 1;
    int32 bigStep = 10;
    XString targetNames;

    void Read(const XMessage& attrs, XParam* bound);
};

// Where the editions' presses of the bitmap scroll bar differ.
struct XScrollBarPressRules {
    // A track press on the first pixel past the thumb's end pages forward (else backward).
    bool forwardFromThumbEnd = false;
    // The press's own first step counts as a change of the press, so that the release sends
    // the value message once more (else changed is cleared after that step).
    bool firstStepIsChange = false;
};

// What both editions of the bitmap scroll bar keep besides their pictures and targets: the
// geometry (orientation, range and thumb proportion, with the bounds and thumb picture
// length of its last placement), the steps, the state of a press (thumb dragged, arrow or
// track held, value changed) and its auto-repeat, and the target names of the template.
struct XScrollBarState : XScrollBarGeometry {
    int32 smallStep = 1;
    int32 bigStep = 10;
    // A repeat steps by this many small steps (10 while the track is held) ...
    int32 repeatSteps = 1;
    // ... and comes 200 - repeatRamp milliseconds after the one before.
    int32 repeatRamp = 0;
    bool changed = false;
    bool dragging = false;
    bool forwardHeld = false;
    bool backwardHeld = false;
    // Where the dragged thumb was taken, from its top left corner.
    XPoint grab;
    // The "scrolltarget" names of every template read, joined with ",".
    XString targetNames;

    // A fresh bar of the orientation: range 0 .. 1000, steps 1 and 10, thumb proportion
    // 0.1, nothing held (the target names stay).
    void Reset(bool toHorizontal);
    // A template's keys: a fresh bar of their orientation, their range and steps, and their
    // target names added to the others.
    void Configure(const XScrollBarKeys& keys);
    // The geometry placed in bounds with a thumb picture of that length (0 without one).
    const XScrollBarGeometry& Geometry(const XRect& bounds, int32 thumbPictureLength);
    // v held to 0 .. maximum.
    int32 Held(int32 v) const;
    // Calls fn(name) for every non-empty target name, in order.
    template <class Fn>
    void ForEachTargetName(Fn fn) const {
        const XString names = targetNames;
        uint32 cursor = 0;
        while (cursor < names.Length()) {
            const XString name = names.Tokenize(cursor, ',');
            if (name.Length() > 0) fn(name);
        }
    }
    // A range still empty (maximum 0) takes a target's length along the bar.
    void TakeRangeFrom(int32 width, int32 height) {
        if (maximum == 0) maximum = horizontal ? width : height;
    }
    // A press at p, on geometry g, with the bar at value. On the thumb the drag starts at the
    // grab (false). Elsewhere the forward arrow steps forward by the small step, the backward
    // arrow back (no step at a value of 1 or below), the track by ten small steps towards
    // the pointer; the side is held for the repeats, the ramp starts again (true: the
    // repeat is due). step(next) sets the value (next not yet held to the range).
    template <class Step>
    bool Press(const XScrollBarGeometry& g, const XPoint& p, int32 value, const XScrollBarPressRules& rules,
               Step step) {
        const XRect thumb = g.ThumbRect(value);
        changed = false;
        if (thumb.Contains(p.x, p.y)) {
            grab = XPoint(p.x - thumb.left, p.y - thumb.top);
            dragging = true;
            return false;
        }
        if (g.EndArrowRect().Contains(p.x, p.y)) {
            step(int64(value) + smallStep);
            forwardHeld = true;
        } else if (g.StartArrowRect().Contains(p.x, p.y)) {
            if (value > 1) step(int64(value) - smallStep);
            backwardHeld = true;
        } else {
            // The track pages by ten small steps towards the pointer, and so do its repeats.
            repeatSteps = 10;
            const int32 along = horizontal ? p.x : p.y;
            const int32 thumbEnd = horizontal ? thumb.right : thumb.bottom;
            const bool after = rules.forwardFromThumbEnd ? along >= thumbEnd : along > thumbEnd;
            step(int64(value) + (after ? 10 : -10) * int64(smallStep));
            (after ? forwardHeld : backwardHeld) = true;
        }
        repeatRamp = 0;
        if (!rules.firstStepIsChange) changed = false;
        return true;
    }
    // A repeat of the held arrow or track from value: false when nothing is held (or the
    // backward end is reached); else the value to step to (not yet held to the range) and
    // the ramp grown.
    bool Repeat(int32 value, int64& next);
    // Milliseconds to the next repeat.
    int32 RepeatDelay() const { return 200 - repeatRamp; }
    // The release of a press: nothing held any more; true when the press changed the value
    // (the final value message is due; the caller clears changed once it is sent).
    bool Release();
};
