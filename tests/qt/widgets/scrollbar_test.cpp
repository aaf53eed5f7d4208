// The bitmap scroll bar: targets found by name and linked both ways, the value's limits,
// arrow and track presses with their auto-repeat (on a fake looper clock), thumb drags,
// the value messages, docking, both looks drawn into a host, presses through the host, and
// bad template values.
#include "qt/widgets/XScrollBar.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <algorithm>
#include <climits>
#include <vector>

#include "ScrollTestSupport.h"
#include "ThumbEdgeTable.h"
#include "WidgetTestSupport.h"
#include "core/XHandler.h"
#include "core/XLooper.h"
#include "core/XMessage.h"

namespace {

using th::test::SameColor;

constexpr int32 kScrollMsg = XFourCC("scrl");

// Collects the "final" flags of the value messages that reach it.
class MessageLog : public XHandler {
public:
    void MessageReceived(XMessage* m) override {
        if (m && m->What() == kScrollMsg) finals.push_back(m->GetBool("final"));
    }
    std::vector<bool> finals;
};

class ScrollBars : public th::test::WidgetHost {
protected:
    void SetUp() override {
        WidgetHost::SetUp();
        XResourceManager::Global().FlushCaches();
        target = new XView();
        target->SetName("list");
        target->SetFrame(XRect(10, 10, 110, 110));
        background->AddChild(target);
        th::test::WidgetApp().AddHandler(&log);
    }
    void TearDown() override {
        WidgetHost::TearDown();
        XResourceManager::Global().FlushCaches();
    }

    // A vertical bar 20 x 200 at (300, 0) targeting "list", built from a template.
    XScrollBar* MakeBar(XMessage extra = XMessage(0)) {
        auto* bar = new XScrollBar();
        XMessage m(extra);
        m.AddRect("frame", XRect(300, 0, 320, 200));
        m.AddString("scrolltarget", "list");
        m.AddColor("forecolor", XColor(0, 0, 0, 255));
        m.AddColor("backcolor", XColor(200, 200, 200, 255));
        bar->Configure(m);
        EXPECT_EQ(kXOk, bar->SetMessage(new XMessage(kScrollMsg)));
        EXPECT_EQ(kXOk, bar->SetTarget(&log, &th::test::WidgetApp()));
        background->AddChild(bar);
        return bar;
    }
    void Deliver() { th::test::DispatchRounds(th::test::WidgetApp()); }

