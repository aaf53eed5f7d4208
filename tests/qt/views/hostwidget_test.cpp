// The host widget: invalidated areas are collected into one pending region and repainted
// through an offscreen port into the backing pixmap; only that region changes on screen.
// Pixel checks read the widget back with grab() on the offscreen platform.
#include "qt/views/XQView.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QRegion>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FakeClock.h"
#include "FileSupport.h"
#include "QtTestApp.h"
#include "core/XApplication.h"
#include "core/XLog.h"
#include "core/XMessage.h"
#include "qt/views/XDrawSession.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XRegion.h"
#include "qt/views/XView.h"
#include "platform/Paths.h"

namespace {

// Drives a host widget holding a small tree of coloured views and checks which pixels change. A
// view's invalidation goes up to the host, which adds it to the pending region; FlushUpdate then
// draws the views that region touches and clears it, and Shot() reads the result back. Most tests
// call ShowAndPaint first, so that later changes start from a fully painted host with no pending
// region. Changing a colour does not invalidate anything, so old colours remain wherever no
// repaint was asked for, and the tests rely on this to see the repaint's exact limits.
const XColor kBlue(0, 0, 255);
const XColor kRed(255, 0, 0);
const XColor kGreen(0, 200, 0);
const XColor kYellow(255, 255, 0);

// The application looper names the GUI thread (this thread).
XApplication& App() {
    // Created on the first call and kept for the whole run. That call must come from the thread
    // that runs the tests, since the host ignores invalidations from other threads.
    static XApplication* app = new XApplication(0, nullptr, "hostwidget_test");
    return *app;
}

class CountingView : public XView {
public:
    explicit CountingView(const XRect& frame, const XColor& back) : XView(frame) { SetBackColor(back); }
    void Draw() override {
        // Counted before the throw, so a failed attempt to draw counts as well.
        ++draws;
        if (throws) throw std::runtime_error("draw failed");
        XView::Draw();
    }
    int draws = 0;
    bool throws = false;
};

// Draws through an offscreen port of its own when one is free.
class OffscreenView : public XView {
public:
    explicit OffscreenView(const XRect& frame, const XColor& fill) : XView(frame) { SetBackColor(fill); }
    // The session comes first because it decides where the view draws; Port() is asked for only
    // afterwards. When no offscreen port is free, TakenCount() is 0 and the same fill goes to the
    // port the view already had.
    void Draw() override {
        XDrawSession session(this, true);
        tookOffscreen = session.TakenCount() > 0;
        XGraphicsPort* port = Port();
        port->SetForeColor(BackColor());
        const XRect b = Bounds(true);
        port->FillRect(&b);
    }
    bool tookOffscreen = false;
};

// qRgb sets alpha to 255 and the colour's own alpha is dropped, which matches the pixels of an
// opaque grab.
QRgb Rgb(const XColor& c) {
    return qRgb(c.red, c.green, c.blue);
}

// The root fills the 200 by 100 host and the child covers (10, 10) to (60, 60) in it. TearDown
// deletes only the host and leaves the attached views to it, so a test that removes a view must
// delete that view itself.
class HostWidget : public ::testing::Test {
protected:
    // Qt needs its application object before any widget is made. The template defaults are reset
    // because Configure can change them for the whole process, which would carry over from one
    // test to the next.
    void SetUp() override {
        th::test::QtApp();
        App();
        XView::ResetTemplateDefaults();
        host = new XQView();
        host->SetFrame(XRect(0, 0, 200, 100));
        root = new CountingView(XRect(0, 0, 200, 100), kBlue);
        child = new CountingView(XRect(10, 10, 60, 60), kRed);
        root->AddChild(child);
        host->AddView(root);
    }
    void TearDown() override { delete host; }

    // Shows the host and paints everything once.
    void ShowAndPaint() {
        host->show();
        host->FlushUpdate();
        // Zeroed so that tests count only the paints after this first one. Other views keep their
        // counts.
        root->draws = child->draws = 0;
    }
    QImage Shot() { return host->grab().toImage(); }
    IViewContainer& Container() { return *host; }

