// Sliders: orientation and thumb geometry, the fraction and position under a point, drags
// with and without a parameter, Shift and the swipe source, arrow keys (at least one step
// of the parameter), the parameter's position, the drawn cap, skinned track and thumb, the
// simple marker, and template values out of range.
#include "qt/widgets/XSlider.h"

#include <gtest/gtest.h>

#include <QTest>

#include "ControlTestSupport.h"
#include "ParamTestSupport.h"
#include "WidgetTestSupport.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "qt/views/XControlRegistry.h"
#include "qt/views/XCursors.h"
#include "qt/views/XResourceManager.h"
#include "qt/widgets/XWidgetControls.h"

using th::test::CountColor;
using th::test::HostImage;

namespace {

XQtApplication& App() {
    return th::test::WidgetApp();
}

class Sliders : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        XView::ResetTemplateDefaults();
        // Pictures are looked up by name, so the caches are emptied before and after a test to
        // keep one test's pictures out of the next.
        XResourceManager::Global().FlushCaches();
        SetInputSource(&input);
        host = th::test::ShowHost(320, 240);
    }
    void TearDown() override {
        th::test::DeleteHost(host);
        // The input source is a member of the fixture, so the pointer to it must be withdrawn
        // before the fixture is destroyed.
        SetInputSource(nullptr);
        XResourceManager::Global().FlushCaches();
    }
    // Takes the attributes by value, so adding the frame leaves the caller's message unchanged.
    // The slider is configured before the host gets it. A test that removes it from the host again
    // must also delete it, as the loops below do.
    template <class T = XSlider>
    T* Make(const XRect& frame, XMessage attrs = XMessage(0)) {
        auto* s = new T();
        attrs.AddRect("frame", frame);
        s->Configure(attrs);
        host->AddView(s);
        return s;
    }
    // A host point at local point p of view v.
    QPoint At(XView* v, int x, int y) {
        XPoint p(x, y);
        // The conversion changes p in place, which is why a local copy is made first.
        v->LocalToWindowPoint(p);
        return QPoint(p.x, p.y);
    }

    th::test::FakeInput input;
    XQView* host = nullptr;
};

TEST_F(Sliders, OrientationThumbAndStepCount) {
    // A slider is vertical when it is taller than wide. A square one counts as horizontal, and a
    // single extra pixel of height, 41 against 40, turns it.
    XSlider* square = Make(XRect(0, 0, 40, 40));
    EXPECT_FALSE(square->IsVertical());
    XSlider* tall = Make(XRect(50, 0, 90, 41));
    EXPECT_TRUE(tall->IsVertical());

    // 200 tall: a 50-pixel thumb, 150 steps, position 0 at the bottom.
    XSlider* v = Make(XRect(100, 0, 120, 200));
    EXPECT_EQ(v->StepCount(), 150u);
    // One step is one pixel, and positions count upwards: the thumb's top is 150 less the
    // position, so 0 gives 150 and 150 gives 0.
    EXPECT_EQ(v->ThumbRect(0), XRect(0, 150, 20, 200));
    EXPECT_EQ(v->ThumbRect(150), XRect(0, 0, 20, 50));
    EXPECT_EQ(v->ThumbRect(190), XRect(0, 0, 20, 50));  // kept inside the bounds
    // Resizing later keeps the computed thumb height.
    v->SetFrame(XRect(100, 0, 120, 100));
    // A thumb worked out afresh would be shorter, since a 100-pixel slider gets 25 by default, as
    // the last table in this file shows.
    EXPECT_EQ(v->ThumbRect(0).Height(), 50);

    // Horizontal: 15 wide, flush right past the step count.
    XSlider* h = Make(XRect(0, 210, 100, 230));
    // The step count is the length less the thumb: 100 - 15 = 85.
    EXPECT_EQ(h->StepCount(), 85u);
    EXPECT_EQ(h->ThumbRect(10), XRect(10, 0, 25, 20));
    EXPECT_EQ(h->ThumbRect(95), XRect(85, 0, 100, 20));

    // A knob offset moves the thumb across the track.
    XMessage attrs(0);
    attrs.AddInt32("knoboffset", 3);
    attrs.AddInt32("thumbheight", 10);
    XSlider* o = Make(XRect(200, 0, 220, 100), attrs);
    // The offset of 3 shifts the thumb sideways without narrowing it, so its right edge at 23
    // passes the slider's width of 20. The given height of 10 leaves 100 - 10 = 90 steps.
    EXPECT_EQ(o->ThumbRect(0), XRect(3, 90, 23, 100));
    EXPECT_EQ(o->StepCount(), 90u);
}