    XView* target = nullptr;
    MessageLog log;
};

TEST_F(ScrollBars, TargetsAreFoundByNameAndLinkedBothWays) {
    XScrollBar* bar = MakeBar();
    ASSERT_EQ(bar->CountTargets(), 1);
    EXPECT_EQ(bar->TargetAt(0), target);
    EXPECT_EQ(target->VerticalScrollBar(), bar);
    EXPECT_EQ(bar->Maximum(), 100);  // no "max": the target's height

    bar->SetValue(30);
    EXPECT_EQ(target->ScrollOffset(), XPoint(0, -30));
    bar->SetValue(500);
    EXPECT_EQ(bar->Value(), 100);
    bar->SetValue(-4);
    EXPECT_EQ(bar->Value(), 0);

    // Scrolled by other means, the target hands its offset to the bar.
    target->ScrollBy(0, -42);
    EXPECT_EQ(bar->Value(), 42);
    target->ScrollTo(0, -7);
    EXPECT_EQ(bar->Value(), 7);

    // A target that goes away leaves the bar.
    delete target;
    target = nullptr;
    EXPECT_EQ(bar->CountTargets(), 0);
    bar->SetValue(50);  // scrolls nothing, harms nothing
    EXPECT_EQ(bar->Value(), 50);

    // A bar that goes away unlinks its targets.
    auto* other = new XView();
    other->SetFrame(XRect(0, 0, 50, 300));
    background->AddChild(other);
    bar->AddTarget(other);
    EXPECT_EQ(other->VerticalScrollBar(), bar);
    delete bar;
    EXPECT_EQ(other->VerticalScrollBar(), nullptr);
    other->ScrollBy(0, -10);  // no link left to follow
}

TEST_F(ScrollBars, HorizontalBarsTakeTheWidthAndDockWhenSpecial) {
    XMessage m(0);
    m.AddBool("horizontal", true);
    m.AddString("resizemask", "special");
    auto* bar = new XScrollBar();
    m.AddRect("frame", XRect(0, 0, 100, 16));
    m.AddString("scrolltarget", "list");
    bar->Configure(m);
    background->AddChild(bar);
    EXPECT_TRUE(bar->IsHorizontal());
    EXPECT_EQ(bar->Maximum(), 100);
    EXPECT_EQ(bar->Frame(), XRect(0, 224, 320, 240));  // the parent's bottom strip
    bar->SetValue(25);
    EXPECT_EQ(target->ScrollOffset(), XPoint(-25, 0));
    EXPECT_EQ(target->HorizontalScrollBar(), bar);
}

TEST_F(ScrollBars, TheStartArrowAtOneStepsOnlyWhenRepeating) {
    th::test::ScrollClock clock;
    XScrollBar* bar = MakeBar();
    bar->SetValue(1);
    bar->MouseDown(XPoint(10, 10), 1);
    EXPECT_EQ(bar->Value(), 1);
    EXPECT_TRUE(bar->IsSteppingDown());
    clock.To(1199);
    EXPECT_EQ(bar->Value(), 1);
    clock.To(1200);
    EXPECT_EQ(bar->Value(), 0);
    clock.To(2000);
    EXPECT_EQ(bar->Value(), 0);  // stops at 0
    bar->MouseUp(XPoint(10, 10), 1);
}

TEST_F(ScrollBars, HeldArrowsRepeatFasterUntilTheRelease) {
    th::test::ScrollClock clock;
    XScrollBar* bar = MakeBar();
    bar->MouseDown(XPoint(10, 190), 1);  // the end arrow
    EXPECT_EQ(bar->Value(), 1);
    // Steps after 200, 180, 160, 140 ms.
    const uint32 due[] = {1200, 1380, 1540, 1680};
    for (int i = 0; i < 4; ++i) {
        clock.To(due[i] - 1);
        EXPECT_EQ(bar->Value(), 1 + i) << i;
        clock.To(due[i]);
        EXPECT_EQ(bar->Value(), 2 + i) << i;
    }
    bar->MouseUp(XPoint(10, 190), 1);
    EXPECT_FALSE(bar->IsSteppingUp());
    clock.To(5000);
    EXPECT_EQ(bar->Value(), 5);
    EXPECT_EQ(bar->Acceleration(), 1);
}

TEST_F(ScrollBars, TrackPressesPageByTenSteps) {
    th::test::ScrollClock clock;
    XScrollBar* bar = MakeBar();
    bar->SetValue(5);
    const XRect thumb = bar->ThumbRect(5);
    bar->MouseDown(XPoint(10, thumb.top - 2), 1);  // before the thumb
    EXPECT_EQ(bar->Value(), 0);
    bar->MouseUp(XPoint(10, thumb.top - 2), 1);
    bar->MouseDown(XPoint(10, 170), 1);  // after the thumb
    EXPECT_EQ(bar->Value(), 10);
    EXPECT_EQ(bar->Acceleration(), 10);
    clock.To(1200);
    EXPECT_EQ(bar->Value(), 20);  // keeps paging, also past the pointer
    bar->MouseUp(XPoint(10, 170), 1);
    EXPECT_EQ(bar->Acceleration(), 1);
}

TEST_F(ScrollBars, ValueMessagesAreFinalExceptWhileDragging) {
    XScrollBar* bar = MakeBar();
    Deliver();
    log.finals.clear();

    // One arrow click: one final message, nothing more at the release.
    bar->MouseDown(XPoint(10, 190), 1);
    bar->MouseUp(XPoint(10, 190), 1);
    Deliver();
    EXPECT_EQ(log.finals, std::vector<bool>({true}));

    // A drag: messages that are not final, then one final message at the release.
    log.finals.clear();
    const XRect thumb = bar->ThumbRect(bar->Value());
    const XPoint grab(10, thumb.top + 3);
    bar->MouseDown(grab, 1);
    EXPECT_TRUE(bar->IsDragging());
    bar->MouseMoved(XPoint(10, grab.y + 40), 1);
    // The thumb follows the pointer.
    EXPECT_NEAR(bar->ThumbRect(bar->Value()).top, thumb.top + 40, 1);
    bar->MouseMoved(XPoint(10, grab.y + 60), 1);
    bar->MouseUp(XPoint(10, grab.y + 60), 1);
    Deliver();
    ASSERT_EQ(log.finals.size(), 3u);
    EXPECT_FALSE(log.finals[0]);
    EXPECT_FALSE(log.finals[1]);
    EXPECT_TRUE(log.finals[2]);

    // Dragged past either end, the value stops at the range's ends.
    bar->MouseDown(XPoint(10, bar->ThumbRect(bar->Value()).top + 1), 1);
    bar->MouseMoved(XPoint(10, 5000), 1);
    EXPECT_EQ(bar->Value(), 100);
    bar->MouseMoved(XPoint(10, -5000), 1);
    EXPECT_EQ(bar->Value(), 0);
    bar->MouseUp(XPoint(10, 0), 1);

    // A disabled bar ignores presses.
    bar->SetEnabled(false);
    bar->MouseDown(XPoint(10, 190), 1);
    EXPECT_EQ(bar->Value(), 0);
}

// PointToValue: the pointer's place along the track, less the grab offset, as a share of
// the free track gives the value, held to the range.
TEST_F(ScrollBars, PointToValueIsThePlaceAlongTheFreeTrackLessTheGrab) {
    XScrollBar* bar = MakeBar();
    const XRect thumb = bar->ThumbRect(0);
    const XRect track = bar->TrackRect();
    const XPoint grab(10, thumb.top + 3);
    bar->MouseDown(grab, 1);
    ASSERT_TRUE(bar->IsDragging());
    const int free = (track.bottom - track.top) - (thumb.bottom - thumb.top);
    const struct {
        int dy;
        int value;
    } cases[] = {{0, 0}, {free / 2, 50}, {free, 100}, {-5000, 0}, {5000, 100}};
    for (const auto& c : cases) EXPECT_NEAR(bar->PointToValue(XPoint(10, grab.y + c.dy)), c.value, 1) << c.dy;
    // A drag sets the value it gives.
    bar->MouseMoved(XPoint(10, grab.y + free / 4), 1);
    EXPECT_EQ(bar->Value(), bar->PointToValue(XPoint(10, grab.y + free / 4)));
    bar->MouseUp(XPoint(10, grab.y + free / 4), 1);
}

TEST_F(ScrollBars, AnEmptyRangeShowsAWholeThumbAndNeverDivides) {
    XScrollBar* bar = MakeBar();
    bar->SetRange(50, 50);
    const XRect track = bar->TrackRect();
    EXPECT_EQ(bar->ThumbRect(50), track);
    EXPECT_EQ(bar->ThumbRect(0), track);
    bar->MouseDown(XPoint(10, 100), 1);
    EXPECT_TRUE(bar->IsDragging());
    bar->MouseMoved(XPoint(10, 150), 1);
    EXPECT_EQ(bar->Value(), 50);
    bar->MouseUp(XPoint(10, 150), 1);
    // The plain thumb's black-free outline spans the whole track.
    const QImage image = Shown();
    EXPECT_TRUE(SameColor(At(image, 310, track.top), QColor(150, 150, 150)));
    EXPECT_TRUE(SameColor(At(image, 310, track.bottom - 1), QColor(150, 150, 150)));
}

TEST_F(ScrollBars, ThePlainLookDrawsBevelledArrowsAndThumb) {
    XScrollBar* bar = MakeBar();
    bar->SetValue(50);
    const XRect thumb = bar->ThumbRect(50);
    EXPECT_TRUE(bar->IsPlain());
    EXPECT_EQ(thumb.Height(), 15);  // a tenth of the 159-pixel track
    const QImage image = Shown();
    const QColor dark(150, 150, 150), light(255, 255, 255), back(200, 200, 200), black(0, 0, 0);
    // The thumb: outline dark, highlight light inside it, face in the back colour.
    EXPECT_TRUE(SameColor(At(image, 300 + 10, thumb.top), dark));
    EXPECT_TRUE(SameColor(At(image, 300 + 10, thumb.top + 1), light));
    EXPECT_TRUE(SameColor(At(image, 300 + 10, thumb.top + 8), back));
    EXPECT_TRUE(SameColor(At(image, 300 + 10, thumb.top - 3), back));  // the track
    // The arrows: a dark outline and a black triangle in the middle.
    EXPECT_TRUE(SameColor(At(image, 300, 10), dark));
    EXPECT_TRUE(SameColor(At(image, 310, 10), black));
    EXPECT_TRUE(SameColor(At(image, 310, 190), black));
    EXPECT_TRUE(SameColor(At(image, 310, 3), back));
}

// The thumb of a 20 x 200 bar over 0 .. 1000: arrows 0..19 and 180..199, the pixel 20 the
// start arrow's too, a track of 159 pixels from 21 to 179 and a thumb of 15. Presses on the
// thumb's first and last pixels drag it; one pixel outside it they page (or reach an
// arrow). The plain thumb is drawn on exactly its pixels.
TEST_F(ScrollBars, ThumbsAndPressesAtTheirEdges) {
    using th::test::BarPress;
    using P = BarPress;
    const th::test::ThumbEdges cases[] = {
        {500, 93, 107, {{93, P::kDrag}, {107, P::kDrag}, {92, P::kPageBack}, {108, P::kPageOn}}},
        {0, 21, 35, {{21, P::kDrag}, {35, P::kDrag}, {20, P::kStartArrow}, {36, P::kPageOn}}},
        {1000, 165, 179, {{165, P::kDrag}, {179, P::kDrag}, {164, P::kPageBack}, {180, P::kEndArrow}}},
    };
    XMessage range(0);
    range.AddInt32("max", 1000);
    XScrollBar* bar = MakeBar(range);
    ASSERT_EQ(bar->Maximum(), 1000);
    const QColor dark(150, 150, 150), back(200, 200, 200);
    for (const th::test::ThumbEdges& c : cases) {
        bar->SetValue(c.value);
        const XRect thumb = bar->ThumbRect(c.value);
        EXPECT_EQ(thumb.top, c.first) << c.value;
        EXPECT_EQ(thumb.bottom - 1, c.last) << c.value;
        const QImage image = Shown();
        EXPECT_TRUE(SameColor(At(image, 310, c.first), dark)) << c.value << ": the outline's top";
        EXPECT_TRUE(SameColor(At(image, 310, c.last), dark)) << c.value << ": the outline's bottom";
        if (c.first > 21) {
            EXPECT_TRUE(SameColor(At(image, 310, c.first - 1), back)) << c.value;
        }
        if (c.last < 179) {
            EXPECT_TRUE(SameColor(At(image, 310, c.last + 1), back)) << c.value;
        }
        for (const th::test::ThumbEdges::Press& p : c.presses) {
            bar->SetValue(c.value);
            bar->MouseDown(XPoint(10, p.along), 1);
            EXPECT_EQ(bar->IsDragging(), p.part == BarPress::kDrag) << c.value << " at " << p.along;
            EXPECT_EQ(bar->Value(), c.ValueAfter(p)) << c.value << " at " << p.along;
            EXPECT_EQ(bar->IsSteppingDown(), p.part == BarPress::kPageBack || p.part == BarPress::kStartArrow)
                << c.value << " at " << p.along;
            EXPECT_EQ(bar->IsSteppingUp(), p.part == BarPress::kPageOn || p.part == BarPress::kEndArrow)
                << c.value << " at " << p.along;
            EXPECT_EQ(bar->Acceleration(), th::test::ThumbEdges::Pages(p) ? 10 : 1) << c.value << " at " << p.along;
            bar->MouseUp(XPoint(10, p.along), 1);
        }
    }
}

TEST_F(ScrollBars, ThePictureLookUsesTheWindowFrameSkin) {
    th::test::AddPicture("winframe\\scrollthumb.bmp", 16, 30, QColor(255, 0, 0));
    th::test::AddPicture("winframe\\scrollup.bmp", 16, 16, QColor(0, 255, 0));
    th::test::AddPicture("winframe\\scrolldown.bmp", 16, 16, QColor(0, 0, 255));
    th::test::AddPicture("winframe\\scrolldownL.bmp", 16, 16, QColor(255, 255, 0));
    XScrollBar* bar = MakeBar();
    EXPECT_FALSE(bar->IsPlain());
    EXPECT_EQ(bar->Frame(), XRect(300, 0, 316, 200));  // the thumb picture's width
    bar->SetValue(100);
    const XRect thumb = bar->ThumbRect(100);
    EXPECT_EQ(thumb.Height(), 30);
    QImage image = Shown();
    EXPECT_TRUE(SameColor(At(image, 308, thumb.top + 15), QColor(255, 0, 0)));
    EXPECT_TRUE(SameColor(At(image, 308, 8), QColor(0, 255, 0)));
    EXPECT_TRUE(SameColor(At(image, 308, 192), QColor(0, 0, 255)));
    bar->SetValue(0);
    bar->MouseDown(XPoint(8, 192), 1);  // the end arrow shows its pressed picture
    image = Shown();
    EXPECT_TRUE(SameColor(At(image, 308, 192), QColor(255, 255, 0)));
    bar->MouseUp(XPoint(8, 192), 1);
}

TEST_F(ScrollBars, PressesThroughTheHost) {
    XScrollBar* bar = MakeBar();
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, QPoint(310, 190));
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, QPoint(310, 190));
    EXPECT_EQ(bar->Value(), 1);
    EXPECT_EQ(target->ScrollOffset(), XPoint(0, -1));
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, QPoint(310, 170));
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, QPoint(310, 170));
    EXPECT_EQ(bar->Value(), 11);
}

