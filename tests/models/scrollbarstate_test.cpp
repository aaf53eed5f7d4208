// The state both editions of the bitmap scroll bar keep: a fresh bar, a template's keys,
// the range a value is held to, the auto-repeat of a held arrow or track, and a release.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/XMessage.h"
#include "models/XScrollBarGeometry.h"

namespace {

TEST(ScrollBarState, TemplatesResetTheBarAndGatherTargetNames) {
    XScrollBarState s;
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
    XScrollBarState s;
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
    XScrollBarState s;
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

TEST(ScrollBarState, PressesDragStepOrPageByTheEditionsRules) {
    // A vertical bar of 16 x 200: arrows 0..16 and 184..200, a track of 168 and a thumb of
    // 16 (a tenth of it) at 16..32 for the value 0 of 0..1000.
    const XScrollBarPressRules qtRules{false, false};
    const XScrollBarPressRules juceRules{true, true};
    const struct {
        XPoint p;
        int32 value;
        const XScrollBarPressRules* rules;
        bool repeats;
        int64 step;  // INT64_MIN: no step
        bool forward, backward, dragging, changed;
        int32 repeatSteps;
    } cases[] = {
        {XPoint(8, 20), 0, &qtRules, false, INT64_MIN, false, false, true, false, 1},
        {XPoint(8, 190), 0, &qtRules, true, 3, true, false, false, false, 1},
        {XPoint(8, 190), 0, &juceRules, true, 3, true, false, false, true, 1},
        // The backward arrow steps only above 1, and is held either way.
        {XPoint(8, 5), 1, &qtRules, true, INT64_MIN, false, true, false, false, 1},
        {XPoint(8, 5), 1, &juceRules, true, INT64_MIN, false, true, false, false, 1},
        {XPoint(8, 5), 2, &qtRules, true, -1, false, true, false, false, 1},
        // The thumb's last pixel is the thumb's in both editions (a rectangle holds its
        // bottom edge); past the thumb, on either side, the track pages by ten small steps
        // towards the pointer by either edition's rule.
        {XPoint(8, 32), 0, &qtRules, false, INT64_MIN, false, false, true, false, 1},
        {XPoint(8, 32), 0, &juceRules, false, INT64_MIN, false, false, true, false, 1},
        {XPoint(8, 100), 0, &qtRules, true, 30, true, false, false, false, 10},
        {XPoint(8, 33), 0, &qtRules, true, 30, true, false, false, false, 10},
        {XPoint(8, 33), 0, &juceRules, true, 30, true, false, false, true, 10},
        {XPoint(8, 100), 1000, &qtRules, true, 970, false, true, false, false, 10},
    };
    for (const auto& c : cases) {
        XScrollBarState s;
        s.smallStep = 3;
        s.repeatRamp = 60;
        const XScrollBarGeometry& g = s.Geometry(XRect(0, 0, 16, 200), 0);
        int64 stepped = INT64_MIN;
        const bool repeats = s.Press(g, c.p, c.value, *c.rules, [&](int64 next) {
            stepped = next;
            s.changed = true;  // as the bar marks a changed value
        });
        const std::string at = std::to_string(c.p.y) + " at " + std::to_string(c.value);
        EXPECT_EQ(repeats, c.repeats) << at;
        EXPECT_EQ(stepped, c.step) << at;
        EXPECT_EQ(s.forwardHeld, c.forward) << at;
        EXPECT_EQ(s.backwardHeld, c.backward) << at;
        EXPECT_EQ(s.dragging, c.dragging) << at;
        EXPECT_EQ(s.changed, c.changed) << at;
        EXPECT_EQ(s.repeatSteps, c.repeatSteps) << at;
        EXPECT_EQ(s.repeatRamp, c.repeats ? 0 : 60) << at;
        if (c.dragging) {
            EXPECT_EQ(s.grab, XPoint(8, c.p.y - 16)) << at;
        }
    }
}

TEST(ScrollBarState, TargetNamesAndAnEmptyRangeTakenFromATarget) {
    XScrollBarState s;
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