    XQView* host = nullptr;
    CountingView* root = nullptr;
    CountingView* child = nullptr;
};

TEST_F(HostWidget, PaintsTheViewTreeIntoTheWidget) {
    EXPECT_TRUE(root->IsHidden());  // added while the host was hidden
    ShowAndPaint();
    EXPECT_FALSE(root->IsHidden());
    EXPECT_FALSE(child->IsHidden());
    EXPECT_EQ(host->PendingRegion(), nullptr);
    const QImage img = Shot();
    ASSERT_EQ(img.size(), QSize(200, 100));
    EXPECT_EQ(img.pixel(5, 5), Rgb(kBlue));
    EXPECT_EQ(img.pixel(10, 10), Rgb(kRed));
    // Right and bottom edges are exclusive: a frame ending at 60 has its last pixel at 59, and
    // (60, 60) belongs to the root.
    EXPECT_EQ(img.pixel(59, 59), Rgb(kRed));
    EXPECT_EQ(img.pixel(60, 60), Rgb(kBlue));
    EXPECT_EQ(img.pixel(199, 99), Rgb(kBlue));
}

TEST_F(HostWidget, OnlyTheInvalidatedRegionChanges) {
    ShowAndPaint();
    root->SetBackColor(kGreen);
    child->SetBackColor(kYellow);
    root->InvalidateRect(XRect(0, 0, 30, 30));
    ASSERT_NE(host->PendingRegion(), nullptr);
    // The bounds are exactly the rectangle asked for, so the two colour changes added nothing to
    // the region.
    EXPECT_EQ(host->PendingRegion()->Bounds(), XRect(0, 0, 30, 30));
    host->FlushUpdate();
    const QImage img = Shot();
    EXPECT_EQ(img.pixel(5, 5), Rgb(kGreen));
    // The last pixel inside both the region and the child; (30, 30) below is the first one outside
    // the region.
    EXPECT_EQ(img.pixel(29, 29), Rgb(kYellow));
    EXPECT_EQ(img.pixel(30, 30), Rgb(kRed));    // child outside the region: old pixels
    EXPECT_EQ(img.pixel(100, 50), Rgb(kBlue));  // root outside the region: old pixels
    EXPECT_EQ(img.pixel(30, 5), Rgb(kBlue));
}

TEST_F(HostWidget, TwoInvalidationsRepaintTheirUnionOnce) {
    ShowAndPaint();
    child->InvalidateRect(XRect(0, 0, 5, 5));  // window (10, 10, 15, 15)
    root->InvalidateRect(XRect(150, 50, 160, 60));
    const XRegion* pending = host->PendingRegion();
    ASSERT_NE(pending, nullptr);
    EXPECT_TRUE(pending->IntersectsRect(XRect(11, 11, 12, 12)));
    EXPECT_TRUE(pending->IntersectsRect(XRect(151, 51, 152, 52)));
    // This rectangle lies inside the box around both areas but in neither of them, so the region
    // is a true union and not its bounding box.
    EXPECT_FALSE(pending->IntersectsRect(XRect(80, 30, 90, 40)));
    host->FlushUpdate();
    // The root lies under both areas and is still drawn once, because one flush handles the whole
    // region.
    EXPECT_EQ(root->draws, 1);
    EXPECT_EQ(child->draws, 1);
    EXPECT_EQ(host->PendingRegion(), nullptr);

    // A region away from the child does not paint it.
    root->InvalidateRect(XRect(150, 50, 160, 60));
    host->FlushUpdate();
    EXPECT_EQ(root->draws, 2);
    EXPECT_EQ(child->draws, 1);
}

TEST_F(HostWidget, AViewCanAskForAnImmediateRepaint) {
    ShowAndPaint();
    child->SetBackColor(kGreen);
    child->Refresh();
    child->IdleUpdate();
    // The host was not flushed here; the view's own two calls did the repaint and left nothing
    // pending.
    EXPECT_EQ(host->PendingRegion(), nullptr);
    EXPECT_EQ(Shot().pixel(30, 30), Rgb(kGreen));
}

TEST_F(HostWidget, AHiddenHostKeepsItsPendingRegionUntilShown) {
    ShowAndPaint();
    host->hide();
    EXPECT_TRUE(root->IsHidden());
    root->SetBackColor(kGreen);
    // Hiding the views invalidated their area; a hidden view invalidates nothing more.
    ASSERT_NE(host->PendingRegion(), nullptr);
    const XRect before = host->PendingRegion()->Bounds();
    // Larger than the host, so the region's bounds would have grown if the hidden root had passed
    // it on.
    root->InvalidateRect(XRect(0, 0, 300, 300));
    EXPECT_EQ(host->PendingRegion()->Bounds(), before);
    // Asked of the host directly, the area is accepted even while hidden. The flush that follows
    // must keep the region, or the new colour would be missing after the show.
    Container().InvalidateRect(XRect(100, 0, 200, 100));
    host->FlushUpdate();
    ASSERT_NE(host->PendingRegion(), nullptr);
    host->show();
    host->FlushUpdate();
    EXPECT_EQ(host->PendingRegion(), nullptr);
    EXPECT_EQ(Shot().pixel(150, 50), Rgb(kGreen));
}

TEST_F(HostWidget, WithEveryOffscreenPortTakenTheFlushStillPaints) {
    OffscreenView* own = new OffscreenView(XRect(150, 60, 190, 90), kRed);
    root->AddChild(own);
    ShowAndPaint();
    EXPECT_EQ(Shot().pixel(170, 75), Rgb(kRed));
    // The pool holds three ports, as the fourth request returning null confirms. With all of them
    // taken, the flush has to do without one.
    XPixmapPort* taken[3] = {AcquireOffscreenPort(), AcquireOffscreenPort(), AcquireOffscreenPort()};
    for (XPixmapPort* p : taken) ASSERT_NE(p, nullptr);
    ASSERT_EQ(AcquireOffscreenPort(), nullptr);
    child->SetBackColor(kGreen);
    root->SetBackColor(kYellow);
    root->InvalidateRect(XRect(0, 0, 40, 40));
    host->FlushUpdate();
    EXPECT_EQ(host->PendingRegion(), nullptr);
    // A view that asks for its own offscreen port draws on the backing pixmap instead.
    own->SetBackColor(kGreen);
    // The view lies outside the 40 by 40 area flushed above, so it needs an invalidation of its
    // own.
    own->Invalidate();
    own->IdleUpdate();
    EXPECT_FALSE(own->tookOffscreen);
    // The pool is shared by the whole process, so ports that are kept would be missing in later
    // tests.
    for (XPixmapPort* p : taken) ReleaseOffscreenPort(p);
    const QImage img = Shot();
    EXPECT_EQ(img.pixel(5, 5), Rgb(kYellow));
    EXPECT_EQ(img.pixel(39, 39), Rgb(kGreen));
    EXPECT_EQ(img.pixel(45, 45), Rgb(kRed));  // outside the region
    EXPECT_EQ(img.pixel(100, 50), Rgb(kBlue));
    EXPECT_EQ(img.pixel(170, 75), Rgb(kGreen));
}

TEST_F(HostWidget, AlphaBlendedViewsBlendOverTheirParent) {
    CountingView* glass = new CountingView(XRect(100, 20, 160, 80), XColor(255, 255, 255));
    XMessage m;
    m.AddInt32("alphafactor", 128);
    m.AddRect("frame", XRect(100, 20, 160, 80));
    m.AddColor("backcolor", XColor(255, 255, 255));
    glass->Configure(m);
    root->AddChild(glass);
    ShowAndPaint();
    const QRgb px = Shot().pixel(130, 50);
    // White at 128 of 255 over pure blue gives red and green of about 128, with 3 allowed for
    // rounding. Blue is 255 in both layers, so it must match exactly.
    EXPECT_NEAR(qRed(px), 128, 3);
    EXPECT_NEAR(qGreen(px), 128, 3);
    EXPECT_EQ(qBlue(px), 255);
    ASSERT_NE(root->VisibleRegion(), nullptr);
    // The root still counts as visible behind the glass. An opaque child would be cut out of this
    // region, and there would be nothing to blend with.
    EXPECT_TRUE(root->VisibleRegion()->IntersectsRect(XRect(110, 30, 120, 40)));
}

TEST_F(HostWidget, ARegionOfManyRectanglesIsRepaintedWhole) {
    ShowAndPaint();
    root->SetBackColor(kGreen);
    int count = 0;
    // Rows 62 to 98 and columns 0 to 198 in steps of 3 give 13 * 67 = 871 single pixels. They do
    // not touch, so they cannot merge into larger rectangles, and they start below the child,
    // which ends at row 60.
    for (int y = 62; y < 100; y += 3)
        for (int x = 0; x < 200; x += 3, ++count) root->InvalidateRect(XRect(x, y, x + 1, y + 1));
    ASSERT_GT(count, 600);
    host->FlushUpdate();
    const QImage img = Shot();
    int repainted = 0;
    for (int y = 62; y < 100; y += 3)
        for (int x = 0; x < 200; x += 3) repainted += img.pixel(x, y) == Rgb(kGreen);
    EXPECT_EQ(repainted, count);
    // Pixels between the dots must keep the old colour; a region simplified to its bounding box
    // would turn them green.
    EXPECT_EQ(img.pixel(1, 63), Rgb(kBlue));
    EXPECT_EQ(img.pixel(2, 62), Rgb(kBlue));
}

TEST_F(HostWidget, TheIdleTickFlushesAtMostEvery40Ms) {
    ShowAndPaint();
    th::test::FakeClock clock;
    // Forgets the last tick, so the first IdleUpdateAll flushes at once whatever earlier tests
    // did.
    XQView::ResetIdleTick();
    root->InvalidateRect(XRect(0, 0, 10, 10));
    XQView::IdleUpdateAll();
    EXPECT_EQ(host->PendingRegion(), nullptr);

    root->InvalidateRect(XRect(0, 0, 10, 10));
    // Exactly 40 ms is still too early; the flush comes at 41 ms, once more than 40 have passed.
    clock.Advance(40);
    XQView::IdleUpdateAll();
    EXPECT_NE(host->PendingRegion(), nullptr);
    clock.Advance(1);
    XQView::IdleUpdateAll();
    EXPECT_EQ(host->PendingRegion(), nullptr);
}

TEST_F(HostWidget, InvalidationFromAnotherThreadIsIgnored) {
    ShowAndPaint();
    std::thread other([this] {
        root->InvalidateRect(XRect(0, 0, 50, 50));
        Container().InvalidateRect(XRect(0, 0, 50, 50));
        host->FlushUpdate();
    });
    // The region is read only after the other thread has ended, so the check does not race with
    // its calls.
    other.join();
    EXPECT_EQ(host->PendingRegion(), nullptr);
}

TEST_F(HostWidget, TransparentAndFailingViewsLeaveTheRestPainted) {
    CountingView* clear = new CountingView(XRect(100, 10, 150, 60), kYellow);
    clear->SetTransparent(true);
    CountingView* failing = new CountingView(XRect(160, 10, 190, 40), kYellow);
    failing->throws = true;
    root->AddChild(clear);
    root->AddChild(failing);
    host->show();
    host->FlushUpdate();
    EXPECT_EQ(failing->draws, 1);
    const QImage img = Shot();
    EXPECT_EQ(img.pixel(120, 30), Rgb(kBlue));  // the parent shows through
    EXPECT_EQ(img.pixel(30, 30), Rgb(kRed));
    // The exception must not leave the view marked as drawing or holding a paint region, as its
    // next paint would start from that stale state.
    EXPECT_FALSE(failing->IsDrawing());
    EXPECT_EQ(failing->PaintRegion(), nullptr);
}

TEST_F(HostWidget, AChildAddedToAScrolledParentRepaintsWhereItShows) {
    ShowAndPaint();
    child->ScrollTo(0, -20);  // a view inside the child starts 20 pixels higher
    // Clears what the scroll itself invalidated, so the bounds checked below come from AddChild
    // alone.
    host->FlushUpdate();
    CountingView* inner = new CountingView(XRect(5, 25, 25, 35), kGreen);  // window (15, 35)
    child->AddChild(inner);
    ASSERT_NE(host->PendingRegion(), nullptr);
    // The child's corner (10, 10) plus the frame's (5, 25) gives (15, 35), and the size is 20 by
    // 10. The scroll made before the view was added is not taken off again, which would have given
    // row 15.
    EXPECT_EQ(host->PendingRegion()->Bounds(), XRect(15, 35, 35, 45));
    host->FlushUpdate();
    EXPECT_EQ(Shot().pixel(20, 40), Rgb(kGreen));
}

// Views whose share of the paint is several rectangles (their opaque children cut out of it)
// reaching past their parents: each paints inside its parent only, on the first paint and on
// every full repaint after it. The raster engine ignored such a clip once the port had been
// unclipped between two views, and each painted its whole bounds.
TEST_F(HostWidget, ViewsWithChildrenPaintOnlyInsideTheirParents) {
    // Inside the child (10, 10)-(60, 60): a view reaching 50 pixels past its right and bottom
    // edges, with an opaque child of its own.
    CountingView* wide = new CountingView(XRect(20, 20, 100, 100), kGreen);  // window (30, 30)-(110, 110)
    wide->AddChild(new CountingView(XRect(5, 5, 15, 15), kYellow));
    child->AddChild(wide);
    // A pane with content 40 pixels taller than itself, scrolled by 10, the content's own
    // opaque child at its top.
    CountingView* pane = new CountingView(XRect(120, 10, 180, 50), kRed);
    CountingView* content = new CountingView(XRect(0, 0, 60, 80), kGreen);
    content->AddChild(new CountingView(XRect(10, 10, 30, 20), kYellow));
    pane->AddChild(content);
    root->AddChild(pane);
    // Scrolled after the content was added, so the content moves up to rows 0 to 80 of the window
    // while the pane shows only rows 10 to 50.
    pane->ScrollTo(0, -10);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        if (round == 0)
            ShowAndPaint();
        else
            root->Invalidate();  // a full repaint
        host->FlushUpdate();
        ASSERT_NE(wide->VisibleRegion(), nullptr);
        // Makes sure the case is really exercised: the yellow child cut out of the green area
        // leaves a ring, which takes several rectangles.
        EXPECT_GT(wide->VisibleRegion()->ToQRegion().rectCount(), 1);
        const QImage img = Shot();
        // The yellow child covers 35 to 45 in both directions (10 + 20 + 5 = 35), so this is the
        // first green pixel past its corner.
        EXPECT_EQ(img.pixel(45, 45), Rgb(kGreen));   // inside the child
        EXPECT_EQ(img.pixel(36, 36), Rgb(kYellow));  // the wide view's own child
        EXPECT_EQ(img.pixel(59, 59), Rgb(kGreen));
        EXPECT_EQ(img.pixel(60, 59), Rgb(kBlue));  // past the child: the root
        EXPECT_EQ(img.pixel(80, 80), Rgb(kBlue));
        EXPECT_EQ(img.pixel(109, 99), Rgb(kBlue));
        // The pane shows its content from row 10 on; below the pane, the root.
        EXPECT_EQ(img.pixel(150, 30), Rgb(kGreen));
        // The yellow view's top is at 10 + 10 - 10 = 10, the pane's first row.
        EXPECT_EQ(img.pixel(135, 10), Rgb(kYellow));  // the content's child, scrolled up
        EXPECT_EQ(img.pixel(150, 49), Rgb(kGreen));
        // The unclipped content would reach row 80, so rows 50, 60 and 70 would turn green if the
        // pane did not limit it.
        EXPECT_EQ(img.pixel(150, 50), Rgb(kBlue));
        EXPECT_EQ(img.pixel(150, 70), Rgb(kBlue));
        EXPECT_EQ(img.pixel(179, 60), Rgb(kBlue));
    }
}

