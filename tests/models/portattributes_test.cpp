// The drawing state a port keeps: saving and putting back the clip, origin and font around
// nested drawing, and the reset, both going through the port's own SetClip.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "models/XPortAttributes.h"

namespace {

// These tests check which parts of a port's drawing state survive a save and restore or a reset,
// using two small ports that differ only in what their SetClip does. One stores and logs each
// clip, so a test can count the calls and compare their arguments; the other drops the clip and
// only counts. Together they show that the base class hands the clip to the virtual SetClip, while
// it puts the origin and font back itself. The logs are emptied just before the call under test,
// so that only its own clips are counted.
struct FakeFont {
    int id = 0;
};

// A port over a handle clip that records every clip it is given, in order.
class HandlePort : public XPortAttributes<FakeFont, uint32> {
public:
    struct ClipCall {
        uint32 clip;
        int32 dx;
        int32 dy;
    };
    void SetClip(uint32 clip, int32 dx, int32 dy) override {
        // The override has to store the clip and both offsets itself, because restoring and
        // resetting rely on it for that; without these lines ClipOffsetX and ClipOffsetY would
        // keep their old values.
        clip_ = clip;
        clipX_ = dx;
        clipY_ = dy;
        calls.push_back({clip, dx, dy});
    }
    uint32 Clip() const { return clip_; }
    uint8 Opacity() const { return opacity_; }
    // Lets the reset test move the opacity away from its default of 255.
    void SetOpacity(uint8 value) { opacity_ = value; }

    std::vector<ClipCall> calls;
};

// A port over a borrowed region pointer that, like a port outside a paint, keeps no clip.
class RegionPort : public XPortAttributes<FakeFont, int*> {
public:
    // Nothing is stored, so the clip stays null, and the counter is the only trace that the call
    // arrived.
    void SetClip(int*, int32, int32) override { ++ignored; }
    int* Clip() const { return clip_; }
    int ignored = 0;
};

}  // namespace

TEST(PortAttributes, DefaultsAreOpaqueBlackWithoutClipFontOrOffsets) {
    HandlePort port;
    EXPECT_EQ(port.ForeColor(), XColor(0, 0, 0, 255));
    EXPECT_EQ(port.BackColor(), XColor(0, 0, 0, 255));
    EXPECT_EQ(port.Font(), nullptr);
    EXPECT_EQ(port.Clip(), 0u);
    EXPECT_EQ(port.Opacity(), 255);
    const XRect bounds = port.Bounds();
    // An OR of integers is 0 only when each of them is 0, so one check covers all four edges.
    EXPECT_EQ(bounds.left | bounds.top | bounds.right | bounds.bottom, 0);
    EXPECT_EQ(port.OriginX() | port.OriginY() | port.PenX() | port.PenY(), 0);
    EXPECT_EQ(port.ClipOffsetX() | port.ClipOffsetY(), 0);
}

TEST(PortAttributes, RestoreGoesThroughSetClipAndPutsBackOriginAndFont) {
    FakeFont a{1}, b{2};
    struct Case {
        uint32 clip;
        int32 clipX, clipY, originX, originY;
        FakeFont* font;
    };
    // The row of extreme values must come back bit for bit, which would fail if an offset or
    // origin were added to or negated on the way.
    const Case cases[] = {
        {0, 0, 0, 0, 0, nullptr},
        {7, 3, -4, 10, 20, &a},
        {0xFFFFFFFFu, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, &b},
        {42, 0, 0, -1, -1, nullptr},
    };
    for (const Case& c : cases) {
        // A new port for each row keeps one row's state out of the next.
        HandlePort port;
        port.SetClip(c.clip, c.clipX, c.clipY);
        port.SetOrigin(c.originX, c.originY);
        port.SetFont(c.font);
        XPortAttributes<FakeFont, uint32>::State saved;
        port.SaveAttributes(saved);

        // Drawing in between changes everything the state holds, and more.
        port.SetClip(99, 5, 5);
        port.SetOrigin(123, 456);
        // Takes a font other than the saved one, b for a and a otherwise; with the same font the
        // check after the restore would pass even if nothing had been put back.
        port.SetFont(&a == c.font ? &b : &a);
        port.MoveTo(8, 9);
        port.SetForeColor(XColor(1, 2, 3, 4));
        // Drops the two clips set so far, so the count of one below belongs to RestoreAttributes
        // alone.
        port.calls.clear();

        port.RestoreAttributes(saved);
        // An ASSERT, since the next lines read calls[0], which must exist.
        ASSERT_EQ(port.calls.size(), 1u) << "clip " << c.clip;
        EXPECT_EQ(port.calls[0].clip, c.clip);
        EXPECT_EQ(port.calls[0].dx, c.clipX);
        EXPECT_EQ(port.calls[0].dy, c.clipY);
        EXPECT_EQ(port.ClipOffsetX(), c.clipX);
        EXPECT_EQ(port.ClipOffsetY(), c.clipY);
        EXPECT_EQ(port.OriginX(), c.originX);
        EXPECT_EQ(port.OriginY(), c.originY);
        EXPECT_EQ(port.Font(), c.font);
        // The pen and the colours are not part of the state.
        EXPECT_EQ(port.PenX(), 8);
        EXPECT_EQ(port.PenY(), 9);
        EXPECT_EQ(port.ForeColor(), XColor(1, 2, 3, 4));
    }
}

TEST(PortAttributes, ResetClearsClipOriginAndOpacityAndKeepsTheRest) {
    FakeFont font{3};
    HandlePort port;
    // Everything is moved off its default first, so that a cleared value can be told from one that
    // was never set.
    port.SetClip(5, 6, 7);
    port.SetOrigin(-10, 10);
    port.SetOpacity(40);
    port.SetFont(&font);
    port.SetBackColor(XColor(9, 8, 7, 6));
    port.MoveTo(1, 2);
    port.calls.clear();

    port.ResetAttributes();
    ASSERT_EQ(port.calls.size(), 1u);
    EXPECT_EQ(port.calls[0].clip, 0u);
    EXPECT_EQ(port.calls[0].dx | port.calls[0].dy, 0);
    EXPECT_EQ(port.OriginX() | port.OriginY(), 0);
    EXPECT_EQ(port.Opacity(), 255);
    EXPECT_EQ(port.Font(), &font);
    EXPECT_EQ(port.BackColor(), XColor(9, 8, 7, 6));
    EXPECT_EQ(port.PenX(), 1);
    EXPECT_EQ(port.PenY(), 2);
}

TEST(PortAttributes, APortThatIgnoresTheClipStillGetsOriginAndFontBack) {
    FakeFont font{4};
    int region = 0;
    RegionPort port;
    // The state is filled by hand, because this port keeps no clip that saving could pick up.
    XPortAttributes<FakeFont, int*>::State state;
    state.clip = &region;
    state.clipX = 2;
    state.originX = 11;
    state.originY = 12;
    state.font = &font;

    port.RestoreAttributes(state);
    EXPECT_EQ(port.ignored, 1);
    // The state held a region and an offset of 2, yet the port shows neither, so RestoreAttributes
    // does not write the clip fields past SetClip.
    EXPECT_EQ(port.Clip(), nullptr);
    EXPECT_EQ(port.ClipOffsetX(), 0);
    EXPECT_EQ(port.OriginX(), 11);
    EXPECT_EQ(port.OriginY(), 12);
    EXPECT_EQ(port.Font(), &font);
}
