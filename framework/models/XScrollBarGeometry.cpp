// XScrollBarGeometry: the bitmap scroll bar's arrows, track and thumb, and its template keys.
#include "models/XScrollBarGeometry.h"

#include "core/XMessage.h"
#include "core/XParam.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

// Works out where the parts of two kinds of scroll bar lie and turns points back into parts or
// values, afresh on each call from the fields the caller has set. For the bitmap bar, the arrows
// bound the track, and ThumbRect and ValueAt share ThumbLength and Travel to map value to pixel
// and back, so a change to one direction needs its match in the other. The image bar goes from
// arrows to track to nub, but sizes the nub in floating point from a visible range. The template
// keys are read separately and touch neither geometry.
XRect XScrollBarGeometry::StartArrowRect() const {
    const XRect b = bounds;
    if (horizontal) return XRect(b.left, b.top, std::min(b.left + std::abs(b.bottom - b.top), b.right), b.bottom);
    return XRect(b.left, b.top, b.right, std::min(b.top + std::abs(b.right - b.left), b.bottom));
}

XRect XScrollBarGeometry::EndArrowRect() const {
    const XRect b = bounds;
    if (horizontal) return XRect(std::max(b.right - std::abs(b.bottom - b.top), b.left), b.top, b.right, b.bottom);
    return XRect(b.left, std::max(b.bottom - std::abs(b.right - b.left), b.top), b.right, b.bottom);
}

void XScrollBarGeometry::TrackSpan(int32& start, int32& end) const {
    const XRect s = StartArrowRect();
    const XRect e = EndArrowRect();
    start = horizontal ? s.right : s.bottom;
    if (edition.arrowsHoldTheirEdge) ++start;
    // On a bar too short for both arrows the end arrow begins before the start arrow ends; the
    // track is then empty rather than negative. A vertical bar 16 wide and 20 long has arrows
    // 0..16 and 4..20, so end is raised from 4 to 16.
    end = std::max(horizontal ? e.left : e.top, start);
}

XRect XScrollBarGeometry::TrackRect() const {
    int32 start = 0;
    int32 end = 0;
    TrackSpan(start, end);
    XRect t = bounds;
    if (horizontal) {
        t.left = start;
        t.right = end;
    } else {
        t.top = start;
        t.bottom = end;
    }
    return t;
}

int32 XScrollBarGeometry::ThumbLength(int32 pixels) const {
    if (thumbPictureLength > 0) return thumbPictureLength;
    const double scaled = std::floor(static_cast<double>(thumbProportion) * pixels);
    // The floor comes first, so above 11 means 12 or more: at a proportion of 0.1, 168 pixels give
    // 16, while 110 give 11 and so 12. NaN and huge results fail the test too, which keeps the
    // cast in range.
    return scaled > 11.0 && scaled < 1.0e8 ? static_cast<int32>(scaled) : 12;
}

int32 XScrollBarGeometry::Travel(int32 pixels, int32 thumbLength) const {
    return pixels - thumbLength + (edition.thumbTravelsOnePixelMore ? 1 : 0);
}

XRect XScrollBarGeometry::ThumbRect(int64 v) const {
    int32 trackStart = 0;
    int32 trackEnd = 0;
    TrackSpan(trackStart, trackEnd);
    const int32 pixels = trackEnd - trackStart;
    const int32 h = ThumbLength(pixels);
    int32 start = trackStart;
    int32 end = trackEnd;
    const int64 range = static_cast<int64>(maximum) - minimum;
    // An empty range (maximum equal to or below the minimum) shows the thumb over the whole
    // track instead of dividing by it.
    if (range > 0) {
        // Multiplying before dividing keeps the fraction until the end. With 168 track pixels, a
        // thumb of 16 and no extra pixel, travel is 152, so value 500 in 0 .. 1000 starts the
        // thumb 76 pixels into the track.
        const int64 offset = (static_cast<int64>(Travel(pixels, h)) * (v - minimum)) / range;
        // v is not held to the range here, so the offset can be huge; half the 32-bit range leaves
        // room to add h.
        start = static_cast<int32>(std::clamp<int64>(trackStart + offset, INT32_MIN / 2, INT32_MAX / 2));
        end = start + h;
    }
    // Both ends are cut separately, so a thumb that runs over loses pixels instead of moving back.
    // This is what trims the last pixel when the thumb travels one further.
    start = std::clamp(start, trackStart, trackEnd);
    end = std::clamp(end, trackStart, trackEnd);
    const XRect t = bounds;
    return horizontal ? XRect(start, t.top, end, t.bottom) : XRect(t.left, start, t.right, end);
}