TEST_F(HostWidget, AFailingPaintIsLoggedOncePerPaint) {
    XLog* log = OpenFrameworkLog();
    ASSERT_NE(log, nullptr);
    const std::string path = platform::ToHostPath("log.txt").string();
    // Writes out lines still held in memory before the size is taken, so that the count covers
    // only what this test logs.
    log->WriteOut();
    const size_t start = th::test::ReadFileText(path).size();
    CountingView* failing = new CountingView(XRect(160, 10, 190, 40), kYellow);
    failing->throws = true;
    root->AddChild(failing);
    ShowAndPaint();  // one failing paint
    // A view that failed once is still painted the next time, and that failure gets a log line of
    // its own.
    failing->InvalidateRect(XRect(0, 0, 5, 5));
    host->FlushUpdate();                         // and another
    EXPECT_EQ(Shot().pixel(30, 30), Rgb(kRed));  // the rest is painted
    // Closed before reading, so that both messages are in the file.
    CloseFrameworkLog();
    const std::string text = th::test::ReadFileText(path).substr(start);
    size_t count = 0;
    for (size_t at = text.find("Exception occured in XView::UpdateRegion!"); at != std::string::npos;
         at = text.find("Exception occured in XView::UpdateRegion!", at + 1))
        ++count;
    EXPECT_EQ(count, 2u);
}

