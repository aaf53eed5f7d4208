// The slider, fader bar and meter stick on JUCE: the slider's geometry (thumb, travel,
// fractions, a thumb that fills the track), jumping and gripping drags, Shift swipes, keys,
// pictures and what it draws; the fader bar's fill by mode, bevel, pictures and nub and
// what a change redraws; the meter's inverse value, ignored input and peak marker.
#include "juce/widgets/XSlider.h"

#include "juce/widgets/XFaderBar.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "JuceWidgetTestSupport.h"
#include "ParamTestSupport.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"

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

class JuceFaderBar : public th::test::JuceWidgetTest {
protected:
    template <class T = XFaderBar>
    T* MakeBar(const char* style, XRect frame = XRect(10, 10, 30, 110), XMessage attrs = XMessage(0)) {
        if (style) attrs.AddString("style", style);
        attrs.AddColor("forecolor", XColor(0, 200, 0, 255));
        attrs.AddColor("backcolor", XColor(0, 0, 90, 255));
        return Make<T>(attrs, frame, true);
    }
    // The rows (vertical) or columns (horizontal) of the bar's middle line across that are
    // in colour c, as a string of '#' and '.'.
    static std::string Profile(const juce::Image& image, bool vertical, const XColor& c) {
        std::string out;
        const int n = vertical ? image.getHeight() : image.getWidth();
        for (int i = 0; i < n; ++i) {
            const XColor at = vertical ? Pixel(image, image.getWidth() / 2, i) : Pixel(image, i, image.getHeight() / 2);
            out += at == c ? '#' : '.';
        }
        return out;
    }
};

TEST_F(JuceFaderBar, ModesFillFromTheirEnd) {
    const XColor green(0, 200, 0, 255), highlight(200, 0, 0, 255);
    std::unique_ptr<XView> made(XView::CreateView("faderbar"));
    EXPECT_NE(dynamic_cast<XFaderBar*>(made.get()), nullptr);
    made.reset(XView::CreateView("meterstick"));
    EXPECT_NE(dynamic_cast<XMeterStick*>(made.get()), nullptr);

    // A vertical bar 10 x 20 (travel 20): which of its 20 rows are filled for each mode.
    struct Case {
        const char* style;
        int32 value;
        const char* filled;  // top row first; the outline rows are never filled
    } cases[] = {
        {nullptr, 5, "...............#####"},          {"inverted", 5, "#####..............."},
        {"posNegDraw", 4, "....######.........."},   // from the top + 4 to the middle
        {"posNegDraw", 14, "..........####......"},  // highlighted from half way
        {"growFromCenter", 8, "....############...."}, {"growFromCenter", 0, "####################"},
    };
    for (const Case& c : cases) {
        XMessage attrs(0);
        attrs.AddColor("hiliteforecolor", highlight);
        XFaderBar* bar = MakeBar(c.style, XRect(10, 10, 20, 30), attrs);
        EXPECT_EQ(bar->StepCount(), 20u);
        bar->SetValue(c.value);
        const juce::Image image = Snapshot(bar);
        std::string filled = Profile(image, true, green);
        const std::string lit = Profile(image, true, highlight);
        for (size_t i = 0; i < filled.size(); ++i)
            if (lit[i] == '#') filled[i] = '#';
        // The middle line of posNegDraw and growFromCenter, and the outline, may differ.
        std::string expect = c.filled;
        if (c.style && std::string(c.style) != "inverted") expect[10] = filled[10];
        filled.front() = expect.front();
        filled.back() = expect.back();
        EXPECT_EQ(filled, expect) << (c.style ? c.style : "normal") << " " << c.value;
        if (c.style && std::string(c.style) == "posNegDraw") {
            EXPECT_EQ(lit.find('#') != std::string::npos, c.value >= 10) << c.value;
        }
    }

    // Horizontal, inverted: from the right; the drag counts from the right too.
    XFaderBar* h = MakeBar("inverted", XRect(10, 50, 110, 60));
    EXPECT_FALSE(h->IsVertical());
    EXPECT_EQ(h->FilledRect(30), XRect(70, 0, 100, 10));
    EXPECT_NEAR(h->FractionAt(XPoint(75, 5)), 0.25, 1e-6);

    // The sunken bevel insets the bar; panning is drawn as a slider and travels 2 less.
    XMessage sunken(0);
    sunken.AddString("effect", "sunken");
    sunken.AddInt32("effectsize", 3);
    sunken.AddColor("effectcolor", XColor(255, 255, 255, 255));
    XFaderBar* s = MakeBar(nullptr, XRect(40, 10, 60, 110), sunken);
    EXPECT_EQ(s->StepCount(), 94u);
    EXPECT_EQ(s->FilledRect(10), XRect(3, 87, 17, 97));
    s->SetValue(10);
    const juce::Image bevelled = Snapshot(s);
    EXPECT_GT(Pixel(bevelled, 1, 50).red, 100) << "the bevel runs from the effect colour outside";
    EXPECT_EQ(Pixel(bevelled, 10, 50), XColor(0, 0, 90, 255)) << "to the back colour inside";
    XMessage huge(0);
    huge.AddString("effect", "sunken");
    huge.AddInt32("effectsize", 1000);
    EXPECT_EQ(MakeBar(nullptr, XRect(70, 10, 90, 110), huge)->StepCount(), 0u);
    XFaderBar* pan = MakeBar("panning", XRect(100, 10, 120, 110));
    EXPECT_TRUE(pan->SimpleRender());
    EXPECT_EQ(pan->StepCount(), 98u);
}

