// The scroll pane: the content that grows to hold its children, the bars it adds, shows and
// hides, the bars and the wheel (delivered by the host) scrolling the content within its
// ends, the marquee on a fake looper clock, the frame in pixels, and bad template values.
#include "qt/widgets/XScrollPane.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWheelEvent>

#include <climits>
#include <cmath>
#include <limits>

#include "ScrollTestSupport.h"
#include "WidgetTestSupport.h"
#include "core/XLooper.h"
#include "core/XMessage.h"
#include "qt/widgets/XImageScrollBar.h"

namespace {

using th::test::SameColor;

class Panes : public th::test::WidgetHost {
protected:
    void SetUp() override {
        WidgetHost::SetUp();
        XResourceManager::Global().FlushCaches();
    }
    // A pane 200 x 100 at (10, 10), plain bars, attached to the background.
    XScrollPane* MakePane(XMessage extra = XMessage(0)) {
        auto* pane = new XScrollPane();
        XMessage m(extra);
        m.AddRect("frame", XRect(10, 10, 210, 110));
        m.AddColor("forecolor", XColor(255, 0, 0, 255));
        m.AddColor("backcolor", XColor(0, 0, 255, 255));
        if (extra.FindBool("useScrollImages", nullptr) != kXOk) m.AddBool("useScrollImages", false);
        pane->Configure(m);
        background->AddChild(pane);
        return pane;
    }
    XFillView* AddBlock(XScrollPane* pane, const XRect& frame) {
        auto* block = new XFillView();
        block->SetFrame(frame);
        block->SetForeColor(XColor(0, 255, 0, 255));
        pane->AddChild(block);
        return block;
    }
    void Wheel(int x, int y, int delta) {
        QWheelEvent e(QPointF(x, y), QPointF(x, y), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(host, &e);
    }
};

TEST_F(Panes, TheContentHoldsItsChildrenAndBarsFollow) {
    XScrollPane* pane = MakePane();
    XScrollContent* content = pane->Content();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->Frame(), XRect(1, 1, 199, 99));
    EXPECT_EQ(content->Parent(), pane);
    XFillView* block = AddBlock(pane, XRect(0, 0, 150, 300));
    EXPECT_EQ(block->Parent(), content);  // children go to the content
    EXPECT_EQ(content->Frame(), XRect(1, 1, 199, 301));
    EXPECT_TRUE(pane->ShowsVerticalBar());
    EXPECT_FALSE(pane->ShowsHorizontalBar());
    EXPECT_EQ(pane->HorizontalBar(), nullptr);
    EXPECT_EQ(pane->VerticalBar()->Frame(), XRect(180, 0, 200, 100));
    EXPECT_EQ(pane->VerticalBar()->TargetAt(0), content);