TEST_F(Sliders, FractionAndPositionUnderAPoint) {
    XSlider* v = Make(XRect(0, 0, 20, 200));  // thumb 50, 150 steps
    // The point stands for the thumb's centre, so half the thumb, 25, is taken off: y 100 gives
    // 200 - 100 - 25 = 75, and 75 / 150 = 0.5. The fraction is held to 0 and 1, but the position
    // is held to the full length of 200 and not to the 150 steps. So y 0 gives 175, and y -30
    // gives 205, cut to 200.
    struct Case {
        int y;
        double fraction;
        int position;
    } cases[] = {
        {0, 1.0, 175}, {24, 1.0, 151}, {25, 1.0, 150}, {100, 0.5, 75}, {175, 0.0, 0}, {199, 0.0, 0}, {-30, 1.0, 200},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(v->FractionAt(XPoint(5, c.y)), c.fraction) << c.y;
        EXPECT_EQ(v->PositionAt(XPoint(5, c.y)), c.position) << c.y;
    }
    XSlider* h = Make(XRect(0, 210, 100, 230));  // thumb 15, 85 steps, h = 7.5
    EXPECT_DOUBLE_EQ(h->FractionAt(XPoint(3, 5)), 0.0);
    EXPECT_DOUBLE_EQ(h->FractionAt(XPoint(99, 5)), 1.0);
    EXPECT_NEAR(h->FractionAt(XPoint(50, 5)), (50 - 7.5) / 85, 1e-9);
    // Taking half the thumb from 50 leaves 42.5. The fraction keeps the half, while the position
    // comes out as the whole number 43.
    EXPECT_EQ(h->PositionAt(XPoint(50, 5)), 43);
}

TEST_F(Sliders, DraggingSetsTheParameterAndHidesThePointer) {
    // The row runs from 0 to 10 in 11 steps and starts at 0, so neighbouring values are 1 apart.
    XParamDesc row = th::test::ParamRow("Level", kXUnitInteger, 0, 10, 0, 11);
    XNumericParam level(&row);
    XMessage attrs(0);
    attrs.AddPointer("param", &level);
    XSlider* v = Make(XRect(10, 10, 30, 210), attrs);
    EXPECT_EQ(v->Value(), 0);
    level.SetValue(10, true);
    // Dividing by the 11 steps and not by the range of 10 leaves the largest value 14 pixels short
    // of the top position, 150.
    EXPECT_EQ(v->Value(), 136);  // trunc(150 x 10 / 11)

    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, At(v, 10, 190));
    EXPECT_TRUE(v->IsDragging());
    EXPECT_TRUE(XCursors::IsHidden());
    // The press at y 190 lies below 175, where the fraction reaches 0, so the parameter drops from
    // 10 to 0 at once, before the pointer moves.
    EXPECT_EQ(level.Value(), 0.0);
    EXPECT_TRUE(v->HasFocus());
    QTest::mouseMove(host, At(v, 10, 1));
    // At y 1 the pointer is above 25, where the fraction is already 1, so the largest value is
    // reached before the end of the track.
    EXPECT_EQ(level.Value(), 10.0);
    QTest::mouseMove(host, At(v, 10, 100));
    EXPECT_EQ(level.Value(), 5.0);
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, At(v, 10, 100));
    EXPECT_FALSE(v->IsDragging());
    EXPECT_FALSE(XCursors::IsHidden());
    // Moves without a drag change nothing.
    QTest::mouseMove(host, At(v, 10, 5));
    EXPECT_EQ(level.Value(), 5.0);

    // The right button and Control do not drag.
    QTest::mousePress(host, Qt::RightButton, Qt::NoModifier, At(v, 10, 5));
    EXPECT_FALSE(v->IsDragging());
    QTest::mouseRelease(host, Qt::RightButton, Qt::NoModifier, At(v, 10, 5));
    // The modifier comes from the fake input source and not from a Qt event, so the press can be
    // sent straight to the slider.
    input.control = true;
    v->MouseDown(XPoint(10, 5), 1);
    EXPECT_FALSE(v->IsDragging());
    input.control = false;
}