TEST_F(JuceFaderBar, PicturesFillTheBarAndTheNubRidesItsEnd) {
    AddPicture("bartrack.png", 10, 50, juce::Colours::blue);
    AddPicture("barfull.png", 10, 50, juce::Colours::red);
    AddPicture("nub.png", 10, 4, juce::Colours::yellow);
    XMessage attrs(0);
    attrs.AddString("imagename", "bartrack.png");
    attrs.AddString("imagename", "barfull.png");
    attrs.AddString("nubImage", "nub.png");
    XFaderBar* bar = MakeBar(nullptr, XRect(10, 10, 40, 200), attrs);
    ASSERT_NE(bar->NubImage(), nullptr);
    EXPECT_EQ(bar->Frame(), XRect(10, 10, 20, 60));
    bar->SetValue(20);
    const juce::Image image = Snapshot(bar);
    EXPECT_EQ(Pixel(image, 5, 10), XColor(0, 0, 255, 255));
    EXPECT_EQ(Pixel(image, 5, 40), XColor(255, 0, 0, 255));
    // The nub is centred on the bar's end (30), across the bar.
    EXPECT_EQ(Pixel(image, 5, 29), XColor(255, 255, 0, 255));
    EXPECT_EQ(Pixel(image, 5, 30), XColor(255, 255, 0, 255));
    EXPECT_EQ(Pixel(image, 5, 33), XColor(255, 0, 0, 255));

    // Without both pictures no nub is read; what a change redraws is the strip between the
    // two ends (the whole bar when it fills from the middle).
    XMessage lone(0);
    lone.AddString("nubImage", "nub.png");
    EXPECT_EQ(MakeBar(nullptr, XRect(50, 10, 70, 110), lone)->NubImage(), nullptr);
    XFaderTrack track;
    track.bounds = XRect(0, 0, 20, 100);
    track.vertical = true;
    EXPECT_EQ(track.ChangedRect(10, 30), XRect(0, 70, 20, 90));
    track.mode = kFaderInverted;
    EXPECT_EQ(track.ChangedRect(30, 10), XRect(0, 10, 20, 30));
    track.mode = kFaderFromCenter;
    EXPECT_EQ(track.ChangedRect(30, 10), track.bounds);
}

TEST_F(JuceFaderBar, MetersShowTheirPeakWhilePeakHoldIsOn) {
    XParamDesc row = th::test::ParamRow("Meter", kXUnitInteger, 0, 100);
    XNumericParam level(&row);
    XNumericParam peak(&row);
    ASSERT_TRUE(peak.Register("meters\\peak"));
    XMessage attrs = Bound(&level);
    attrs.AddString("peakparam", "meters\\peak");
    XMeterStick* m = MakeBar<XMeterStick>(nullptr, XRect(10, 10, 30, 111), attrs);
    EXPECT_EQ(m->PeakParam(), &peak);
    EXPECT_EQ(m->PeakColor(), XColor(180, 180, 40, 255));
    EXPECT_EQ(m->StepCount(), 101u);

    // Presses and the wheel change nothing.
    level.SetValue(40, true);
    Press(m, 10, 5);
    Release(m, 10, 5);
    EXPECT_TRUE(m->MouseWheel(XPoint(10, 5), 3));
    EXPECT_EQ(level.Value(), 40.0);

    // No marker without "gui\meters\Peak Hold", or while it is 0.
    peak.SetValue(70, true);
    const XColor full(180, 180, 40, 255), dim(135, 135, 30, 255);
    const auto markerRow = [&](const juce::Image& image) {
        for (int y = 0; y < image.getHeight(); ++y)
            if (Pixel(image, 10, y) == full) return y;
        return -1;
    };
    EXPECT_EQ(markerRow(Snapshot(m)), -1);
    XParamDesc holdRow = th::test::ParamRow("Peak Hold", kXUnitOnOff, 0, 1);
    XNumericParam hold(&holdRow);
    ASSERT_TRUE(hold.Register("gui\\meters\\Peak Hold"));
    EXPECT_EQ(markerRow(Snapshot(m)), -1);
    hold.SetValue(1, false);
    const juce::Image shown = Snapshot(m);
    EXPECT_EQ(markerRow(shown), 101 - 70);  // up from the bottom of the 101 rows
    EXPECT_EQ(m->LastPeak(), 70);
    EXPECT_EQ(Pixel(shown, 0, 31), dim) << "the ends at 75 percent";
    EXPECT_EQ(Pixel(shown, 1, 31), dim);
    EXPECT_EQ(Pixel(shown, 2, 31), full);
    EXPECT_EQ(Pixel(shown, 18, 31), dim);

    // A horizontal meter's marker is one pixel wide: only the 75 percent line shows. An
    // inverse meter counts from the top of the range; "peakColor" sets the colour.
    XMessage across = Bound(&level);
    across.AddPointer("peakparam", &peak);
    across.AddBool("inverseValue", true);
    across.AddColor("peakColor", XColor(200, 100, 40, 255));
    XMeterStick* h = MakeBar<XMeterStick>(nullptr, XRect(10, 150, 111, 160), across);
    EXPECT_EQ(h->Value(), 60);
    const juce::Image wide = Snapshot(h);
    EXPECT_EQ(h->LastPeak(), 30);
    EXPECT_EQ(Pixel(wide, 30, 5), AtPercent(XColor(200, 100, 40, 255), 75));
}

}  // namespace
