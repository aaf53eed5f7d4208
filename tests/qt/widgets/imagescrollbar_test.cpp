// The image scroll bar: the nub's geometry from the first target's range, arrow repeats
// (fake looper clock), track clicks, nub drags along and sideways, edge drags, the wheel,
// the total check, cursors, both looks in pixels, and degenerate targets and templates.
#include "qt/widgets/XImageScrollBar.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <limits>

#include "ScrollTestSupport.h"
#include "WidgetTestSupport.h"
#include "models/XInputState.h"
#include "core/XLooper.h"
#include "core/XMessage.h"
#include "qt/widgets/IScrollTarget.h"

namespace {

using th::test::SameColor;

// A target with a range of its own; steps of 10, held to 0..total.
class FakeTarget : public IScrollTarget {
public:
    FakeTarget(double s, double e, double t) : start(s), end(e), total(t) {}
    double ScrollStart(bool) override { return start; }
    double ScrollEnd(bool) override { return end; }
    double ScrollTotal(bool) override { return total; }
    void ScrollToPosition(double position, bool) override {
        const double visible = end - start;
        start = position;
        end = position + visible;
        ++positions;
    }
    void SetVisibleRange(double s, double e, bool horizontal) override {
        if (!resizable) return IScrollTarget::SetVisibleRange(s, e, horizontal);
        start = s;
        end = e;
    }
    void StepScroll(bool towardsStart, bool) override {
        if (towardsStart)
            ++stepsBack;
        else
            ++stepsOn;
    }
    bool CanResizeRange(bool) override { return resizable; }
    void BeginScrollTracking(bool) override { ++begins; }
    void EndScrollTracking(bool) override { ++ends; }
    bool HasOverview(bool) override { return overview; }
    void DrawOverview(XImageScrollBar*, const XRect&, bool) override { ++overviews; }