XScrollBarPart XScrollBarGeometry::PartAt(const XPoint& p, int64 value) const {
    const int32 at = Along(p);
    const XRect thumb = ThumbRect(value);
    const int32 thumbStart = horizontal ? thumb.left : thumb.top;
    const int32 thumbEnd = horizontal ? thumb.right : thumb.bottom;
    // The thumb is tested before the arrows. An empty thumb, as on an empty track, has equal ends
    // and is never hit.
    if (at >= thumbStart && at < thumbEnd) return XScrollBarPart::kThumb;
    // An arrow that holds its edge holds the pixel past its square too.
    const int32 edge = edition.arrowsHoldTheirEdge ? 1 : 0;
    const XRect e = EndArrowRect();
    if (at >= (horizontal ? e.left : e.top) && at < (horizontal ? e.right : e.bottom) + edge)
        return XScrollBarPart::kEndArrow;
    const XRect s = StartArrowRect();
    if (at >= (horizontal ? s.left : s.top) && at < (horizontal ? s.right : s.bottom) + edge)
        return XScrollBarPart::kStartArrow;
    // Points off the bar end up here as well: before its start they count as the track before the
    // thumb, past its end as the track after.
    return at >= thumbEnd ? XScrollBarPart::kTrackAfter : XScrollBarPart::kTrackBefore;
}

int32 XScrollBarGeometry::ValueAt(const XPoint& p, const XPoint& grab) const {
    int32 trackStart = 0;
    int32 trackEnd = 0;
    TrackSpan(trackStart, trackEnd);
    const int32 pixels = trackEnd - trackStart;
    const int32 h = ThumbLength(pixels);
    // The extra pixel can make travel 1 when the thumb exactly fills the track, so the free pixels
    // are tested on their own below, besides travel.
    const int64 travel = Travel(pixels, h);
    const int64 range = static_cast<int64>(maximum) - minimum;
    // A thumb that fills its track has nowhere to go.
    if (pixels - h <= 0 || travel <= 0 || range <= 0) return minimum;
    const int64 along = horizontal ? static_cast<int64>(p.x) - grab.x : static_cast<int64>(p.y) - grab.y;
    // Continuing the numbers in ThumbRect, 76 pixels along give (76 * 1000 + 151) / 152 = 500.
    // Rounding up matters: at 1 pixel the result is 7, since value 6 would still put the thumb at
    // pixel 0.
    const int64 pos = std::clamp<int64>(along - trackStart, 0, travel);
    // The inverse of the thumb's placement: the least value whose thumb starts there (or
    // past it, where no value puts the thumb on every pixel).
    const int64 v = minimum + (pos * range + travel - 1) / travel;
    return static_cast<int>(std::clamp<int64>(v, minimum, maximum));
}

