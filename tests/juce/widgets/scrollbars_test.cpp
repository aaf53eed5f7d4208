// The bitmap scroll bar on JUCE: template keys and targets, arrow and track presses with
// their accelerating repeat, thumb drags, degenerate ranges, and its drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "JucePixelSupport.h"
#include "JuceSkinSupport.h"
#include "ThumbEdgeTable.h"
#include "WidgetJuceSupport.h"
#include "juce/views/XControlRegistry.h"
#include "juce/views/XGraphicsPort.h"
#include "juce/views/XLookAndFeel.h"
#include "platform/Paths.h"
#include "juce/views/XResourceManager.h"
#include "juce/views/XScrolledView.h"
#include "juce/widgets/XImageScrollBar.h"
#include "juce/widgets/XScrollBar.h"
#include "juce/widgets/XWidgetControls.h"

namespace {

using th::test::NearColor;
using th::test::PixelAt;

constexpr int32 kScrollMsg = XFourCC("scrl");

class BitmapBars : public th::test::JuceWidgetFixture {
protected:
    void SetUp() override {
        JuceWidgetFixture::SetUp();
        XResourceManager::Global().FlushCaches();
        target = new XScrolledView(XRect(10, 10, 110, 110));
        target->SetName("list");
        root.AddChild(target);
    }
    void TearDown() override {
        JuceWidgetFixture::TearDown();
        XResourceManager::Global().FlushCaches();
    }

    // A vertical bar 20 x 200 at (300, 0) targeting "list", from a template.
    XScrollBar* MakeBar(XMessage extra = XMessage(0)) {
        auto* bar = new XScrollBar();
        XMessage m(extra);
        m.AddRect("frame", XRect(300, 0, 320, 200));
        m.AddString("scrolltarget", "list");
        m.AddColor("forecolor", XColor(0, 0, 0, 255));
        m.AddColor("backcolor", XColor(200, 200, 200, 255));
        int32 unused = 0;
        if (extra.FindInt32("max", &unused) != kXOk) m.AddInt32("max", 100);
        bar->Configure(m);
        EXPECT_EQ(kXOk, bar->SetMessage(new XMessage(kScrollMsg)));
        EXPECT_EQ(kXOk, bar->SetTarget(&recorder, &looper));
        root.AddChild(bar);
        Join(bar);
        return bar;
    }

    XScrolledView* target = nullptr;
};

TEST_F(BitmapBars, TheRegistryMakesThemFromTemplatesWithTheirKeys) {
    RegisterWidgetControls();
    XView* made = XView::CreateView("ScrollBar");
    ASSERT_NE(dynamic_cast<XScrollBar*>(made), nullptr);
    delete made;

    struct Case {
        int32 smallStep, bigStep;  // -1: key left out
        int32 wantSmall, wantBig;
    } cases[] = {
        {-1, -1, 1, 10}, {0, 0, 1, 10}, {-5, 3, 1, 3}, {4, -7, 4, -7}, {2, 25, 2, 25},
    };
    for (const Case& c : cases) {
        XMessage m(0);
        if (c.smallStep != -1) m.AddInt32("smallstep", c.smallStep);
        if (c.bigStep != -1) m.AddInt32("bigstep", c.bigStep);
        XScrollBar* bar = MakeBar(m);
        EXPECT_EQ(bar->SmallStep(), c.wantSmall) << c.smallStep;
        EXPECT_EQ(bar->BigStep(), c.wantBig) << c.bigStep;
        EXPECT_EQ(bar->CountTargets(), 1) << "found by name among the parent's views";
        root.RemoveChild(bar);
        looper.RemoveHandler(bar);
        joined.pop_back();
        delete bar;
    }

    // A missing maximum is the first target's height; a horizontal bar docks to the
    // parent's bottom edge with resize bit 0x40 and takes the target's width.
    XMessage h(0);
    h.AddBool("horizontal", true);
    h.AddInt32("max", 0);
    h.AddString("scrolltarget", "nothing here");
    auto* bar = new XScrollBar();
    XMessage m(h);
    m.AddRect("frame", XRect(0, 0, 150, 16));
    m.AddString("scrolltarget", "list");
    bar->Configure(m);
    EXPECT_STREQ(bar->TargetNames().CStr(), "nothing here,list");
    bar->SetResizeMask(bar->ResizeMask() | 0x40);
    root.AddChild(bar);
    EXPECT_TRUE(bar->IsHorizontal());
    EXPECT_EQ(bar->CountTargets(), 1);
    EXPECT_EQ(bar->Maximum(), 100);
    EXPECT_EQ(bar->Frame(), XRect(0, 284, 400, 300));
}

TEST_F(BitmapBars, ValuesScrollTheTargetsAndSendTheMessage) {
    XScrollBar* bar = MakeBar();
    auto* other = new XScrolledView(XRect(0, 0, 50, 50));
    root.AddChild(other);
    bar->AddTarget(other);
    bar->AddTarget(other);
    EXPECT_EQ(bar->CountTargets(), 2);
    bar->SetValue(40);
    EXPECT_EQ(target->ScrollOffset(), XPoint(0, -40));
    EXPECT_EQ(other->ScrollOffset(), XPoint(0, -40));
    bar->SetValue(500);  // held to the maximum
    EXPECT_EQ(bar->Value(), 100);
    bar->SetValueExcept(60, other);
    EXPECT_EQ(target->ScrollOffset(), XPoint(0, -60));
    EXPECT_EQ(other->ScrollOffset(), XPoint(0, -100)) << "left where it was";
    bar->SetValue(60);  // unchanged: nothing sent
    Deliver();
    const auto sent = Got(kScrollMsg);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent.back().GetInt32("value"), 60);
    bool final = false;
    EXPECT_NE(sent.back().FindBool("final", &final), kXOk) << "this edition sends no \"final\"";
}