    double start, end, total;
    bool resizable = false;
    bool overview = false;
    int stepsOn = 0, stepsBack = 0, positions = 0, begins = 0, ends = 0, overviews = 0;
};

class ImageBars : public th::test::WidgetHost {
protected:
    void SetUp() override {
        WidgetHost::SetUp();
        XResourceManager::Global().FlushCaches();
        SetInputSource(&input);
    }
    void TearDown() override {
        WidgetHost::TearDown();
        SetInputSource(nullptr);
        XResourceManager::Global().FlushCaches();
    }
    XImageScrollBar* Make(const XRect& frame, bool horizontal, bool buttons, bool images = false) {
        auto* bar = new XImageScrollBar();
        XMessage m(0);
        m.AddRect("frame", frame);
        m.AddBool("horizontal", horizontal);
        m.AddBool("buttons", buttons);
        m.AddColor("forecolor", XColor(0, 0, 0, 255));
        m.AddColor("backcolor", XColor(200, 200, 200, 255));
        if (images) m.AddString("style", "plain, useImages");
        bar->Configure(m);
        background->AddChild(bar);
        return bar;
    }
    th::test::FakeInput input;
};

TEST_F(ImageBars, TheNubShowsTheFirstTargetsRange) {
    struct Case {
        double start, end, total;
        XRect nub;
    } cases[] = {
        {250, 350, 1000, XRect(50, 0, 74, 20)},     // 100 x 200 / 1000 = 20, raised to 24
        {0, 1000, 1000, XRect(0, 0, 200, 20)},      // the whole range: the whole track
        {0, 2000, 1000, XRect(0, 0, 200, 20)},      // more than the total: still the track
        {990, 1000, 1000, XRect(176, 0, 200, 20)},  // held at the track's end
        {500, 500, 0, XRect(0, 0, 200, 20)},        // empty range, no total
        {-50, 50, 1000, XRect(0, 0, 24, 20)},       // before the start
    };
    for (const auto& c : cases) {
        XImageScrollBar* bar = Make(XRect(0, 0, 200, 20), true, false);
        FakeTarget t(c.start, c.end, c.total);
        bar->AddTarget(&t);
        bar->AddTarget(&t);  // once only
        EXPECT_EQ(bar->CountTargets(), 1);
        EXPECT_EQ(bar->NubRect(), c.nub) << c.start << ".." << c.end << "/" << c.total;
        delete bar;
    }
    // Without a target the nub covers the track.
    XImageScrollBar* bar = Make(XRect(0, 0, 20, 150), false, true);
    EXPECT_EQ(bar->StartArrowRect(), XRect(0, 0, 20, 20));
    EXPECT_EQ(bar->EndArrowRect(), XRect(0, 130, 20, 150));
    EXPECT_EQ(bar->TrackRect(), XRect(0, 20, 20, 130));
    EXPECT_EQ(bar->NubRect(), XRect(0, 20, 20, 130));
    EXPECT_DOUBLE_EQ(bar->UnitsPerPixel(), 1.0 / 110);
}

TEST_F(ImageBars, HeldArrowsRepeatAtTheirOwnRates) {
    th::test::ScrollClock clock;
    XImageScrollBar* bar = Make(XRect(0, 0, 20, 200), false, true);
    FakeTarget t(0, 100, 1000);
    bar->AddTarget(&t);
    bar->MouseDown(XPoint(10, 195), 1);  // the end arrow
    EXPECT_TRUE(bar->IsEndArrowPressed());
    EXPECT_EQ(t.stepsOn, 1);
    clock.To(1049);
    EXPECT_EQ(t.stepsOn, 1);
    clock.To(1050);
    EXPECT_EQ(t.stepsOn, 2);
    clock.To(1100);
    EXPECT_EQ(t.stepsOn, 3);
    bar->MouseUp(XPoint(10, 195), 1);
    clock.To(2000);
    EXPECT_EQ(t.stepsOn, 3);  // stops at once
    EXPECT_EQ(t.begins, 1);
    EXPECT_EQ(t.ends, 1);

    bar->MouseDown(XPoint(10, 5), 1);  // the start arrow
    EXPECT_EQ(t.stepsBack, 1);
    clock.To(2099);
    EXPECT_EQ(t.stepsBack, 1);
    clock.To(2100);
    EXPECT_EQ(t.stepsBack, 2);
    bar->MouseUp(XPoint(10, 5), 1);
    clock.To(3000);
    EXPECT_EQ(t.stepsBack, 2);
}

TEST_F(ImageBars, TrackClicksCentreTheNub) {
    XImageScrollBar* bar = Make(XRect(0, 0, 200, 20), true, false);
    FakeTarget t(0, 100, 1000);  // a 24-pixel nub; 5 units per pixel
    bar->AddTarget(&t);
    bar->MouseDown(XPoint(112, 10), 1);
    bar->MouseUp(XPoint(112, 10), 1);
    EXPECT_DOUBLE_EQ(t.start, (112 - 12) * 5.0);
    const XRect nub = bar->NubRect();
    EXPECT_EQ((nub.left + nub.right) / 2, 112);
    bar->MouseDown(XPoint(120, 10), 1);  // inside the nub: a drag, no jump
    EXPECT_EQ(bar->DragPart(), kScrollPartNub);
    bar->MouseUp(XPoint(120, 10), 1);
    EXPECT_DOUBLE_EQ(t.start, 500.0);
    bar->MouseDown(XPoint(5, 10), 1);  // before the first half nub
    bar->MouseUp(XPoint(5, 10), 1);
    EXPECT_DOUBLE_EQ(t.start, 0.0);
}

TEST_F(ImageBars, NubDragsMoveOrResizeTheRange) {
    XImageScrollBar* bar = Make(XRect(0, 0, 200, 20), true, false);
    FakeTarget t(200, 400, 1000);  // nub 40..80
    bar->AddTarget(&t);
    bar->MouseDown(XPoint(60, 10), 1);
    bar->MouseMoved(XPoint(70, 11), 1);  // mostly along: 10 pixels = 50 units
    EXPECT_DOUBLE_EQ(t.start, 250.0);
    bar->MouseMoved(XPoint(70, 17), 1);  // sideways inside the nub's thickness: nothing
    EXPECT_DOUBLE_EQ(t.start, 250.0);
    EXPECT_DOUBLE_EQ(t.end, 450.0);
    // Sideways beyond it: the range asked for is 29 pixels (145 units) wider on each side;
    // a target that does not honour the end only takes the new start.
    bar->MouseMoved(XPoint(70, 46), 1);
    EXPECT_DOUBLE_EQ(t.start, 105.0);
    EXPECT_DOUBLE_EQ(t.end, 305.0);
    bar->MouseMoved(XPoint(5000, 46), 1);  // held at the total
    EXPECT_DOUBLE_EQ(t.end, 1000.0);
    bar->MouseUp(XPoint(5000, 46), 1);

    // A target that honours the end: sideways beyond the thickness widens the range
    // symmetrically; with Shift it does not.
    FakeTarget r(200, 400, 1000);
    r.resizable = true;
    XImageScrollBar* wide = Make(XRect(0, 30, 200, 50), true, false);
    wide->AddTarget(&r);
    wide->MouseDown(XPoint(60, 10), 1);
    wide->MouseMoved(XPoint(60, 30), 1);  // 20 pixels across = 100 units each side
    EXPECT_DOUBLE_EQ(r.start, 100.0);
    EXPECT_DOUBLE_EQ(r.end, 500.0);
    input.shift = true;
    wide->MouseMoved(XPoint(60, 40), 1);
    EXPECT_DOUBLE_EQ(r.start, 100.0);
    EXPECT_DOUBLE_EQ(r.end, 500.0);
    input.shift = false;
    wide->MouseUp(XPoint(60, 40), 1);

    // The nub's edges drag one end of the range.
    const XRect nub = wide->NubRect();  // 20..100
    EXPECT_EQ(wide->HitTest(XPoint(nub.left + 3, 10)), kScrollPartNubStart);
    EXPECT_EQ(wide->HitTest(XPoint(nub.right - 5, 10)), kScrollPartNubEnd);
    EXPECT_EQ(wide->HitTest(XPoint((nub.left + nub.right) / 2, 10)), kScrollPartNub);
    EXPECT_EQ(wide->CursorAt(XPoint(nub.left, 10)), 7);
    EXPECT_EQ(wide->CursorAt(XPoint((nub.left + nub.right) / 2, 10)), 5);
    EXPECT_EQ(wide->CursorAt(XPoint(190, 10)), 0);
    wide->MouseDown(XPoint(nub.right, 10), 1);
    wide->MouseMoved(XPoint(150, 10), 1);
    EXPECT_DOUBLE_EQ(r.start, 100.0);
    EXPECT_DOUBLE_EQ(r.end, 750.0);
    wide->MouseMoved(XPoint(10, 10), 1);  // before the start: refused
    EXPECT_DOUBLE_EQ(r.end, 750.0);
    wide->MouseUp(XPoint(10, 10), 1);
}

TEST_F(ImageBars, OneWheelTurnIsOneStep) {
    XImageScrollBar* v = Make(XRect(0, 0, 20, 200), false, false);
    XImageScrollBar* h = Make(XRect(50, 0, 250, 20), true, false);
    FakeTarget tv(0, 10, 100), th(0, 10, 100);
    v->AddTarget(&tv);
    h->AddTarget(&th);
    for (int delta : {120, 1, 2400}) v->MouseWheel(XPoint(5, 5), delta);
    EXPECT_EQ(tv.stepsBack, 3);
    v->MouseWheel(XPoint(5, 5), -120);
    EXPECT_EQ(tv.stepsOn, 1);
    h->MouseWheel(XPoint(5, 5), -120);  // horizontal: a negative turn goes to the start
    EXPECT_EQ(th.stepsBack, 1);
    EXPECT_EQ(th.begins, 1);
    EXPECT_EQ(th.ends, 1);

    // A disabled bar leaves presses and the wheel to the control's defaults.
    v->SetEnabled(false);
    v->MouseWheel(XPoint(5, 5), 120);
    v->MouseDown(XPoint(5, 100), 1);
    v->MouseUp(XPoint(5, 100), 1);
    EXPECT_EQ(tv.stepsBack, 3);
    EXPECT_EQ(tv.positions, 0);
}

TEST_F(ImageBars, ACheckEverySecondNoticesANewTotal) {
    th::test::ScrollClock clock;
    XImageScrollBar* bar = Make(XRect(0, 0, 20, 200), false, false);
    FakeTarget t(0, 10, 100);
    bar->AddTarget(&t);
    clock.To(2000);
    EXPECT_DOUBLE_EQ(bar->CachedTotal(), 100.0);
    t.total = 400;
    clock.To(2999);
    EXPECT_DOUBLE_EQ(bar->CachedTotal(), 100.0);
    clock.To(3000);
    EXPECT_DOUBLE_EQ(bar->CachedTotal(), 400.0);
}

TEST_F(ImageBars, ThePlainLookInPixels) {
    XImageScrollBar* bar = Make(XRect(20, 20, 220, 40), true, true);  // arrows 20 wide
    FakeTarget t(0, 200, 1000);
    bar->AddTarget(&t);
    const XRect nub = bar->NubRect();  // 40..72 in the bar
    EXPECT_EQ(nub, XRect(20, 0, 52, 20));
    const QImage image = Shown();
    const QColor dark(150, 150, 150), back(200, 200, 200), black(0, 0, 0), light(250, 250, 250);
    EXPECT_TRUE(SameColor(At(image, 20 + 36, 30), back));    // the nub's face
    EXPECT_TRUE(SameColor(At(image, 20 + 20, 30), black));   // its outline
    EXPECT_TRUE(SameColor(At(image, 20 + 30, 21), light));   // its highlight
    EXPECT_TRUE(SameColor(At(image, 20 + 120, 30), dark));   // the track
    EXPECT_TRUE(SameColor(At(image, 20 + 10, 30), black));   // the start arrow's triangle
    EXPECT_TRUE(SameColor(At(image, 20 + 190, 30), black));  // the end arrow's triangle
    EXPECT_TRUE(SameColor(At(image, 20, 25), dark));         // the arrow's bevel

    // A target with an overview: the nub goes on at half opacity over it.
    t.overview = true;
    const QImage blended = Shown();
    EXPECT_GT(t.overviews, 0);
    const QColor face = blended.pixelColor(20 + 36, 30);
    EXPECT_NEAR(face.red(), (200 + 150) / 2, 2);
}

TEST_F(ImageBars, ThePictureLookNeedsAllEightPictures) {
    const auto& names = th::test::kVerticalBarPictures;
    const QColor colours[] = {QColor(0, 0, 255),  QColor(0, 255, 255), QColor(0, 255, 0),   QColor(255, 255, 0),
                              QColor(60, 60, 60), QColor(255, 0, 0),   QColor(255, 0, 255), QColor(120, 0, 0)};
    // Seven pictures: the plain look, arrows only because "buttons" was given.
    for (int i = 0; i < 7; ++i) th::test::AddPicture(names[i], 16, 16, colours[i]);
    XImageScrollBar* plain = Make(XRect(0, 0, 20, 200), false, false, true);
    EXPECT_FALSE(plain->UsesImages());
    XImageScrollBar* plainButtons = Make(XRect(30, 0, 50, 200), false, true, true);
    EXPECT_FALSE(plainButtons->UsesImages());
    EXPECT_TRUE(plainButtons->HasButtons());
    EXPECT_EQ(plainButtons->Frame(), XRect(30, 0, 50, 200));

    // All eight; the nub pictures are thinner than the arrows and are drawn centred on them.
    XResourceManager::Global().FlushCaches();
    for (int i = 0; i < 8; ++i) th::test::AddPicture(names[i], i >= 5 ? 12 : 16, i >= 5 ? 6 : 16, colours[i]);
    XImageScrollBar* skin = Make(XRect(100, 0, 130, 200), false, false, true);
    ASSERT_TRUE(skin->UsesImages());
    EXPECT_TRUE(skin->HasButtons());                    // pictures bring their arrows
    EXPECT_EQ(skin->Frame(), XRect(100, 0, 116, 200));  // the arrow picture's width
    FakeTarget t(0, 100, 200);
    skin->AddTarget(&t);
    EXPECT_EQ(skin->TrackRect(), XRect(0, 16, 16, 184));
    const XRect nub = skin->NubRect();  // 16..100
    QImage image = Shown();
    EXPECT_TRUE(SameColor(At(image, 108, 190), colours[0]));             // end arrow
    EXPECT_TRUE(SameColor(At(image, 108, 8), colours[2]));               // start arrow
    EXPECT_TRUE(SameColor(At(image, 108, 150), colours[4]));             // the track tile
    EXPECT_TRUE(SameColor(At(image, 108, nub.top + 2), colours[5]));     // nub start cap
    EXPECT_TRUE(SameColor(At(image, 108, nub.bottom - 2), colours[6]));  // nub end cap
    EXPECT_TRUE(SameColor(At(image, 108, (nub.top + nub.bottom) / 2), colours[7]));
    EXPECT_TRUE(SameColor(At(image, 101, (nub.top + nub.bottom) / 2), colours[4]));  // beside the thinner nub
    skin->MouseDown(XPoint(8, 190), 1);
    image = Shown();
    EXPECT_TRUE(SameColor(At(image, 108, 190), colours[1]));  // lit while held
    skin->MouseUp(XPoint(8, 190), 1);
}

TEST_F(ImageBars, DegenerateTargetsAndBarsNeverFault) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double start, end, total;
    } cases[] = {{0, 0, 0}, {-100, -200, -5}, {nan, nan, nan}, {0, inf, inf}, {1e300, 2e300, 1e-300}, {5, 3, 10}};
    const XRect frames[] = {XRect(0, 0, 200, 20), XRect(0, 0, 0, 0), XRect(0, 0, 30, 20), XRect(0, 0, 5, 200)};
    for (const XRect& f : frames)
        for (const Case& c : cases) {
            XImageScrollBar* bar = Make(f, f.Width() > f.Height(), true);
            FakeTarget t(c.start, c.end, c.total);
            bar->AddTarget(&t);
            const XRect nub = bar->NubRect();
            const XRect track = bar->TrackRect();
            EXPECT_GE(nub.left, track.left);
            EXPECT_LE(nub.right, track.right);
            for (const XPoint& p : {XPoint(1, 1), XPoint(100, 10), XPoint(-50, 500)}) {
                bar->MouseDown(p, 1);
                bar->MouseMoved(XPoint(p.x + 30, p.y + 40), 1);
                bar->MouseUp(p, 1);
                bar->MouseWheel(p, 120);
            }
            Shown();
            delete bar;
        }
    // Template keys of the wrong type count as missing.
    auto* bar = new XImageScrollBar();
    XMessage m(0);
    m.AddString("horizontal", "true");
    m.AddInt32("buttons", 1);
    m.AddInt32("style", 7);
    bar->Configure(m);
    EXPECT_FALSE(bar->IsHorizontal());
    EXPECT_FALSE(bar->HasButtons());
    EXPECT_FALSE(bar->UsesImages());
    delete bar;
}

}  // namespace