TEST_F(ScrollBars, BadTemplateValuesGiveDefaultsOrHeldValues) {
    struct Case {
        const char* what;
        int32 min, max, small, big;
        int32 wantSmall, wantBig;
        int set, want;  // SetValue(set) gives want
    } cases[] = {
        {"min above max", 100, 50, 1, 10, 1, 10, 70, 50},
        {"negative max", 0, -10, 1, 10, 1, 10, 5, 0},
        {"negative steps", 0, 100, -3, -7, 1, -7, 30, 30},
        {"zero steps", 0, 100, 0, 0, 1, 10, 30, 30},
        {"huge", INT_MIN, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX},
    };
    for (const Case& c : cases) {
        XMessage m(0);
        m.AddInt32("min", c.min);
        m.AddInt32("max", c.max);
        m.AddInt32("smallstep", c.small);
        m.AddInt32("bigstep", c.big);
        XScrollBar* bar = MakeBar(m);
        EXPECT_EQ(bar->SmallStep(), c.wantSmall) << c.what;
        EXPECT_EQ(bar->BigStep(), c.wantBig) << c.what;
        bar->SetValue(c.set);
        EXPECT_EQ(bar->Value(), c.want) << c.what;
        // Every gesture and a paint run without a fault.
        bar->MouseDown(XPoint(10, 190), 1);
        bar->MouseUp(XPoint(10, 190), 1);
        bar->MouseDown(XPoint(10, 100), 1);
        bar->MouseMoved(XPoint(10, 160), 1);
        bar->MouseUp(XPoint(10, 160), 1);
        bar->MouseDown(XPoint(10, 5), 1);
        bar->MouseUp(XPoint(10, 5), 1);
        Shown();
        delete bar;
    }
    // Keys of the wrong type count as missing.
    XMessage wrong(0);
    wrong.AddString("max", "40");
    wrong.AddString("smallstep", "3");
    wrong.AddString("horizontal", "yes");
    XScrollBar* bar = MakeBar(wrong);
    EXPECT_EQ(bar->Maximum(), 100);  // from the target
    EXPECT_EQ(bar->SmallStep(), 1);
    EXPECT_FALSE(bar->IsHorizontal());
}

}  // namespace