TEST_F(BitmapBars, HeldArrowsRepeatFasterDownToEvery20Milliseconds) {
    XScrollBar* bar = MakeBar();
    bar->MouseDown(XPoint(10, 190), 1);  // the forward arrow
    EXPECT_EQ(bar->Value(), 1);
    // Steps after 200, 180, 160, ... 20 ms, then every 20 ms.
    uint32 due = 1000;
    int32 delay = 200;
    for (int i = 0; i < 12; ++i) {
        due += uint32(delay);
        To(due - 1);
        EXPECT_EQ(bar->Value(), 1 + i) << "step " << i;
        To(due);
        EXPECT_EQ(bar->Value(), 2 + i) << "step " << i;
        delay = std::max(20, delay - 20);
    }
    bar->MouseUp(XPoint(10, 190), 1);
    To(due + 1000);
    EXPECT_EQ(bar->Value(), 13);
    Deliver();
    // 13 changes, then once more at the release.
    EXPECT_EQ(Got(kScrollMsg).size(), 14u);

    // The backward arrow at 1 moves only when repeating, and stops at 0.
    bar->SetValue(1);
    bar->MouseDown(XPoint(10, 10), 1);
    EXPECT_EQ(bar->Value(), 1);
    To(due + 1200);
    EXPECT_EQ(bar->Value(), 0);
    To(due + 3000);
    EXPECT_EQ(bar->Value(), 0);
    bar->MouseUp(XPoint(10, 10), 1);
}

TEST_F(BitmapBars, TrackPressesPageByTenSmallSteps) {
    XMessage m(0);
    m.AddInt32("smallstep", 2);
    XScrollBar* bar = MakeBar(m);
    bar->SetValue(50);
    const XRect thumb = bar->Geometry().ThumbRect(50);
    bar->MouseDown(XPoint(10, thumb.top - 2), 1);
    EXPECT_EQ(bar->Value(), 30);
    bar->MouseUp(XPoint(10, thumb.top - 2), 1);
    bar->MouseDown(XPoint(10, 175), 1);
    EXPECT_EQ(bar->Value(), 50);
    To(1200);
    EXPECT_EQ(bar->Value(), 70) << "the repeat pages too";
    bar->MouseUp(XPoint(10, 175), 1);
    EXPECT_EQ(bar->RepeatMultiplier(), 1);
}

