// The state both editions of the bitmap scroll bar keep: a fresh bar, a template's keys,
// the range a value is held to, where the track and thumb lie and which part a press is on
// by each layout the editions choose, the auto-repeat of a held arrow or track, and a
// release.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/XMessage.h"
#include "models/XScrollBarEdition.h"
#include "models/XScrollBarGeometry.h"
#include "models/XScrollBarState.h"

namespace {

// The two layouts the editions choose between: arrows that hold the pixel past their squares
// with a thumb that ends with the track at the maximum, and arrows that are just their squares
// with a thumb that travels one pixel further; each with the other rule for the release.
constexpr XScrollBarEdition kEdgeArrows{
    .arrowsHoldTheirEdge = true,
    .thumbTravelsOnePixelMore = false,
    .firstStepIsChange = false,
};
constexpr XScrollBarEdition kSquareArrows{
    .arrowsHoldTheirEdge = false,
    .thumbTravelsOnePixelMore = true,
    .firstStepIsChange = true,
};

TEST(ScrollBarState, TemplatesResetTheBarAndGatherTargetNames) {
    XScrollBarState s(kEdgeArrows);
    s.dragging = s.changed = s.forwardHeld = true;
    s.repeatSteps = 10;
    s.repeatRamp = 80;
    s.thumbProportion = 0.5f;

    XMessage first;
    first.AddBool("horizontal", true);
    first.AddInt32("min", 2);
    first.AddInt32("max", 300);
    first.AddInt32("smallstep", 0);
    first.AddString("scrolltarget", "rows");
    XScrollBarKeys keys;
    keys.Read(first, nullptr);
    s.Configure(keys);
    EXPECT_TRUE(s.horizontal);
    EXPECT_EQ(s.minimum, 2);
    EXPECT_EQ(s.maximum, 300);
    EXPECT_EQ(s.smallStep, 1);
    EXPECT_EQ(s.bigStep, 10);
    EXPECT_FLOAT_EQ(s.thumbProportion, 0.1f);
    EXPECT_EQ(s.repeatSteps, 1);
    EXPECT_EQ(s.repeatRamp, 0);
    EXPECT_FALSE(s.dragging || s.changed || s.forwardHeld || s.backwardHeld);

    XMessage second;
    second.AddString("scrolltarget", "header");
    second.AddString("scrolltarget", "");
    second.AddString("scrolltarget", "footer");
    XScrollBarKeys more;
    more.Read(second, nullptr);
    s.Configure(more);
    EXPECT_FALSE(s.horizontal);
    EXPECT_EQ(s.maximum, 0);
    EXPECT_STREQ(s.targetNames.CStr(), "rows,header,footer");

    // A template without targets adds no empty name.
    s.Configure(XScrollBarKeys());
    EXPECT_STREQ(s.targetNames.CStr(), "rows,header,footer");
}

TEST(ScrollBarState, ValuesAreHeldToTheRange) {
    XScrollBarState s(kEdgeArrows);
    s.maximum = 100;
    const struct {
        int32 v, held;
    } cases[] = {{-5, 0}, {0, 0}, {50, 50}, {100, 100}, {101, 100}, {INT32_MIN, 0}, {INT32_MAX, 100}};
    for (const auto& c : cases) EXPECT_EQ(s.Held(c.v), c.held) << c.v;
    // A negative maximum holds every value at 0.
    s.maximum = -3;
    EXPECT_EQ(s.Held(10), 0);
    EXPECT_EQ(s.Held(-10), 0);

    const XScrollBarGeometry g = s.Geometry(XRect(0, 0, 16, 200), 30);
    EXPECT_EQ(g.bounds, XRect(0, 0, 16, 200));
    EXPECT_EQ(g.maximum, -3);
    EXPECT_EQ(g.thumbPictureLength, 30);
    EXPECT_FALSE(g.horizontal);
}

TEST(ScrollBarState, RepeatsStepAndSpeedUpUntilReleased) {
    XScrollBarState s(kEdgeArrows);
    s.smallStep = 3;
    int64 next = 0;
    // Nothing held: no repeat, and the ramp stays.
    EXPECT_FALSE(s.Repeat(10, next));
    EXPECT_EQ(s.repeatRamp, 0);

    // The track held forward pages by ten small steps; the ramp grows by 20 up to 180.
    s.forwardHeld = true;
    s.repeatSteps = 10;
    const int32 ramps[] = {20, 40, 60, 80, 100, 120, 140, 160, 180, 180};
    int32 value = 0;
    for (int32 ramp : ramps) {
        ASSERT_TRUE(s.Repeat(value, next));
        EXPECT_EQ(next, value + 30);
        EXPECT_EQ(s.repeatRamp, ramp);
        value = int32(next);
    }
    // Far steps are not cut here: the bar holds the value to its range.
    ASSERT_TRUE(s.Repeat(INT32_MAX, next));
    EXPECT_EQ(next, int64(INT32_MAX) + 30);

    // Held backward, the repeats stop at 0.
    s.forwardHeld = false;
    s.backwardHeld = true;
    s.repeatSteps = 1;
    ASSERT_TRUE(s.Repeat(1, next));
    EXPECT_EQ(next, -2);
    EXPECT_FALSE(s.Repeat(0, next));

    // A release lets go of everything and tells whether the value changed.
    s.dragging = true;
    s.repeatSteps = 10;
    EXPECT_FALSE(s.Release());
    EXPECT_FALSE(s.dragging || s.forwardHeld || s.backwardHeld);
    EXPECT_EQ(s.repeatSteps, 1);
    s.changed = true;
    EXPECT_TRUE(s.Release());
}

// Thumbs as the pixels they cover (first .. last), with the track, for bars of both layouts.
TEST(ScrollBarGeometry, TracksAndThumbsByEachLayout) {
    const struct {
        const char* what;
        const XScrollBarEdition* edition;
        XRect bounds;
        bool horizontal;
        int32 minimum, maximum, picture;
        int64 value;
        int32 trackFirst, trackLast, thumbFirst, thumbLast;  // thumbLast < thumbFirst: none
    } cases[] = {
        // 20 x 200: arrows 0..19 and 180..199. With edge arrows the track is 21..179 (159
        // pixels, a thumb of 15, 144 pixels of travel); with square arrows 20..179 (160
        // pixels, a thumb of 16, 145 pixels of travel, its last pixel cut at the maximum).
        {"edge, 0", &kEdgeArrows, XRect(0, 0, 20, 200), false, 0, 1000, 0, 0, 21, 179, 21, 35},
        {"edge, middle", &kEdgeArrows, XRect(0, 0, 20, 200), false, 0, 1000, 0, 500, 21, 179, 93, 107},
        {"edge, 501", &kEdgeArrows, XRect(0, 0, 20, 200), false, 0, 1000, 0, 501, 21, 179, 93, 107},
        {"edge, 507", &kEdgeArrows, XRect(0, 0, 20, 200), false, 0, 1000, 0, 507, 21, 179, 94, 108},
        {"edge, maximum", &kEdgeArrows, XRect(0, 0, 20, 200), false, 0, 1000, 0, 1000, 21, 179, 165, 179},
        {"square, 0", &kSquareArrows, XRect(0, 0, 20, 200), false, 0, 1000, 0, 0, 20, 179, 20, 35},
        {"square, middle", &kSquareArrows, XRect(0, 0, 20, 200), false, 0, 1000, 0, 500, 20, 179, 92, 107},
        {"square, maximum", &kSquareArrows, XRect(0, 0, 20, 200), false, 0, 1000, 0, 1000, 20, 179, 165, 179},
        {"edge, horizontal", &kEdgeArrows, XRect(0, 0, 200, 20), true, 0, 1000, 0, 500, 21, 179, 93, 107},
        {"square, horizontal", &kSquareArrows, XRect(0, 0, 200, 20), true, 0, 1000, 0, 500, 20, 179, 92, 107},
        {"edge, moved bar", &kEdgeArrows, XRect(5, 40, 25, 240), false, 0, 1000, 0, 500, 61, 219, 133, 147},
        // A range that does not start at 0.
        {"edge, range 100 .. 200", &kEdgeArrows, XRect(0, 0, 20, 200), false, 100, 200, 0, 150, 21, 179, 93, 107},
        // A thumb picture sets the length.
        {"edge, picture", &kEdgeArrows, XRect(0, 0, 20, 200), false, 0, 1000, 30, 500, 21, 179, 85, 114},
        {"square, picture", &kSquareArrows, XRect(0, 0, 20, 200), false, 0, 1000, 30, 1000, 20, 179, 151, 179},
        // A short track: a tenth would be 5 pixels, the thumb is 12.
        {"edge, 12 at least", &kEdgeArrows, XRect(0, 0, 20, 100), false, 0, 1000, 0, 1000, 21, 79, 68, 79},
        {"square, 12 at least", &kSquareArrows, XRect(0, 0, 20, 100), false, 0, 1000, 0, 0, 20, 79, 20, 31},
        // An empty range: the whole track. A value below the range: nothing left of it.
        {"edge, empty range", &kEdgeArrows, XRect(0, 0, 20, 200), false, 50, 50, 0, 50, 21, 179, 21, 179},
        {"edge, below the range", &kEdgeArrows, XRect(0, 0, 20, 200), false, 100, 200, 0, 0, 21, 179, 21, 20},
        // Arrows that meet leave no track and no thumb.
        {"edge, no track", &kEdgeArrows, XRect(0, 0, 20, 40), false, 0, 1000, 0, 500, 21, 20, 21, 20},
        {"square, no track", &kSquareArrows, XRect(0, 0, 20, 40), false, 0, 1000, 0, 500, 20, 19, 20, 19},
    };
    for (const auto& c : cases) {
        XScrollBarState s(*c.edition);
        s.Reset(c.horizontal);
        s.minimum = c.minimum;
        s.maximum = c.maximum;
        const XScrollBarGeometry& g = s.Geometry(c.bounds, c.picture);
        const XRect track = g.TrackRect();
        const XRect thumb = g.ThumbRect(c.value);
        EXPECT_EQ(c.horizontal ? track.left : track.top, c.trackFirst) << c.what;
        EXPECT_EQ((c.horizontal ? track.right : track.bottom) - 1, c.trackLast) << c.what;
        EXPECT_EQ(c.horizontal ? thumb.left : thumb.top, c.thumbFirst) << c.what;
        EXPECT_EQ((c.horizontal ? thumb.right : thumb.bottom) - 1, c.thumbLast) << c.what;
        // Across the bar the thumb takes the bar's whole thickness.
        EXPECT_EQ(c.horizontal ? XPoint(thumb.top, thumb.bottom) : XPoint(thumb.left, thumb.right),
                  c.horizontal ? XPoint(c.bounds.top, c.bounds.bottom) : XPoint(c.bounds.left, c.bounds.right))
            << c.what;
    }
}

// Presses on the pixels at the edges of the arrows, the track and the thumb.
TEST(ScrollBarGeometry, PressesAtThePartsEdges) {
    using P = XScrollBarPart;
    const struct {
        const XScrollBarEdition* edition;
        int64 value;
        int32 along;
        XScrollBarPart part;
    } cases[] = {
        // Edge arrows at 500: the thumb is 93 .. 107.
        {&kEdgeArrows, 500, 93, P::kThumb},
        {&kEdgeArrows, 500, 107, P::kThumb},
        {&kEdgeArrows, 500, 92, P::kTrackBefore},
        {&kEdgeArrows, 500, 108, P::kTrackAfter},
        {&kEdgeArrows, 500, 0, P::kStartArrow},
        {&kEdgeArrows, 500, 19, P::kStartArrow},
        {&kEdgeArrows, 500, 20, P::kStartArrow},
        {&kEdgeArrows, 500, 21, P::kTrackBefore},
        {&kEdgeArrows, 500, 179, P::kTrackAfter},
        {&kEdgeArrows, 500, 180, P::kEndArrow},
        {&kEdgeArrows, 500, 199, P::kEndArrow},
        {&kEdgeArrows, 0, 21, P::kThumb},
        {&kEdgeArrows, 0, 35, P::kThumb},
        {&kEdgeArrows, 0, 36, P::kTrackAfter},
        {&kEdgeArrows, 1000, 164, P::kTrackBefore},
        {&kEdgeArrows, 1000, 179, P::kThumb},
        // Square arrows at 500: the thumb is 92 .. 107.
        {&kSquareArrows, 500, 92, P::kThumb},
        {&kSquareArrows, 500, 107, P::kThumb},
        {&kSquareArrows, 500, 91, P::kTrackBefore},
        {&kSquareArrows, 500, 108, P::kTrackAfter},
        {&kSquareArrows, 500, 19, P::kStartArrow},
        {&kSquareArrows, 500, 20, P::kTrackBefore},
        {&kSquareArrows, 500, 179, P::kTrackAfter},
        {&kSquareArrows, 500, 180, P::kEndArrow},
        {&kSquareArrows, 0, 20, P::kThumb},
        {&kSquareArrows, 1000, 179, P::kThumb},
        {&kSquareArrows, 1000, 164, P::kTrackBefore},
    };
    for (const auto& c : cases) {
        for (const bool horizontal : {false, true}) {
            XScrollBarState s(*c.edition);
            s.Reset(horizontal);
            const XScrollBarGeometry& g = s.Geometry(horizontal ? XRect(0, 0, 200, 20) : XRect(0, 0, 20, 200), 0);
            // Across the bar, anywhere on it.
            for (const int32 across : {0, 10, 19}) {
                const XPoint p = horizontal ? XPoint(c.along, across) : XPoint(across, c.along);
                EXPECT_EQ(g.PartAt(p, c.value), c.part)
                    << c.along << " at " << c.value << (horizontal ? " horizontal" : " vertical");
            }
        }
    }
}

// A drag puts the thumb under the pointer again, in both layouts, and stops at the ends.
TEST(ScrollBarGeometry, DragsInvertThePlacement) {
    for (const XScrollBarEdition* edition : {&kEdgeArrows, &kSquareArrows}) {
        XScrollBarState s(*edition);
        s.Reset(false);
        const XScrollBarGeometry& g = s.Geometry(XRect(0, 0, 20, 200), 0);
        for (int64 v = 0; v <= 1000; v += 7) {
            const XRect thumb = g.ThumbRect(v);
            // Taken 3 pixels into the thumb, and put back there: the same place.
            const int32 back = g.ValueAt(XPoint(10, thumb.top + 3), XPoint(0, 3));
            EXPECT_EQ(g.ThumbRect(back).top, thumb.top) << v;
        }
        EXPECT_EQ(g.ValueAt(XPoint(10, -500), XPoint(0, 0)), 0);
        EXPECT_EQ(g.ValueAt(XPoint(10, 500), XPoint(0, 0)), 1000);
    }
}

TEST(ScrollBarState, PressesDragStepOrPageByTheEditionsRules) {
    // A vertical bar of 16 x 200: arrows 0..15 and 184..199. Edge arrows: a track of 167
    // pixels from 17 and a thumb of 16 at 17..32 for the value 0 of 0..1000. Square arrows:
    // a track of 168 from 16, the thumb at 16..31.
    const struct {
        XPoint p;
        int32 value;
        const XScrollBarEdition* edition;
        bool repeats;
        int64 step;  // INT64_MIN: no step
        bool forward, backward, dragging, changed;
        int32 repeatSteps;
        int32 grabY;
    } cases[] = {
        {XPoint(8, 20), 0, &kEdgeArrows, false, INT64_MIN, false, false, true, false, 1, 3},
        {XPoint(8, 20), 0, &kSquareArrows, false, INT64_MIN, false, false, true, false, 1, 4},
        {XPoint(8, 190), 0, &kEdgeArrows, true, 3, true, false, false, false, 1, 0},
        {XPoint(8, 190), 0, &kSquareArrows, true, 3, true, false, false, true, 1, 0},
        // The backward arrow steps only above 1, and is held either way.
        {XPoint(8, 5), 1, &kEdgeArrows, true, INT64_MIN, false, true, false, false, 1, 0},
        {XPoint(8, 5), 1, &kSquareArrows, true, INT64_MIN, false, true, false, false, 1, 0},
        {XPoint(8, 5), 2, &kEdgeArrows, true, -1, false, true, false, false, 1, 0},
        // The pixel past the start arrow's square: the arrow's with edge arrows, the
        // thumb's with square arrows.
        {XPoint(8, 16), 0, &kEdgeArrows, true, INT64_MIN, false, true, false, false, 1, 0},
        {XPoint(8, 16), 0, &kSquareArrows, false, INT64_MIN, false, false, true, false, 1, 0},
        // The thumb's first and last pixels drag; the pixel past its last pages forward by
        // ten small steps, the pixel before its first backward.
        {XPoint(8, 17), 0, &kEdgeArrows, false, INT64_MIN, false, false, true, false, 1, 0},
        {XPoint(8, 32), 0, &kEdgeArrows, false, INT64_MIN, false, false, true, false, 1, 15},
        {XPoint(8, 31), 0, &kSquareArrows, false, INT64_MIN, false, false, true, false, 1, 15},
        {XPoint(8, 33), 0, &kEdgeArrows, true, 30, true, false, false, false, 10, 0},
        {XPoint(8, 32), 0, &kSquareArrows, true, 30, true, false, false, true, 10, 0},
        {XPoint(8, 100), 0, &kEdgeArrows, true, 30, true, false, false, false, 10, 0},
        // At 1000 the thumbs are 168..183 (edge) and 169..183, cut from 169..184 (square).
        {XPoint(8, 167), 1000, &kEdgeArrows, true, 970, false, true, false, false, 10, 0},
        {XPoint(8, 168), 1000, &kSquareArrows, true, 970, false, true, false, true, 10, 0},
        {XPoint(8, 100), 1000, &kEdgeArrows, true, 970, false, true, false, false, 10, 0},
    };
    for (const auto& c : cases) {
        XScrollBarState s(*c.edition);
        s.smallStep = 3;
        s.repeatRamp = 60;
        (void)s.Geometry(XRect(0, 0, 16, 200), 0);
        int64 stepped = INT64_MIN;
        const bool repeats = s.Press(c.p, c.value, [&](int64 next) {
            stepped = next;
            s.changed = true;  // as the bar marks a changed value
        });
        const std::string at = std::to_string(c.p.y) + " at " + std::to_string(c.value) +
                               (c.edition == &kEdgeArrows ? " (edge)" : " (square)");
        EXPECT_EQ(repeats, c.repeats) << at;
        EXPECT_EQ(stepped, c.step) << at;
        EXPECT_EQ(s.forwardHeld, c.forward) << at;
        EXPECT_EQ(s.backwardHeld, c.backward) << at;
        EXPECT_EQ(s.dragging, c.dragging) << at;
        EXPECT_EQ(s.changed, c.changed) << at;
        EXPECT_EQ(s.repeatSteps, c.repeatSteps) << at;
        EXPECT_EQ(s.repeatRamp, c.repeats ? 0 : 60) << at;
        if (c.dragging) {
            EXPECT_EQ(s.grab, XPoint(8, c.grabY)) << at;
        }
    }
}

// A value below the range's minimum on a bar whose thumb (a 30-pixel picture) is longer
// than its track pushes the thumb past the track's end, where nothing of it is left: a
// press on the track's last pixel lies before it and pages backward, towards the pointer.
TEST(ScrollBarState, AThumbPushedPastTheTrackPagesTowardsThePointer) {
    const struct {
        const XScrollBarEdition* edition;
        int32 maximum;
    } cases[] = {{&kEdgeArrows, 150}, {&kSquareArrows, 130}};
    for (const auto& c : cases) {
        XScrollBarState s(*c.edition);
        s.smallStep = 3;
        s.minimum = 100;
        s.maximum = c.maximum;
        const XScrollBarGeometry& g = s.Geometry(XRect(0, 0, 20, 60), 30);
        ASSERT_EQ(g.ThumbRect(0), XRect(0, 40, 20, 40)) << c.maximum;
        ASSERT_EQ(g.TrackRect().bottom, 40) << c.maximum;
        int64 stepped = 0;
        EXPECT_TRUE(s.Press(XPoint(10, 39), 0, [&](int64 next) { stepped = next; })) << c.maximum;
        EXPECT_EQ(stepped, -30) << c.maximum;
        EXPECT_TRUE(s.backwardHeld) << c.maximum;
    }
}

TEST(ScrollBarState, TargetNamesAndAnEmptyRangeTakenFromATarget) {
    XScrollBarState s(kEdgeArrows);
    s.targetNames = "rows,,header";
    std::string seen;
    s.ForEachTargetName([&](const XString& name) { seen += std::string(name.CStr()) + ";"; });
    EXPECT_EQ(seen, "rows;header;");

    s.maximum = 0;
    s.TakeRangeFrom(300, 120);
    EXPECT_EQ(s.maximum, 120);  // vertical: the height
    s.TakeRangeFrom(500, 500);  // set once
    EXPECT_EQ(s.maximum, 120);
    s.Reset(true);
    s.maximum = 0;
    s.TakeRangeFrom(300, 120);
    EXPECT_EQ(s.maximum, 300);
    EXPECT_EQ(s.RepeatDelay(), 200);
}

}  // namespace