const char* const kXImageBarPictures[2][8] = {
    // vertical
    {"Widgets\\scrollBars\\vertScroll\\vertScrollBtmArrow.png",
     "Widgets\\scrollBars\\vertScroll\\vertScrollBtmArrowLit.png",
     "Widgets\\scrollBars\\vertScroll\\vertScrollTopArrow.png",
     "Widgets\\scrollBars\\vertScroll\\vertScrollTopArrowLit.png",
     "Widgets\\scrollBars\\vertScroll\\vertScrollMidTile.png", "Widgets\\scrollBars\\vertScroll\\verScrollNubTop.png",
     "Widgets\\scrollBars\\vertScroll\\verScrollNubBtm.png",
     "Widgets\\scrollBars\\vertScroll\\verScrollNubMidTiler.png"},
    // horizontal
    {"Widgets\\scrollBars\\horizScroll\\horizScrollRightArrow.png",
     "Widgets\\scrollBars\\horizScroll\\horizScrollRightArrowLit.png",
     "Widgets\\scrollBars\\horizScroll\\horizScrollLeftArrow.png",
     "Widgets\\scrollBars\\horizScroll\\horizScrollLeftArrowLit.png",
     "Widgets\\scrollBars\\horizScroll\\horizScrollMidTile.png",
     "Widgets\\scrollBars\\horizScroll\\horizScrollNubLeft.png",
     "Widgets\\scrollBars\\horizScroll\\horizScrollNubRight.png",
     "Widgets\\scrollBars\\horizScroll\\horizScrollNubMidTile.png"},
};

namespace {

// Pixel counts worked out in floating point are held to this before they become integers.
constexpr double kPixelLimit = 1.0e8;

// Converting a double outside the integer's range is undefined in C++, so the value is limited
// before the cast, which then drops the fraction towards zero.
int32 ToPixels(double v) {
    if (!(v == v)) return 0;  // NaN
    return static_cast<int32>(std::clamp(v, -kPixelLimit, kPixelLimit));
}

}  // namespace

XRect XImageBarGeometry::StartArrowRect() const {
    // This empty rectangle sits at 0, 0 and not at the bar's own start, so TrackRect must not take
    // its edges when there are no buttons.
    if (!buttons) return XRect(0, 0, 0, 0);
    const XRect b = bounds;
    XRect r = b;
    if (arrowPictureLength > 0) {
        if (horizontal)
            r.right = b.left + arrowPictureLength;
        else
            r.bottom = b.top + arrowPictureLength;
    } else if (horizontal) {
        r.right = b.left + std::abs(b.bottom - b.top);
    } else {
        r.bottom = b.top + std::abs(b.right - b.left);
    }
    r.Intersect(r, b);
    return r;
}

XRect XImageBarGeometry::EndArrowRect() const {
    if (!buttons) return XRect(0, 0, 0, 0);
    const XRect b = bounds;
    XRect r = b;
    if (arrowPictureLength > 0) {
        if (horizontal)
            r.left = b.right - arrowPictureLength;
        else
            r.top = b.bottom - arrowPictureLength;
    } else if (horizontal) {
        r.left = b.right - std::abs(b.bottom - b.top);
    } else {
        r.top = b.bottom - std::abs(b.right - b.left);
    }
    r.Intersect(r, b);
    return r;
}