TEST_F(BitmapBars, TheThumbFollowsADragThroughJuceEvents) {
    XScrollBar* bar = MakeBar();
    const XRect thumb = bar->Geometry().ThumbRect(0);
    ASSERT_EQ(thumb.top, 20);
    const float x = 10.0f;
    const float y = float(thumb.top + 3);
    bar->mouseDown(th::test::MouseAt(*bar, x, y, th::test::kLeftButton));
    EXPECT_TRUE(bar->IsDragging());
    // The free track is 160 - thumb pixels long; its middle gives half the maximum.
    const XScrollBarGeometry g = bar->Geometry();
    const int32 free = (g.TrackRect().bottom - g.TrackRect().top) - (thumb.bottom - thumb.top);
    bar->mouseDrag(th::test::MouseAt(*bar, x, y + float(free) / 2, th::test::kLeftButton));
    EXPECT_EQ(bar->Value(), 50);
    // PointToValue: the place along the free track, less the grab, held to the range.
    const struct {
        int32 dy;
        int32 value;
    } places[] = {{0, 0}, {free / 2, 50}, {free, 100}, {-5000, 0}, {5000, 100}};
    for (const auto& c : places) EXPECT_EQ(bar->PointToValue(XPoint(10, int32(y) + c.dy)), c.value) << c.dy;
    bar->mouseDrag(th::test::MouseAt(*bar, x, 400.0f, th::test::kLeftButton));
    EXPECT_EQ(bar->Value(), 100);
    EXPECT_EQ(target->ScrollOffset(), XPoint(0, -100));
    bar->mouseUp(th::test::MouseAt(*bar, x, 400.0f, juce::ModifierKeys()));
    EXPECT_FALSE(bar->IsDragging());
}

// A range whose maximum equals its minimum, and a thumb as long as its track, would
// divide by zero: the thumb covers the track and every drag gives the minimum.
TEST_F(BitmapBars, EmptyRangesAndFullThumbsNeverDivide) {
    struct Case {
        const char* what;
        XRect frame;
        int32 minimum, maximum;
    } cases[] = {
        {"empty range", XRect(300, 0, 320, 200), 50, 50},
        {"reversed range", XRect(300, 0, 320, 200), 60, 10},
        {"thumb fills the track", XRect(300, 0, 320, 52), 0, 100},
        {"no track", XRect(300, 0, 320, 30), 0, 100},
    };
    for (const Case& c : cases) {
        XScrollBar* bar = MakeBar();
        bar->SetFrame(c.frame);
        bar->SetRange(c.minimum, c.maximum);
        const XScrollBarGeometry g = bar->Geometry();
        const XRect track = g.TrackRect();
        const XRect thumb = g.ThumbRect(c.maximum);
        EXPECT_GE(thumb.top, track.top) << c.what;
        EXPECT_LE(thumb.bottom, track.bottom) << c.what;
        EXPECT_EQ(g.ValueAt(XPoint(5, 25), XPoint(0, 0)), c.maximum > c.minimum ? 0 : c.minimum) << c.what;
        bar->MouseDown(XPoint(5, thumb.top), 1);
        bar->MouseMoved(XPoint(5, thumb.top + 40), 1);
        bar->MouseUp(XPoint(5, thumb.top + 40), 1);
        XPixmapPort port(20, c.frame.bottom);
        bar->Draw(&port);
    }
}