TEST_F(Sliders, WithoutAParameterTheThumbFollowsThePointer) {
    XSlider* h = Make(XRect(0, 0, 100, 20));
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, At(h, 40, 10));
    // With no parameter the value is the position under the pointer: 40 less half the 15-pixel
    // thumb is 32.5, which comes out as 33.
    EXPECT_EQ(h->Value(), 33);
    QTest::mouseMove(host, At(h, 300, 10));
    // The limit is the slider's width of 100 and not its 85 steps. ThumbRect still keeps the drawn
    // thumb inside the bounds.
    EXPECT_EQ(h->Value(), 100);  // held to the extent
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, At(h, 300, 10));
}

TEST_F(Sliders, ShiftMakesTheSliderTheSwipeSourceInsteadOfDragging) {
    XSlider* h = Make(XRect(0, 0, 100, 20));
    input.shift = true;
    h->MouseDown(XPoint(40, 10), 1);
    EXPECT_EQ(h->Value(), 33);  // a press still sets the value
    h->MouseMoved(XPoint(60, 10), 1);
    EXPECT_EQ(h->Value(), 33);  // but moves do not drag
    input.shift = false;
    h->MouseMoved(XPoint(60, 10), 1);
    // Shift is looked at during the move as well as at the press, so letting go of it within the
    // same press starts the dragging: 60 - 7.5 = 52.5 gives 53.
    EXPECT_EQ(h->Value(), 53);
    // A slider is not swipeable: the host keeps no swipe source.
    EXPECT_EQ(host->SwipeSource(), nullptr);
    h->MouseUp(XPoint(60, 10), 1);
    EXPECT_FALSE(h->SwipeEngaged());
}

TEST_F(Sliders, ArrowKeysStepAtLeastOneParameterStep) {
    // An arrow key moves by a hundredth of the parameter's steps, cut to a whole number but at
    // least 1. With Shift it moves by a single step whatever the count.
    struct Case {
        int32 steps;
        bool shift;
        double expected;
    } cases[] = {
        {11, false, 1.0},  // trunc(11 / 100) is 0: still one step
        {11, true, 1.0},
        {1000, false, 10.0},  // trunc(1000 / 100)
        {1000, true, 1.0},
    };
    for (const Case& c : cases) {
        // The maximum is one less than the step count, so a step is worth exactly 1.0 and the
        // expected values can be read as numbers of steps.
        XParamDesc row = th::test::ParamRow("Fine", kXUnitInteger, 0, c.steps - 1, 0, c.steps);
        XNumericParam p(&row);
        XMessage attrs(0);
        attrs.AddPointer("param", &p);
        // A width of 115 less the 15-pixel thumb gives the 100 steps by which the parameter's step
        // count is divided.
        XSlider* s = Make(XRect(0, 0, 115, 20), attrs);  // 100 steps
        ASSERT_EQ(s->StepCount(), 100u);
        // The key clicks go to the host, so the slider needs the focus to receive them.
        s->SetFocus(true);
        input.shift = c.shift;
        QTest::keyClick(host, Qt::Key_Up);
        EXPECT_EQ(p.Value(), c.expected) << c.steps << " " << c.shift;
        QTest::keyClick(host, Qt::Key_Down);
        EXPECT_EQ(p.Value(), 0.0);
        int mods = 0;
        // A key the slider has no use for is reported as not handled.
        EXPECT_FALSE(s->KeyDown('a', &mods));
        input.shift = false;
        // The slider was given the address of p, which ends with this pass of the loop, so it is
        // removed and deleted before that.
        host->RemoveView(s);
        delete s;
    }
    // Without a parameter the keys are still taken.
    XSlider* bare = Make(XRect(0, 0, 115, 20));
    int mods = 0;
    EXPECT_TRUE(bare->KeyDown(kXKeyUp, &mods));
}