TEST_F(HostWidget, TheFrontMostSiblingCoversTheOthers) {
    CountingView* back = new CountingView(XRect(100, 20, 160, 80), kGreen);
    CountingView* front = new CountingView(XRect(130, 20, 190, 80), kYellow);
    root->AddChild(back);
    root->AddChild(front);
    ShowAndPaint();
    const QImage img = Shot();
    EXPECT_EQ(img.pixel(110, 50), Rgb(kGreen));
    // The siblings overlap from x = 130 to 160, and there the one added last wins.
    EXPECT_EQ(img.pixel(140, 50), Rgb(kYellow));
}

TEST_F(HostWidget, ResizingMovesRootViewsByTheirMasksAndRepaints) {
    XMessage m;
    m.AddString("resizemask", "all");
    root->Configure(m);
    child->SetBackColor(kRed);
    ShowAndPaint();
    host->SetFrame(XRect(0, 0, 300, 150));
    EXPECT_EQ(root->Frame(), XRect(0, 0, 300, 150));
    // Taken without a flush, so the resize and the grab must bring the larger area up to date
    // between them.
    const QImage img = Shot();
    ASSERT_EQ(img.size(), QSize(300, 150));
    // This point lies outside the old 200 by 100 area. The expected colour is read from the root
    // because Configure ran after kBlue was set.
    EXPECT_EQ(img.pixel(290, 140), Rgb(root->BackColor()));
}