TEST_F(BitmapBars, TheGenericLookDrawsBevelledArrowsAndThumb) {
    XScrollBar* bar = MakeBar();
    EXPECT_TRUE(bar->IsGeneric());
    bar->SetValue(100);
    XPixmapPort port(20, 200);
    port.FillRectColor(XRect(0, 0, 20, 200), XColor(1, 2, 3));
    bar->Draw(&port);
    port.Flush();
    const XColor back(200, 200, 200);
    EXPECT_TRUE(NearColor(PixelAt(port, 10, 100), back)) << "the track";
    // The arrow squares: a light inner edge, a dark outline and a black triangle in the
    // middle, pointing up at the top and down at the bottom.
    EXPECT_TRUE(NearColor(PixelAt(port, 5, 1), XColor(255, 255, 255)));
    EXPECT_TRUE(NearColor(PixelAt(port, 19, 5), XColor(150, 150, 150)));
    struct Probe {
        int x, y;
        bool black;
    } probes[] = {
        {10, 12, true},  {7, 13, true},  {7, 8, false},   {10, 5, false},    // up: wide at the bottom
        {10, 188, true}, {7, 187, true}, {7, 192, false}, {10, 194, false},  // down: wide at the top
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(NearColor(PixelAt(port, p.x, p.y), p.black ? XColor(0, 0, 0) : back)) << p.x << "," << p.y;
    // The thumb at the end of the track (value = maximum): outlined just above the arrow.
    const XRect thumb = bar->Geometry().ThumbRect(100);
    EXPECT_EQ(thumb.bottom, 180);
    EXPECT_TRUE(NearColor(PixelAt(port, 10, thumb.bottom - 1), XColor(150, 150, 150)));
    EXPECT_TRUE(NearColor(PixelAt(port, 10, thumb.top - 1), back));
}

// The thumb of a 20 x 200 bar over 0 .. 1000: arrow squares 0..19 and 180..199, a track of
// 160 pixels from 20 to 179, a thumb of 16 that travels 145 pixels (its last pixel cut at
// the maximum). Presses on the thumb's first and last pixels drag it; one pixel outside it
// they page (or reach an arrow). The generic thumb is drawn on exactly its pixels.
TEST_F(BitmapBars, ThumbsAndPressesAtTheirEdges) {
    using th::test::BarPress;
    using P = BarPress;
    const th::test::ThumbEdges cases[] = {
        {500, 92, 107, {{92, P::kDrag}, {107, P::kDrag}, {91, P::kPageBack}, {108, P::kPageOn}}},
        {0, 20, 35, {{20, P::kDrag}, {35, P::kDrag}, {19, P::kStartArrow}, {36, P::kPageOn}}},
        {1000, 165, 179, {{165, P::kDrag}, {179, P::kDrag}, {164, P::kPageBack}, {180, P::kEndArrow}}},
    };
    XMessage range(0);
    range.AddInt32("max", 1000);
    XScrollBar* bar = MakeBar(range);
    ASSERT_EQ(bar->Maximum(), 1000);
    const XColor dark(150, 150, 150), back(200, 200, 200);
    for (const th::test::ThumbEdges& c : cases) {
        bar->SetValue(c.value);
        const XRect thumb = bar->Geometry().ThumbRect(c.value);
        EXPECT_EQ(thumb.top, c.first) << c.value;
        EXPECT_EQ(thumb.bottom - 1, c.last) << c.value;
        XPixmapPort port(20, 200);
        bar->Draw(&port);
        port.Flush();
        EXPECT_TRUE(NearColor(PixelAt(port, 10, c.first), dark)) << c.value << ": the outline's top";
        EXPECT_TRUE(NearColor(PixelAt(port, 10, c.last), dark)) << c.value << ": the outline's bottom";
        if (c.first > 20) {
            EXPECT_TRUE(NearColor(PixelAt(port, 10, c.first - 1), back)) << c.value;
        }
        if (c.last < 179) {
            EXPECT_TRUE(NearColor(PixelAt(port, 10, c.last + 1), back)) << c.value;
        }
        for (const th::test::ThumbEdges::Press& p : c.presses) {
            bar->SetValue(c.value);
            bar->MouseDown(XPoint(10, p.along), 1);
            EXPECT_EQ(bar->IsDragging(), p.part == BarPress::kDrag) << c.value << " at " << p.along;
            EXPECT_EQ(bar->Value(), c.ValueAfter(p)) << c.value << " at " << p.along;
            EXPECT_EQ(bar->RepeatMultiplier(), th::test::ThumbEdges::Pages(p) ? 10 : 1) << c.value << " at " << p.along;
            bar->MouseUp(XPoint(10, p.along), 1);
        }
    }
}

TEST_F(BitmapBars, ThePictureLookUsesTheWindowFrameSkin) {
    XResourceManager::Global().SetApplication("BarTest", "C:\\Tarnholt\\System");
    XResourceManager::Global().AddSkin("Quellbay");
    const std::string images = "C:\\Tarnholt\\System\\Skins\\Quellbay\\Images\\winframe\\";
    th::test::WriteWindowsFile(images + "scrollthumb.bmp", th::test::PngBytes(16, 30, juce::Colours::red));
    th::test::WriteWindowsFile(images + "scrollup.bmp", th::test::PngBytes(16, 16, juce::Colours::blue));
    th::test::WriteWindowsFile(images + "scrollupL.bmp", th::test::PngBytes(16, 16, juce::Colours::yellow));
    th::test::WriteWindowsFile(images + "scrolldown.bmp", th::test::PngBytes(16, 16, juce::Colours::green));
    XScrollBar* bar = MakeBar();
    EXPECT_FALSE(bar->IsGeneric());
    EXPECT_EQ(bar->Width(), 16) << "the thumb picture's thickness";
    bar->SetValue(50);
    bar->MouseDown(XPoint(8, 3), 1);  // holds the backward arrow
    XPixmapPort port(16, 200);
    bar->Draw(&port);
    port.Flush();
    EXPECT_TRUE(NearColor(PixelAt(port, 8, 8), XColor(255, 255, 0))) << "the lit arrow while held";
    EXPECT_TRUE(NearColor(PixelAt(port, 8, 190), XColor(0, 128, 0)));
    const XRect thumb = bar->Geometry().ThumbRect(bar->Value());
    EXPECT_EQ(thumb.bottom - thumb.top, 30);
    EXPECT_TRUE(NearColor(PixelAt(port, 8, thumb.top + 15), XColor(255, 0, 0)));
    bar->MouseUp(XPoint(8, 3), 1);
}

}  // namespace