XRect XImageBarGeometry::TrackRect() const {
    const XRect b = bounds;
    if (!buttons) return b;
    const XRect s = StartArrowRect();
    const XRect e = EndArrowRect();
    XRect r = b;
    if (horizontal) {
        r.left = s.right;
        r.right = e.left;
    } else {
        r.top = s.bottom;
        r.bottom = e.top;
    }
    r.Intersect(r, b);
    // Arrows that overlap in a short bar leave an empty track.
    if (r.right < r.left) r.right = r.left;
    // NubRect and UnitsPerPixel take the absolute length of the track, which would make an
    // inverted one look real, and std::clamp in NubRect needs its low bound not above its high
    // one.
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

XRect XImageBarGeometry::NubRect() const {
    const XRect t = TrackRect();
    double total = this->total;
    double visible = end - start;
    // An empty visible range counts as one unit. Without a target (0, 0 and 1) the nub therefore
    // fills the track.
    if (visible == 0.0) visible = 1.0;
    if (total <= 0.0) total = visible;
    const double scale = total != 0.0 ? 1.0 / total : 1.0;
    const int32 length = horizontal ? std::abs(t.right - t.left) : std::abs(t.bottom - t.top);
    // On a track of 200 pixels, a range of 250 .. 500 out of 1000 gives a size of 50 and an offset
    // of 50.
    int32 size = ToPixels(length * visible * scale);
    const int32 offset = start == 0.0 ? 0 : ToPixels(length * start * scale);
    size = std::max(size, 24);

    const int32 trackStart = horizontal ? t.left : t.top;
    const int32 trackEnd = horizontal ? t.right : t.bottom;
    int32 nubStart = trackStart + offset;
    int32 nubEnd = nubStart + size;
    // Raising a small nub to 24 pixels can push it past the end, so it is moved back whole. On a
    // 100 pixel track, 950 .. 1000 of 1000 gives offset 95 and size 5, raised to 24, and the nub
    // lies at 76 .. 100.
    if (nubEnd > trackEnd) {
        nubEnd = trackEnd;
        nubStart = offset < 0 ? trackStart : trackEnd - size;
    }
    // A range that starts below zero keeps its nub size at the track's start. A track shorter than
    // the nub also comes through here, and the clamps below then cut the nub to the whole track.
    if (nubStart < trackStart) {
        nubStart = trackStart;
        nubEnd = trackStart + size;
    }
    nubStart = std::clamp(nubStart, trackStart, trackEnd);
    nubEnd = std::clamp(nubEnd, trackStart, trackEnd);
    return horizontal ? XRect(nubStart, t.top, nubEnd, t.bottom) : XRect(t.left, nubStart, t.right, nubEnd);
}

double XImageBarGeometry::UnitsPerPixel() const {
    const XRect t = TrackRect();
    const int32 length = horizontal ? std::abs(t.right - t.left) : std::abs(t.bottom - t.top);
    if (length == 0) return 1.0;
    // This goes by the whole track, not by the nub's free travel: 1000 units on 200 pixels make 5
    // units per pixel.
    return total / length;
}

int32 XImageBarGeometry::StartArrowLength() const {
    const XRect s = StartArrowRect();
    return horizontal ? s.right - s.left : s.bottom - s.top;
}

int32 XImageBarGeometry::HitTest(const XPoint& p, bool resizable) const {
    const XRect nub = NubRect();
    if (resizable) {
        const int32 a = Along(p);
        const int32 c = Across(p);
        const int32 acrossLow = horizontal ? nub.top : nub.left;
        const int32 acrossHigh = horizontal ? nub.bottom : nub.right;
        const int32 startEdge = horizontal ? nub.left : nub.top;
        const int32 endEdge = horizontal ? nub.right : nub.bottom;
        if (c >= acrossLow && c <= acrossHigh) {
            // The edge bands reach 5 pixels to either side and come before the nub's body. On a 24
            // pixel nub, places 6 to 18 are left for the body; where the bands of a very short nub
            // meet, the start edge wins.
            if (a >= startEdge - 5 && a <= startEdge + 5) return kScrollPartNubStart;
            if (a >= endEdge - 5 && a <= endEdge + 5) return kScrollPartNubEnd;
        }
    }
    return nub.Contains(p.x, p.y) ? kScrollPartNub : kScrollPartNone;
}

void XScrollBarKeys::Read(const XMessage& attrs, XParam* bound) {
    if (attrs.FindBool("horizontal", &horizontal) != kXOk) horizontal = false;
    int32 v = 0;
    minimum = attrs.FindInt32("min", &v) == kXOk ? v : 0;
    maximum = attrs.FindInt32("max", &v) == kXOk ? v : 0;
    smallStep = attrs.FindInt32("smallstep", &v) == kXOk && v > 0 ? v : 1;
    // Unlike the small step, a negative big step is kept.
    bigStep = attrs.FindInt32("bigstep", &v) == kXOk && v != 0 ? v : 10;
    // The cap is applied while the count is unsigned, so a large one cannot turn negative in the
    // cast. A bound parameter overrides "max" even when the template has it.
    if (bound) maximum = static_cast<int32>(std::min<uint32>(bound->StepCount(), 0x7FFFFFFF));
    const char* name = nullptr;
    // An empty name is skipped without ending the list; the first index not found ends it. Names
    // are added to what targetNames already holds.
    for (int32 i = 0; attrs.FindString("scrolltarget", &name, i) == kXOk; ++i) {
        if (!name || !*name) continue;
        if (targetNames.Length() > 0) targetNames += ",";
        targetNames += name;
    }
}