TEST_F(HostWidget, RemovedViewsAreForgotten) {
    ShowAndPaint();
    host->SetCapturedView(root);
    host->SetTouchView(root);
    // The null returned is not the new focus view, as the root has the focus straight after.
    EXPECT_EQ(Container().SetFocusView(root), nullptr);
    EXPECT_TRUE(root->HasFocus());
    host->RemoveView(root);
    EXPECT_EQ(host->CapturedView(), nullptr);
    EXPECT_EQ(host->TouchView(), nullptr);
    EXPECT_EQ(Container().FocusView(), nullptr);
    EXPECT_EQ(root->Window(), nullptr);
    EXPECT_FALSE(root->IsHidden());
    EXPECT_FALSE(host->HasViews());
    // Once removed, the root belongs to the test; deleting the host no longer reaches it.
    delete root;
}

TEST_F(HostWidget, ARootViewDeletedDirectlyLeavesTheHost) {
    CountingView* second = new CountingView(XRect(150, 0, 200, 50), kGreen);
    host->AddView(second);
    ShowAndPaint();
    EXPECT_EQ(host->CountViews(), 2);
    // The view takes itself out of the host when destroyed, and the area it covered must be
    // repainted with the root behind it.
    delete second;
    EXPECT_EQ(host->CountViews(), 1);
    EXPECT_EQ(host->FirstView(), root);
    host->FlushUpdate();
    EXPECT_EQ(Shot().pixel(175, 25), Rgb(kBlue));
}