namespace {

// A target of a given extent and visible size, which records what it is told.
class FakeTarget : public XScrollTarget {
public:
    FakeTarget(double extent, double visible, bool resizable = false)
        : extent_(extent), visible_(visible), resizable_(resizable) {}
    double Position(bool) override { return position; }
    double VisibleEnd(bool) override { return position + visible_; }
    double Extent(bool) override { return extent_; }
    void SetPosition(double p, bool) override { position = std::clamp(p, 0.0, std::max(0.0, extent_ - visible_)); }
    void SetRange(double start, double end, bool h) override {
        if (resizable_) visible_ = end - start;
        SetPosition(start, h);
    }
    void Step(bool backward, bool h) override {
        ++steps;
        SetPosition(position + (backward ? -10 : 10), h);
    }
    bool CanResize(bool) override { return resizable_; }
    void BeginScroll(bool) override { ++begun; }
    void EndScroll(bool) override { ++ended; }
    void SetExtent(double e) { extent_ = e; }
    double Visible() const { return visible_; }

    double position = 0.0;
    int steps = 0;
    int begun = 0;
    int ended = 0;

private:
    double extent_;
    double visible_;
    bool resizable_;
};

class ImageBars : public th::test::JuceWidgetFixture {
protected:
    void SetUp() override {
        JuceWidgetFixture::SetUp();
        XResourceManager::Global().FlushCaches();
    }
    void TearDown() override {
        JuceWidgetFixture::TearDown();
        XResourceManager::Global().FlushCaches();
    }
    // A vertical bar 20 x 200 at (300, 0), with buttons unless told otherwise.
    XImageScrollBar* MakeBar(bool buttons = true, const char* style = nullptr, bool horizontal = false) {
        auto* bar = new XImageScrollBar();
        XMessage m(0);
        m.AddRect("frame", horizontal ? XRect(0, 280, 200, 300) : XRect(300, 0, 320, 200));
        m.AddBool("buttons", buttons);
        m.AddBool("horizontal", horizontal);
        m.AddColor("forecolor", XColor(220, 220, 220, 255));
        m.AddColor("backcolor", XColor(90, 90, 90, 255));
        if (style) m.AddString("style", style);
        bar->Configure(m);
        root.AddChild(bar);
        Join(bar);
        return bar;
    }
};

TEST_F(ImageBars, TheNubShowsTheFirstTargetsRangeAndIsNeverShorterThan24) {
    struct Case {
        double extent, visible, position;
        int32 top, bottom;  // the nub on the 160-pixel track from 20 to 180
    } cases[] = {
        {1000, 100, 0, 20, 36 + 8},     // 16 pixels long: raised to 24
        {1000, 500, 250, 60, 140},      // a quarter in, half the track
        {100000, 10, 99990, 156, 180},  // the 24-pixel nub stays inside at the end
        {0, 50, 0, 20, 180},            // no extent: the visible size
        {400, 0, 0, 20, 44},            // nothing visible counts as 1
    };
    for (const Case& c : cases) {
        XImageScrollBar* bar = MakeBar();
        FakeTarget target(c.extent, c.visible);
        target.position = c.position;
        bar->AddTarget(&target);
        const XRect nub = bar->Geometry().NubRect();
        EXPECT_EQ(nub.top, c.top) << c.extent << " " << c.visible;
        EXPECT_EQ(nub.bottom, c.bottom) << c.extent << " " << c.visible;
        bar->RemoveTarget(&target);
    }
    // Without a target the nub covers the track and presses change nothing.
    XImageScrollBar* bar = MakeBar(false);
    EXPECT_EQ(bar->Geometry().NubRect(), XRect(0, 0, 20, 200));
    bar->MouseDown(XPoint(10, 150), 1);
    bar->MouseMoved(XPoint(10, 170), 1);
    bar->MouseUp(XPoint(10, 170), 1);
}

TEST_F(ImageBars, HeldArrowsRepeatEvery50And100Milliseconds) {
    XImageScrollBar* bar = MakeBar();
    FakeTarget a(10000, 100), b(10000, 100);
    bar->AddTarget(&a);
    bar->AddTarget(&b);
    bar->AddTarget(&a);
    EXPECT_EQ(bar->CountTargets(), 2);
    bar->MouseDown(XPoint(10, 195), 1);  // forward
    EXPECT_EQ(a.steps, 1);
    EXPECT_EQ(b.steps, 1);
    To(1049);
    EXPECT_EQ(a.steps, 1);
    for (uint32 t = 1050; t <= 1200; t += 50) To(t);
    EXPECT_EQ(a.steps, 5);
    EXPECT_EQ(b.steps, 5);
    bar->MouseUp(XPoint(10, 195), 1);
    To(2000);
    EXPECT_EQ(a.steps, 5);
    EXPECT_EQ(a.position, 50);
    EXPECT_EQ(a.begun, 1);
    EXPECT_EQ(a.ended, 1);

    bar->MouseDown(XPoint(10, 5), 1);  // backward
    EXPECT_EQ(a.position, 40);
    To(2099);
    EXPECT_EQ(a.position, 40);
    To(2100);
    EXPECT_EQ(a.position, 30);
    To(2150);
    EXPECT_EQ(a.position, 30) << "not yet: every 100 ms";
    To(2200);
    EXPECT_EQ(a.position, 20);
    bar->MouseUp(XPoint(10, 5), 1);
    EXPECT_FALSE(bar->IsBackwardHeld());
}

TEST_F(ImageBars, TrackClicksCentreTheNubThereAndDragsMoveTheRange) {
    XImageScrollBar* bar = MakeBar();
    FakeTarget target(1600, 400);  // 10 units per pixel; a 40-pixel nub
    bar->AddTarget(&target);
    // A click at y 120 (100 pixels into the track) centres the nub there: 100 - 20 = 80.
    bar->MouseDown(XPoint(10, 120), 1);
    EXPECT_EQ(target.position, 800);
    bar->MouseUp(XPoint(10, 120), 1);
    // Dragging the nub (now 100 .. 140) 5 pixels down moves the range 50 units.
    bar->MouseDown(XPoint(10, 110), 1);
    EXPECT_EQ(bar->DragMode(), kScrollPartNub);
    bar->MouseMoved(XPoint(10, 115), 1);
    EXPECT_EQ(target.position, 850);
    bar->MouseMoved(XPoint(10, 400), 1);
    EXPECT_EQ(target.position, 1200) << "held to the content";
    bar->MouseUp(XPoint(10, 400), 1);
    EXPECT_EQ(bar->DragMode(), kScrollPartNone);

    // A resizable target: the nub's ends move the range's start or end, never past the
    // other one.
    FakeTarget resizable(1600, 400, true);
    XImageScrollBar* other = MakeBar();
    other->AddTarget(&resizable);
    const XRect nub = other->Geometry().NubRect();  // 20 .. 60
    EXPECT_EQ(other->CursorAt(XPoint(10, nub.bottom - 2)), 8);
    EXPECT_EQ(other->CursorAt(XPoint(10, nub.top + 20)), 5);
    EXPECT_EQ(other->CursorAt(XPoint(10, 150)), 0);
    other->MouseDown(XPoint(10, nub.bottom - 1), 1);
    EXPECT_EQ(other->DragMode(), kScrollPartNubEnd);
    other->MouseMoved(XPoint(10, 100), 1);  // 80 pixels into the track
    EXPECT_EQ(resizable.Visible(), 800);
    other->MouseMoved(XPoint(10, 10), 1);  // before the start: ignored
    EXPECT_EQ(resizable.Visible(), 800);
    other->MouseUp(XPoint(10, 10), 1);
}

TEST_F(ImageBars, EachWheelEventStepsOnceInTheBarsDirection) {
    struct Case {
        bool horizontal;
        int32 delta;
        double position;
    } cases[] = {{false, 120, 90}, {false, -1, 110}, {true, 3, 110}, {true, -120, 90}};
    for (const Case& c : cases) {
        XImageScrollBar* bar = MakeBar(false, nullptr, c.horizontal);
        FakeTarget target(1000, 100);
        target.position = 100;
        bar->AddTarget(&target);
        bar->MouseWheel(XPoint(5, 5), c.delta);
        EXPECT_EQ(target.position, c.position) << c.horizontal << " " << c.delta;
        EXPECT_EQ(target.begun, 1);
        EXPECT_EQ(target.ended, 1);
        bar->RemoveTarget(&target);
    }
}

TEST_F(ImageBars, WithoutPicturesTheLookAndFeelDrawsTheBar) {
    XLookAndFeel look;
    XImageScrollBar* bar = MakeBar(true, "useImages");  // no pictures in the skin
    EXPECT_FALSE(bar->UsesImages());
    bar->SetGuiStyle(&look);
    FakeTarget target(1600, 400);
    target.position = 800;
    bar->AddTarget(&target);
    XPixmapPort port(20, 200);
    bar->Draw(&port);
    port.Flush();
    const XColor back(90, 90, 90);
    EXPECT_TRUE(NearColor(PixelAt(port, 10, 30), XColor(40, 40, 40))) << "the trough, 50 darker";
    EXPECT_TRUE(NearColor(PixelAt(port, 10, 120), back)) << "the thumb";
    EXPECT_TRUE(NearColor(PixelAt(port, 0, 120), XColor(0, 0, 0))) << "its outline";
    int triangle = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) triangle += NearColor(PixelAt(port, x, y), XColor(220, 220, 220)) ? 1 : 0;
    EXPECT_GT(triangle, 10) << "the arrow's triangle in the fore colour";
}