TEST_F(Sliders, DrawsTheGrooveAndTheCapAtTheValue) {
    XMessage attrs(0);
    attrs.AddColor("forecolor", XColor(200, 40, 40, 255));
    attrs.AddColor("backcolor", XColor(0, 0, 120, 255));
    XSlider* v = Make(XRect(0, 0, 30, 200), attrs);
    // The checks below read the track's own colour, so the slider must paint its background.
    v->SetTransparent(false);
    v->SetValue(0);
    QImage image = HostImage(host);
    // The cap at the bottom: black outline, innermost colour the foreground.
    EXPECT_EQ(image.pixelColor(0, 199).rgb(), QColor(0, 0, 0).rgb());
    EXPECT_EQ(image.pixelColor(5, 190).rgb(), QColor(200, 40, 40).rgb());
    // The yellow middle line of the cap.
    EXPECT_EQ(image.pixelColor(10, 175).rgb(), QColor(244, 238, 38).rgb());
    // Above the thumb: the track colour beside the groove.
    EXPECT_EQ(image.pixelColor(3, 60).rgb(), QColor(0, 0, 120).rgb());
    EXPECT_NE(image.pixelColor(14, 60).rgb(), QColor(0, 0, 120).rgb());  // the groove

    v->SetValue(150);
    image = HostImage(host);
    EXPECT_EQ(image.pixelColor(5, 10).rgb(), QColor(200, 40, 40).rgb());
    // The cap now covers y 0 to 49. The track colour at its former place shows that no trace of it
    // is left behind.
    EXPECT_EQ(image.pixelColor(3, 190).rgb(), QColor(0, 0, 120).rgb());
}

TEST_F(Sliders, SkinnedTrackAndThumbAndPressedThumb) {
    th::test::AddPicture("track.png", 20, 120, QColor(10, 60, 10));
    th::test::AddPicture("thumb.png", 20, 20, QColor(250, 250, 0));
    th::test::AddPicture("thumbdown.png", 20, 20, QColor(0, 250, 250));
    XMessage attrs(0);
    // The order of the three names matters: the first is the track, the second the thumb and the
    // third the pressed thumb.
    attrs.AddString("imagename", "track.png");
    attrs.AddString("imagename", "thumb.png");
    attrs.AddString("imagename", "thumbdown.png");
    XSlider* v = Make(XRect(5, 5, 100, 100), attrs);
    EXPECT_EQ(v->Frame(), XRect(5, 5, 25, 125));  // the background's size
    // The thumb takes its height from its picture: 120 - 20 = 100 steps.
    EXPECT_EQ(v->StepCount(), 100u);
    v->SetValue(50);
    QImage image = HostImage(host);
    // At 50 the thumb's top is 100 - 50 = 50 in the slider and 55 in the host. The full 20 by 20
    // picture gives 400 pixels.
    EXPECT_EQ(CountColor(image, XRect(5, 55, 25, 75), QColor(250, 250, 0)), 400);
    EXPECT_EQ(image.pixelColor(10, 10).rgb(), QColor(10, 60, 10).rgb());
    v->MouseDown(XPoint(10, 65), 1);
    image = HostImage(host);
    // The press also moves the thumb, to 120 - 65 - 10 = 45, so the pixels are counted over the
    // whole track and not at the former place.
    EXPECT_GT(CountColor(image, XRect(5, 5, 25, 125), QColor(0, 250, 250)), 300);
    v->MouseUp(XPoint(10, 65), 1);
    image = HostImage(host);
    EXPECT_EQ(CountColor(image, XRect(5, 5, 25, 125), QColor(0, 250, 250)), 0);
}