    // Exactly as tall as the pane already needs the bar; one pixel less does not.
    struct Case {
        int32 bottom;
        bool bar;
    } cases[] = {{100, true}, {99, false}, {98, false}, {150, true}};
    for (const Case& c : cases) {
        block->SetFrame(XRect(0, 0, 150, c.bottom));
        EXPECT_EQ(pane->ShowsVerticalBar(), c.bar) << c.bottom;
    }
}

TEST_F(Panes, ABarNoLongerNeededHidesAndTheContentScrollsBack) {
    XScrollPane* pane = MakePane();
    XFillView* block = AddBlock(pane, XRect(0, 0, 150, 300));
    XScrollContent* content = pane->Content();
    XImageScrollBar* bar = pane->VerticalBar();
    bar->MouseDown(XPoint(10, 95), 1);  // its end arrow: one step of 10
    bar->MouseUp(XPoint(10, 95), 1);
    EXPECT_EQ(content->ScrollOffset(), XPoint(0, -10));
    block->SetFrame(XRect(0, 0, 150, 50));  // fits again
    EXPECT_FALSE(pane->ShowsVerticalBar());
    EXPECT_EQ(content->ScrollOffset(), XPoint(0, 0));
    EXPECT_EQ(content->Frame(), XRect(1, 1, 199, 99));
    // Hidden once however often the layout runs, so it shows again at the next need.
    pane->LayoutScrollBars();
    pane->LayoutScrollBars();
    block->SetFrame(XRect(0, 0, 150, 300));
    EXPECT_TRUE(pane->ShowsVerticalBar());
}

TEST_F(Panes, BothBarsShareTheCornerAndTheEndsHold) {
    XMessage extra(0);
    extra.AddInt32("stepsize", 25);
    XScrollPane* pane = MakePane(extra);
    AddBlock(pane, XRect(0, 0, 400, 300));
    XScrollContent* content = pane->Content();
    ASSERT_TRUE(pane->ShowsVerticalBar());
    ASSERT_TRUE(pane->ShowsHorizontalBar());
    EXPECT_EQ(pane->HorizontalBar()->Frame(), XRect(0, 80, 180, 100));
    EXPECT_EQ(pane->HorizontalBar()->Frame().right, pane->VerticalBar()->Frame().left);
    EXPECT_EQ(content->StepSize(), 25);

    // Beyond the end: the content's size plus the other bar's thickness minus the pane's.
    content->ScrollToPosition(10000, false);
    EXPECT_EQ(content->ScrollOffset().y, -(300 + 20 - 100));
    content->ScrollToPosition(10000, true);
    EXPECT_EQ(content->ScrollOffset().x, -(400 + 20 - 200));
    content->ScrollToPosition(-50, true);
    EXPECT_EQ(content->ScrollOffset().x, 0);
    content->ScrollToPosition(std::numeric_limits<double>::quiet_NaN(), true);
    EXPECT_EQ(content->ScrollOffset().x, 0);
    EXPECT_DOUBLE_EQ(content->ScrollStart(false), 220.0);
    EXPECT_DOUBLE_EQ(content->ScrollEnd(false), 320.0);
    EXPECT_DOUBLE_EQ(content->ScrollTotal(false), 300.0);

    // Scrolling moves the children but never changes the content's size.
    EXPECT_EQ(content->Height(), 300);
    content->ScrollToPosition(13, false);
    EXPECT_EQ(content->Height(), 300);
    EXPECT_EQ(content->FirstChild()->Frame().top, -13);
}

TEST_F(Panes, TheWheelStepsTheContentThroughTheHost) {
    XScrollPane* pane = MakePane();
    AddBlock(pane, XRect(0, 0, 150, 130));
    XScrollContent* content = pane->Content();
    // Over a plain child: the child passes the turn up to the content.
    Wheel(60, 60, -120);
    EXPECT_EQ(content->ScrollOffset(), XPoint(0, -10));
    Wheel(60, 60, -1);  // any size is one step
    EXPECT_EQ(content->ScrollOffset(), XPoint(0, -20));
    Wheel(60, 60, -2400);
    EXPECT_EQ(content->ScrollOffset(), XPoint(0, -30));  // the end: 130 - 100
    Wheel(60, 60, -120);
    EXPECT_EQ(content->ScrollOffset(), XPoint(0, -30));
    for (int i = 0; i < 5; ++i) Wheel(60, 60, 120);
    EXPECT_EQ(content->ScrollOffset(), XPoint(0, 0));  // never past the start
    // Over the bar: the bar steps its targets.
    Wheel(200, 50, -120);
    EXPECT_EQ(content->ScrollOffset(), XPoint(0, -10));
    // Outside every view nothing happens.
    Wheel(300, 200, -120);
    EXPECT_EQ(content->ScrollOffset(), XPoint(0, -10));
}

TEST_F(Panes, AMarqueeScrollsDownAndStartsAgain) {
    th::test::ScrollClock clock(3);
    XMessage extra(0);
    extra.AddString("style", "marquee");
    extra.AddInt32("marquee period", 20);
    auto* pane = new XScrollPane();
    XMessage m(extra);
    m.AddRect("frame", XRect(10, 10, 210, 110));
    pane->Configure(m);
    AddBlock(pane, XRect(0, 0, 150, 129));  // the content is 129 tall
    background->AddChild(pane);
    XScrollContent* content = pane->Content();
    ASSERT_TRUE(content->IsMarquee());
    EXPECT_EQ(content->StepSize(), 1);
    EXPECT_EQ(content->MarqueePeriod(), 50);
    EXPECT_EQ(pane->VerticalBar(), nullptr);  // a marquee has no bars
    clock.To(1049);
    EXPECT_EQ(content->ScrollOffset().y, 0);
    clock.To(1050);
    EXPECT_EQ(content->ScrollOffset().y, -1);
    clock.To(1100);
    EXPECT_EQ(content->ScrollOffset().y, -2);
    for (uint32 t = 1150; t <= 1000 + 50 * 29; t += 50) clock.To(t);
    EXPECT_EQ(content->ScrollOffset().y, -29);  // the last line
    clock.To(1000 + 50 * 30);
    EXPECT_EQ(content->ScrollOffset().y, 0);  // back at the top
    // Hidden, it stops; shown, it starts again from the top.
    pane->SetVisible(false);
    clock.To(1000 + 50 * 40);
    EXPECT_EQ(content->ScrollOffset().y, 0);
    pane->SetVisible(true);
    clock.To(1000 + 50 * 41);
    EXPECT_EQ(content->ScrollOffset().y, -1);
}

TEST_F(Panes, TheFrameAndTheScrolledContentInPixels) {
    XMessage extra(0);
    extra.AddBool("drawFrame", true);
    XScrollPane* pane = MakePane(extra);
    AddBlock(pane, XRect(20, 20, 40, 200));
    QImage image = Shown();
    const QColor red(255, 0, 0), blue(0, 0, 255), green(0, 255, 0);
    EXPECT_TRUE(SameColor(At(image, 10, 50), red));    // the frame's left edge
    EXPECT_TRUE(SameColor(At(image, 100, 10), red));   // its top edge
    EXPECT_TRUE(SameColor(At(image, 15, 50), blue));   // the content: the pane's back colour
    EXPECT_TRUE(SameColor(At(image, 35, 50), green));  // the child at 11 + 20
    EXPECT_TRUE(SameColor(At(image, 35, 25), blue));
    pane->Content()->ScrollToPosition(20, false);
    image = Shown();
    EXPECT_TRUE(SameColor(At(image, 35, 25), green));  // moved up by 20
    EXPECT_TRUE(SameColor(At(image, 5, 50), QColor(128, 128, 128)));
}

// The content grows below the pane to hold a tall child: on every full repaint the pane shows
// it only inside itself, and below the pane the background stays (the content, whose share
// of the paint leaves its child out, once painted its whole bounds there).
TEST_F(Panes, TheContentShowsOnlyInsideThePane) {
    XScrollPane* pane = MakePane();
    AddBlock(pane, XRect(20, 20, 40, 150));
    ASSERT_GT(pane->Content()->Frame().bottom, pane->Frame().Height() + 30);
    const QColor grey(128, 128, 128), blue(0, 0, 255), green(0, 255, 0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const QImage image = Shown();
        EXPECT_TRUE(SameColor(At(image, 100, 100), blue));
        EXPECT_TRUE(SameColor(At(image, 35, 100), green));
        for (int y : {110, 130, 150, 165}) {
            EXPECT_TRUE(SameColor(At(image, 100, y), grey)) << y;
            EXPECT_TRUE(SameColor(At(image, 35, y), grey)) << y;
        }
    }
}

TEST_F(Panes, TheSkinnedBarsAndTheTemplateDefaults) {
    // Plain bars are made in the scroll colours; the template's sticky colours stay the
    // pane's own.
    XMessage extra(0);
    extra.AddString("style", "showHScroll");
    extra.AddColor("scrollForecolor", XColor(1, 2, 3, 255));
    extra.AddColor("scrollBackcolor", XColor(4, 5, 6, 255));
    XScrollPane* pane = MakePane(extra);
    ASSERT_TRUE(pane->ShowsHorizontalBar());  // asked for, though nothing is wide
    EXPECT_FALSE(pane->ShowsVerticalBar());
    EXPECT_EQ(pane->HorizontalBar()->BackColor().red, 4);
    EXPECT_EQ(XView::DefaultForeColor().red, 255);
    EXPECT_EQ(XView::DefaultBackColor().blue, 255);

    // With all the skin pictures, a bar takes the arrow picture's thickness on the edge.
    const auto& names = th::test::kVerticalBarPictures;
    for (const char* n : names) th::test::AddPicture(n, 14, 14, QColor(9, 9, 9));
    XMessage skinned(0);
    skinned.AddBool("useScrollImages", true);
    XScrollPane* skin = MakePane(skinned);
    AddBlock(skin, XRect(0, 0, 50, 500));
    ASSERT_TRUE(skin->ShowsVerticalBar());
    EXPECT_TRUE(skin->VerticalBar()->UsesImages());
    EXPECT_EQ(skin->VerticalBar()->Frame(), XRect(186, 0, 200, 100));
    XResourceManager::Global().FlushCaches();
}

TEST_F(Panes, BadTemplateValuesKeepDefaults) {
    struct Case {
        const char* what;
        int32 step, period;
        int32 wantStep, wantPeriod;
    } cases[] = {
        {"zero", 0, 0, 10, 150},
        {"negative", -5, -20, 10, 150},
        {"huge", INT_MAX, INT_MAX, INT_MAX, INT_MAX},
    };
    for (const Case& c : cases) {
        XMessage extra(0);
        extra.AddInt32("stepsize", c.step);
        extra.AddInt32("marquee period", c.period);
        XScrollPane* pane = MakePane(extra);
        XScrollContent* content = pane->Content();
        EXPECT_EQ(content->StepSize(), c.wantStep) << c.what;
        EXPECT_EQ(content->MarqueePeriod(), c.wantPeriod) << c.what;
        AddBlock(pane, XRect(0, 0, 500, 500));
        for (bool h : {false, true}) {
            content->StepScroll(false, h);
            content->StepScroll(false, h);
            content->StepScroll(true, h);
        }
        EXPECT_LE(content->ScrollOffset().y, 0);
        EXPECT_GE(content->ScrollOffset().y, -(500 + 20 - 100));
        Shown();
        delete pane;
    }
    // A pane without a template makes its content when attached; wrong key types count as
    // missing; a content without a pane scrolls nowhere.
    auto* bare = new XScrollPane();
    XMessage wrong(0);
    wrong.AddString("drawFrame", "yes");
    wrong.AddInt32("style", 3);
    bare->SetFrame(XRect(0, 0, 50, 50));
    background->AddChild(bare);
    ASSERT_NE(bare->Content(), nullptr);
    EXPECT_EQ(bare->Content()->Frame(), XRect(1, 1, 48, 48));
    XScrollPane other;
    other.Configure(wrong);
    EXPECT_FALSE(other.DrawsFrame());
    XScrollContent alone;
    alone.StepScroll(false, false);
    alone.ScrollToPosition(40, false);
    EXPECT_EQ(alone.ScrollOffset(), XPoint(0, 0));
    EXPECT_DOUBLE_EQ(alone.ScrollEnd(false), 0.0);
}

}  // namespace