TEST_F(HostWidget, AHostWithoutViewsPaintsItsForegroundColour) {
    XQView bare;
    bare.SetFrame(XRect(0, 0, 40, 30));
    bare.SetForegroundColor(kGreen);
    bare.show();
    const QImage img = bare.grab().toImage();
    EXPECT_EQ(img.pixel(20, 15), Rgb(kGreen));
}

TEST_F(HostWidget, AHostInsideAnotherWidgetPaintsWhenItsParentIsShown) {
    QWidget window;
    window.resize(300, 200);
    XQView* inner = new XQView(&window);
    inner->SetFrame(XRect(20, 30, 120, 80));
    inner->AddView(new CountingView(XRect(0, 0, 100, 50), kGreen));
    window.show();
    inner->FlushUpdate();
    EXPECT_TRUE(inner->isVisible());
    // The coordinates are those of the inner host, whose view covers (0, 0) to (100, 50). The
    // outer window owns the inner host, so the test does not delete it.
    EXPECT_EQ(inner->grab().toImage().pixel(50, 25), Rgb(kGreen));
}

TEST_F(HostWidget, ConfigureAndTheHideMessage) {
    XMessage m;
    m.AddRect("frame", XRect(5, 6, 105, 56));
    m.AddString("name", "main");
    m.AddString("label", "Title");
    m.AddColor("forecolor", XColor(10, 20, 30, 128));
    m.AddString("style", "transparent");
    host->Configure(m);
    EXPECT_EQ(host->Frame(), XRect(5, 6, 105, 56));
    EXPECT_STREQ(host->Name(), "main");
    EXPECT_EQ(host->Label(), QString("Title"));
    // The host makes the colour opaque, while the default passed on to views keeps the alpha of
    // 128.
    EXPECT_EQ(host->ForegroundColor(), XColor(10, 20, 30, 255));
    EXPECT_EQ(XView::DefaultForeColor(), XColor(10, 20, 30, 128));
    EXPECT_TRUE(host->IsTransparentHost());

    host->show();
    EXPECT_TRUE(host->IsOpened());
    XMessage hide(kXMsgCloseRequested);
    host->MessageReceived(&hide);
    // The message only hides the host; the object must stay alive for TearDown to delete.
    EXPECT_FALSE(host->isVisible());
}