TEST_F(ImageBars, ThePictureLookNeedsAllEightPictures) {
    XResourceManager::Global().SetApplication("BarTest", "C:\\Tarnholt\\System");
    XResourceManager::Global().AddSkin("Quellbay");
    const juce::Colour colours[8] = {juce::Colours::red,     juce::Colours::yellow, juce::Colours::blue,
                                     juce::Colours::white,   juce::Colours::green,  juce::Colours::cyan,
                                     juce::Colours::magenta, juce::Colours::orange};
    const std::string images = "C:\\Tarnholt\\System\\Skins\\Quellbay\\Images\\";
    for (int i = 0; i < 8; ++i) {
        const int h = i < 4 ? 14 : 6;
        th::test::WriteWindowsFile(images + kXImageBarPictures[0][i], th::test::PngBytes(16, h, colours[i]));
    }
    XImageScrollBar* bar = MakeBar(false, "useImages");
    ASSERT_TRUE(bar->UsesImages());
    EXPECT_TRUE(bar->HasButtons() == false);
    EXPECT_EQ(bar->Width(), 16) << "the arrow picture's width";
    FakeTarget target(1000, 500);
    target.position = 500;
    bar->AddTarget(&target);
    XPixmapPort port(16, 200);
    bar->Draw(&port);
    port.Flush();
    // No buttons: the track is the whole bar; the nub is its lower half with its caps.
    EXPECT_TRUE(NearColor(PixelAt(port, 8, 50), XColor(0, 128, 0))) << "the track tile";
    EXPECT_TRUE(NearColor(PixelAt(port, 8, 102), XColor(0, 255, 255))) << "the nub's start cap";
    EXPECT_TRUE(NearColor(PixelAt(port, 8, 150), XColor(255, 165, 0))) << "the nub's tile, stretched";
    EXPECT_TRUE(NearColor(PixelAt(port, 8, 197), XColor(255, 0, 255))) << "the nub's end cap";

    // One picture missing: the look-and-feel draws instead.
    XResourceManager::Global().FlushCaches();
    std::filesystem::remove(platform::ToHostPath(images + kXImageBarPictures[0][7]));
    XImageScrollBar* plain = MakeBar(false, "useImages");
    EXPECT_FALSE(plain->UsesImages());
}

}  // namespace
