// XScrollBarGeometry: where the parts of a bitmap scroll bar lie, shared by both toolkit
// editions of XScrollBar: an arrow square of the bar's thickness at each end, the track
// between them, and the thumb placed by the value within minimum .. maximum.
//
// Rectangles are in the bar's coordinates, right and bottom exclusive: they hold the pixels
// that are drawn. Which part a press is on goes by its place along the bar only. An empty
// range (maximum at or below the minimum) or a thumb that fills its track never divides:
// the thumb then covers the track and every point maps to the minimum.
#pragma once

#include "core/XPoint.h"
#include "core/XRect.h"
#include "core/XString.h"
#include "core/XTypes.h"
#include "models/XScrollBarEdition.h"

// The part of a bitmap scroll bar a press is on (XScrollBarGeometry::PartAt).
enum class XScrollBarPart {
    kThumb,
    kEndArrow,
    kStartArrow,
    // The track before the thumb's first pixel, and after its last one.
    kTrackBefore,
    kTrackAfter,
};

struct XScrollBarGeometry {
    explicit XScrollBarGeometry(const XScrollBarEdition& e) : edition(e) {}

    // How the edition lays out its track and thumb.
    XScrollBarEdition edition;
    XRect bounds;
    bool horizontal = false;
    int32 minimum = 0;
    int32 maximum = 1000;
    // The thumb's length: the thumb picture's length along the bar (0 without one), else
    // the proportion of the track's pixels when that gives 12 pixels or more, else 12.
    int32 thumbPictureLength = 0;
    float thumbProportion = 0.1f;

    // The backward (left or top) and forward (right or bottom) arrow squares, each cut to
    // the bar.
    XRect StartArrowRect() const;
    XRect EndArrowRect() const;
    XRect TrackRect() const;
    // The thumb's length on a track of that many pixels.
    int32 ThumbLength(int32 trackPixels) const;
    // The thumb for the value, held to the track.
    XRect ThumbRect(int64 value) const;
    // The part a press at p is on, with the bar at value: the thumb first, then the end
    // arrow, the start arrow, and the track on either side of the thumb.
    XScrollBarPart PartAt(const XPoint& p, int64 value) const;
    // The value whose thumb starts at p less the grab offset, held to minimum .. maximum.
    int32 ValueAt(const XPoint& p, const XPoint& grab) const;
    int32 Along(const XPoint& p) const { return horizontal ? p.x : p.y; }

private:
    // The track's first pixel and the pixel past its last, along the bar.
    void TrackSpan(int32& start, int32& end) const;
    // How many pixels the thumb's start moves from the minimum to the maximum.
    int32 Travel(int32 trackPixels, int32 thumbLength) const;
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