struct DrawnCall {
    QRect area;
    bool onWidget;
    QRgb backing;  // the backing pixmap's pixel at (5, 5) when called
};
// Global because the hook is a plain function pointer and has no way to carry a test's own data.
std::vector<DrawnCall> gDrawnCalls;

void RecordDrawn(XQView* host, const QRegion& area, bool onWidget) {
    gDrawnCalls.push_back({area.boundingRect(), onWidget, host->WidgetPort()->Pixmap()->toImage().pixel(5, 5)});
}

TEST_F(HostWidget, TheDrawnHookSeesTheBackingPixmapThenThePaint) {
    ShowAndPaint();
    // Lets paint events left over from the first show run now, before the hook is set, so they are
    // not recorded.
    QCoreApplication::processEvents();
    gDrawnCalls.clear();
    XQView::SetDrawnHook(RecordDrawn);
    root->SetBackColor(kGreen);
    root->InvalidateRect(XRect(0, 0, 30, 30));
    host->FlushUpdate();
    // No events have run since the flush, so this one call comes from the flush itself, and the
    // new colour is already in the backing pixmap.
    ASSERT_EQ(gDrawnCalls.size(), 1u);
    EXPECT_EQ(gDrawnCalls[0].area, QRect(0, 0, 30, 30));
    EXPECT_FALSE(gDrawnCalls[0].onWidget);
    EXPECT_EQ(gDrawnCalls[0].backing, Rgb(kGreen));

    // The flush asked for a repaint of what it drew; the paint event copies it out.
    auto painted = [] {
        // Starts at 1 to skip the flush's own call. The area only has to contain the rectangle, as
        // Qt may join several repaints into one.
        for (size_t i = 1; i < gDrawnCalls.size(); ++i)
            if (gDrawnCalls[i].onWidget && gDrawnCalls[i].area.contains(QRect(0, 0, 30, 30))) return true;
        return false;
    };
    // A limit for a slow machine only; the loop ends as soon as the paint has been seen.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!painted() && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(painted());
    // The paint event copies the finished pixmap out; a call with onWidget false here would mean
    // that the views were drawn a second time.
    for (size_t i = 1; i < gDrawnCalls.size(); ++i) EXPECT_TRUE(gDrawnCalls[i].onWidget) << i;
    EXPECT_EQ(Shot().pixel(5, 5), Rgb(kGreen));

    // Off again, nothing is told.
    XQView::SetDrawnHook(nullptr);
    const size_t told = gDrawnCalls.size();
    root->InvalidateRect(XRect(0, 0, 30, 30));
    host->FlushUpdate();
    QCoreApplication::processEvents();
    EXPECT_EQ(gDrawnCalls.size(), told);
}

}  // namespace
