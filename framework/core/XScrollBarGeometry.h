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

// A bitmap scroll bar's range, steps and press, shared by both editions of XScrollBar.
// A press on the thumb starts a drag; on an arrow square it steps by the small step (the
// backward arrow only while the value is above 1); on the track it pages by ten small
// steps towards the pointer. Arrow and track presses repeat while held: the first repeat
// after 200 ms, each next one 20 ms sooner down to every 20 ms, the track's by ten small
// steps, and the backward repeat stops at 0.
struct XScrollBarModel {
    int32 minimum = 0;
    int32 maximum = 1000;
    float thumbProportion = 0.1f;
    int32 smallStep = 1;
    int32 bigStep = 10;
    bool horizontal = false;
    // 0 .. 180: the next repeat comes 200 - ramp milliseconds after the last.
    int32 repeatRamp = 0;
    // Small steps per repeat: 10 while the track is held, else 1.
    int32 repeatMultiplier = 1;
    bool changed = false;
    bool dragging = false;
    bool forwardHeld = false;
    bool backwardHeld = false;
    // Where in the thumb a drag took it.
    XPoint grab;
    // The "scrolltarget" names, comma-separated.
    XString targetNames;

    // The defaults of a new orientation: range 0 .. 1000, steps 1 and 10, proportion 0.1,
    // nothing held (the target names stay).
    void Reset(bool horizontalBar);
    // Reset to the keys' orientation, then the keys; their target names are appended.
    void Apply(const XScrollBarKeys& keys);
    XScrollBarGeometry Geometry(const XRect& bounds, int32 thumbPictureLength) const;
    // A press at p with the bar at value: true when the value is to become next (a step or
    // a page); the repeat is to start when an arrow or the track is held.
    bool Press(const XPoint& p, const XScrollBarGeometry& g, int32 value, int64& next);
    bool Repeating() const { return forwardHeld || backwardHeld; }
    // A repeat with the bar at value: true when the value is to become next; the ramp
    // grows. False when nothing is held (or the backward repeat is at 0).
    bool Repeat(int32 value, int64& next);
    uint32 NextRepeatDelay() const { return uint32(200 - repeatRamp); }
    // The end of a press: whether the value changed after the press's own step (the
    // message then goes once more).
    bool Release();
};