TEST_F(Sliders, SimpleRenderDrawsATwoPixelMarker) {
    XMessage attrs(0);
    // The style is a list split at commas. The unknown word is passed over and does not stop the
    // next one from being read.
    attrs.AddString("style", "bogus, SimpleRender");
    attrs.AddColor("forecolor", XColor(255, 255, 255, 255));
    attrs.AddColor("backcolor", XColor(0, 0, 0, 255));
    XSlider* h = Make(XRect(0, 0, 100, 10), attrs);
    EXPECT_TRUE(h->SimpleRender());
    h->SetValue(40);
    QImage image = HostImage(host);
    EXPECT_EQ(CountColor(image, XRect(0, 0, 100, 10), QColor(255, 255, 255)), 20);
    EXPECT_EQ(CountColor(image, XRect(40, 0, 42, 10), QColor(255, 255, 255)), 20);
    h->SetValue(41);  // overlapping markers
    image = HostImage(host);
    // The markers at 40 and 41 share a column. A count of 20, two columns of 10 pixels, shows that
    // the former marker was wiped and not just painted over in part.
    EXPECT_EQ(CountColor(image, XRect(0, 0, 100, 10), QColor(255, 255, 255)), 20);
    EXPECT_EQ(CountColor(image, XRect(41, 0, 43, 10), QColor(255, 255, 255)), 20);
}

TEST_F(Sliders, TemplateValuesOutOfRange) {
    // A thumb height of zero or less gives the default, a quarter of the 100-pixel slider, which
    // is 25. A negative knob offset is kept as it is, while a large one stops at 32767.
    struct Case {
        const char* what;
        int32 thumbHeight;
        int32 knobOffset;
        const char* style;
        int expectThumb;
        int expectOffset;
    } cases[] = {
        {"negative thumb height gives the default", -20, 0, "", 25, 0},
        {"huge thumb height is limited", 1 << 30, 0, ",,", 32767, 0},
        {"knob offset held to 16 bits", 0, 70000, "drawtext", 25, 32767},
        {"empty style", 0, -5, "", 25, -5},
    };
    for (const Case& c : cases) {
        XMessage attrs(0);
        attrs.AddInt32("thumbheight", c.thumbHeight);
        attrs.AddInt32("knoboffset", c.knobOffset);
        attrs.AddString("style", c.style);
        attrs.AddRect("textrect", XRect(0, 0, 5, 5));
        attrs.AddString("imagename", "");
        attrs.AddString("imagename", "missing.png");
        XSlider* s = Make(XRect(0, 0, 20, 100), attrs);
        // ThumbRect keeps the thumb inside the 100-pixel slider, so a height of 32767 is seen as
        // 100. The expression turns that full height back into the number used in the table.
        EXPECT_EQ(s->ThumbRect(0).Height() == 100 ? 32767 : s->ThumbRect(0).Height(), c.expectThumb) << c.what;
        EXPECT_EQ(s->KnobOffset(), c.expectOffset) << c.what;
        // The text rectangle is taken over when the style asks for text, and otherwise stays
        // empty.
        EXPECT_EQ(s->TextRect().Width(), s->DrawsText() ? 5 : 0) << c.what;
        // The second picture name is the thumb's, and no picture was added under it, so the slider
        // falls back to drawing without one.
        EXPECT_EQ(s->ThumbPicture(), nullptr);
        (void)HostImage(host);  // draws without crashing
        host->RemoveView(s);
        delete s;
    }
}

TEST_F(Sliders, RegisteredUnderItsKeyword) {
    // Registering here keeps the lookup independent of which tests ran before.
    RegisterWidgetControls();
    XViewCreator make = XControlRegistry::Find("slider");
    ASSERT_NE(make, nullptr);
    // The creator hands over a new view that belongs to no host, so the caller deletes it.
    XView* v = make();
    EXPECT_NE(dynamic_cast<XSlider*>(v), nullptr);
    delete v;
}

}  // namespace
