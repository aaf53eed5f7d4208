// The slider on JUCE: its geometry (thumb, travel, fractions, a thumb that fills the
// track), jumping and gripping drags, Shift swipes, keys, pictures and what it draws.
#include "widgets-juce/XSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <memory>

#include "JuceWidgetTestSupport.h"
#include "ParamTestSupport.h"
#include "core/XParam.h"

namespace {

using th::test::AddPicture;
using th::test::Pixel;

class JuceSlider : public th::test::JuceWidgetTest {
protected:
    XSlider* MakeSlider(XMessage attrs, XRect frame) { return Make<XSlider>(attrs, frame, true); }
};

TEST_F(JuceSlider, ThumbTravelAndFractionsFollowTheFrame) {
    std::unique_ptr<XView> made(XView::CreateView("slider"));
    EXPECT_NE(dynamic_cast<XSlider*>(made.get()), nullptr);

    // A vertical slider 100 high: a thumb of 25 (a quarter), a travel of 75.
    XSlider* v = MakeSlider(XMessage(0), XRect(10, 10, 30, 110));
    EXPECT_TRUE(v->IsVertical());
    EXPECT_EQ(v->StepCount(), 75u);
    EXPECT_EQ(v->ThumbRect(0), XRect(0, 75, 20, 100));
    EXPECT_EQ(v->ThumbRect(75), XRect(0, 0, 20, 25));
    EXPECT_EQ(v->ThumbRect(90), XRect(0, 0, 20, 25)) << "kept inside the track";
    EXPECT_TRUE(v->IsTransparent()) << "without a track picture";
    struct Case {
        int y;
        double fraction;
    } cases[] = {{0, 1.0}, {11, 1.0}, {50, 38.0 / 75}, {88, 0.0}, {99, 0.0}};
    for (const Case& c : cases) EXPECT_NEAR(v->FractionAt(XPoint(5, c.y)), c.fraction, 1e-9) << c.y;

    // Horizontal: a thumb of 15; "knoboffset" and "thumbheight" are for vertical thumbs.
    XSlider* h = MakeSlider(XMessage(0), XRect(10, 120, 125, 140));
    EXPECT_FALSE(h->IsVertical());
    EXPECT_EQ(h->StepCount(), 100u);
    EXPECT_EQ(h->ThumbRect(100), XRect(100, 0, 115, 20));
    EXPECT_NEAR(h->FractionAt(XPoint(57, 5)), (57 - 7.5) / 100, 1e-6);  // the thumb centred on x
    XMessage keys(0);
    keys.AddInt32("thumbheight", 40);
    keys.AddInt32("knoboffset", 3);
    XSlider* k = MakeSlider(keys, XRect(40, 10, 60, 110));
    EXPECT_EQ(k->StepCount(), 60u);
    EXPECT_EQ(k->ThumbRect(0), XRect(3, 60, 23, 100));

    // A thumb as long as the track has no travel: every point answers 0.
    XMessage full(0);
    full.AddInt32("thumbheight", 100);
    XSlider* f = MakeSlider(full, XRect(70, 10, 90, 110));
    EXPECT_EQ(f->StepCount(), 0u);
    for (int y : {0, 49, 50, 51, 99}) EXPECT_EQ(f->FractionAt(XPoint(5, y)), 0.0) << y;
    XMessage wide(0);
    wide.AddInt32("thumbheight", -7);  // negative: the default quarter
    EXPECT_EQ(MakeSlider(wide, XRect(100, 10, 120, 110))->StepCount(), 75u);
}

TEST_F(JuceSlider, TrackPressesJumpAndThumbPressesKeepTheirGrip) {
    XParamDesc row = th::test::ParamRow("Level", kXUnitInteger, 0, 75);
    XNumericParam level(&row);
    XSlider* s = MakeSlider(Bound(&level), XRect(10, 10, 30, 110));

    // On the track: the parameter jumps to the point at once.
    Press(s, 10, 30);
    EXPECT_TRUE(s->IsPressed());
    EXPECT_NEAR(level.Value(), 75.0 * 58 / 75, 1.0);
    Release(s, 10, 30);
    EXPECT_FALSE(s->IsPressed());

    // On the thumb: nothing moves until the drag, which keeps the grip under the pointer.
    level.SetValue(0, true);
    Press(s, 10, 95);
    EXPECT_EQ(level.Value(), 0.0);
    EXPECT_EQ(s->GrabOffset(), 87 - 95);
    for (int y : {80, 65, 40}) {
        Drag(s, 10, y);
        const XRect t = s->ThumbRect(s->Value());
        EXPECT_NEAR((t.top + t.bottom) / 2 - y, -8, 1) << y;
    }
    Release(s, 10, 40);

    // Without a parameter the thumb centres on the pointer, within the track.
    XSlider* own = MakeSlider(XMessage(0), XRect(40, 10, 60, 110));
    Press(own, 5, 50);
    EXPECT_EQ(own->Value(), 100 - 50 - 12);
    Drag(own, 5, 300);
    EXPECT_EQ(own->Value(), 0);
    Drag(own, 5, -300);
    EXPECT_EQ(own->Value(), 100);
    Release(own, 5, -300);

    // Ctrl resets the parameter and does not drag; a disabled slider does not drag.
    XParamDesc defRow = th::test::ParamRow("Def", kXUnitInteger, 0, 75, 20);
    XNumericParam def(&defRow);
    XSlider* d = MakeSlider(Bound(&def), XRect(70, 10, 90, 110));
    def.SetValue(60, true);
    input_.control = true;
    Press(d, 10, 90);
    EXPECT_FALSE(d->IsPressed());
    EXPECT_EQ(def.Value(), 20.0);
    Release(d, 10, 90);
    input_.control = false;
    d->SetEnabled(false);
    Press(d, 10, 90);
    EXPECT_FALSE(d->IsPressed());
}

TEST_F(JuceSlider, ShiftSwipesAndKeysStepWholeSteps) {
    XParamDesc row = th::test::ParamRow("Send", kXUnitInteger, 0, 29, 10);
    XNumericParam send(&row);
    XMessage attrs = Bound(&send);
    attrs.AddString("style", "swipeable");
    XSlider* s = MakeSlider(attrs, XRect(10, 10, 125, 30));  // travel 100: 0.3 steps a pixel

    input_.shift = true;
    Press(s, 40, 10);  // on the thumb: no jump
    EXPECT_EQ(root_.Container().SwipeSource(), s);
    Drag(s, 20, 10);
    EXPECT_EQ(send.Value(), 10.0) << "a Shift drag swipes and leaves the value";
    input_.shift = false;
    Drag(s, 57, 10);
    EXPECT_EQ(root_.Container().SwipeSource(), nullptr);
    EXPECT_NEAR(send.Value(), (57 - 7.5) / 100 * 29, 0.5);
    Release(s, 57, 10);

    send.SetValue(10, true);
    struct Case {
        int32 key;
        bool taken;
        double value;
    } cases[] = {{30, true, 11}, {31, true, 10}, {11, true, 20}, {12, true, 10}, {'x', false, 10}};
    for (const Case& c : cases) {
        EXPECT_EQ(s->KeyDown(c.key, 0), c.taken) << c.key;
        EXPECT_EQ(send.Value(), c.value) << c.key;
    }
    XSlider* free = MakeSlider(XMessage(0), XRect(10, 40, 125, 60));
    EXPECT_FALSE(free->KeyDown(30, 0)) << "keys need a parameter";
}

TEST_F(JuceSlider, PicturesAndTheDrawnThumbShowTheValue) {
    XParamDesc row = th::test::ParamRow("Level", kXUnitInteger, 0, 75);
    XNumericParam level(&row);
    XMessage attrs = Bound(&level);
    attrs.AddColor("forecolor", XColor(0, 200, 0, 255));
    XSlider* s = MakeSlider(attrs, XRect(10, 10, 30, 110));
    const auto thumbAt = [&](int y) { return Pixel(Snapshot(s), 10, y) == XColor(0, 200, 0, 255); };
    EXPECT_TRUE(thumbAt(80));
    EXPECT_FALSE(thumbAt(5));
    level.SetValue(75, true);
    EXPECT_TRUE(thumbAt(5));
    EXPECT_FALSE(thumbAt(80));

    // Pictures: the track gives the size; the lit thumb shows while pressed.
    AddPicture("track.png", 16, 80, juce::Colours::blue);
    AddPicture("thumb.png", 16, 10, juce::Colours::red);
    AddPicture("thumblit.png", 16, 10, juce::Colours::yellow);
    XMessage pics = Bound(&level);
    pics.AddString("imagename", "track.png");
    pics.AddString("imagename", "thumb.png");
    pics.AddString("imagename", "thumblit.png");
    XSlider* p = MakeSlider(pics, XRect(50, 10, 70, 110));
    EXPECT_EQ(p->Frame(), XRect(50, 10, 66, 90));
    EXPECT_FALSE(p->IsTransparent());
    EXPECT_EQ(p->StepCount(), 70u);
    level.SetValue(0, true);
    EXPECT_EQ(Pixel(Snapshot(p), 8, 30), XColor(0, 0, 255, 255));
    EXPECT_EQ(Pixel(Snapshot(p), 8, 75), XColor(255, 0, 0, 255));
    Press(p, 8, 75);
    EXPECT_EQ(Pixel(Snapshot(p), 8, 75), XColor(255, 255, 0, 255));
    EXPECT_EQ(level.Value(), 0.0);
    Release(p, 8, 75);
    EXPECT_EQ(Pixel(Snapshot(p), 8, 75), XColor(255, 0, 0, 255));
}

}  // namespace
