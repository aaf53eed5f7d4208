// Panels and panel containers: adoption and end-to-end layout, the total length and the
// scroll bar's visibility, scrolling limits and steps, the toggle box, dragging a panel to
// the front or the end with its translucent ghost, the state parameter relaying out the
// strip, and template values.
#include "qt/widgets/XPanel.h"

#include <gtest/gtest.h>

#include <QTest>

#include <cstdlib>

#include "ControlTestSupport.h"
#include "WidgetTestSupport.h"
#include "core/XParam.h"
#include "qt/views/XControlRegistry.h"
#include "qt/views/XResourceManager.h"
#include "qt/widgets/XFillView.h"
#include "qt/widgets/XImageScrollBar.h"
#include "qt/widgets/XWidgetControls.h"

namespace {

class Panels : public ::testing::Test {
protected:
    void SetUp() override {
        th::test::WidgetApp();
        XView::ResetTemplateDefaults();
        XResourceManager::Global().FlushCaches();
        host = th::test::ShowHost(400, 300);
    }
    void TearDown() override { th::test::DeleteHost(host); }
    XPanelContainer* Make(int width, const char* style = "horizontal", bool hideMax = false) {
        auto* c = new XPanelContainer();
        XMessage m(0);
        m.AddRect("frame", XRect(0, 0, width, 120));
        m.AddString("style", style);
        m.AddBool("useScalerImages", false);
        m.AddBool("hideMaxScrollbar", hideMax);
        c->Configure(m);
        host->AddView(c);
        return c;
    }
    XPanel* Panel(XPanelContainer* c, int width) {
        auto* p = new XPanel();
        p->SetFrame(XRect(0, 0, width, 100));
        c->AddPanel(p, true);
        return p;
    }
    XQView* host = nullptr;
};

TEST_F(Panels, PanelsLieEndToEndAndTheBarFollowsTheTotal) {
    XPanelContainer* c = Make(200, "horizontal", true);
    ASSERT_NE(c->ScrollBar(), nullptr);
    EXPECT_EQ(c->ScrollBar()->Frame(), XRect(0, 100, 200, 120));
    EXPECT_EQ(c->Content()->Frame(), XRect(0, 0, 200, 100));
    XPanel* a = Panel(c, 100);
    XPanel* b = Panel(c, 50);
    EXPECT_TRUE(c->ScrollBar()->IsHidden());  // 150 fits in 200
    XPanel* d = Panel(c, 80);
    EXPECT_EQ(c->TotalLength(), 230);
    EXPECT_FALSE(c->ScrollBar()->IsHidden());
    EXPECT_EQ(a->Frame(), XRect(0, 0, 100, 100));
    EXPECT_EQ(b->Frame(), XRect(100, 0, 150, 100));
    EXPECT_EQ(d->Frame(), XRect(150, 0, 230, 100));
    EXPECT_EQ(a->Parent(), c->Content());
    EXPECT_EQ(c->PanelAt(2), d);
    EXPECT_EQ(c->PanelAt(3), nullptr);

    XPanelContainer* wide = Make(300, "horizontal", true);
    Panel(wide, 100);
    Panel(wide, 50);
    Panel(wide, 80);
    EXPECT_TRUE(wide->ScrollBar()->IsHidden());
}

TEST_F(Panels, ScrollingIsHeldToTheStrip) {
    XPanelContainer* c = Make(200);
    Panel(c, 100);
    Panel(c, 50);
    Panel(c, 80);
    c->ScrollToPosition(100, true);
    EXPECT_EQ(c->ScrollStart(true), 30.0);
    EXPECT_EQ(c->ScrollEnd(true), 230.0);
    c->ScrollToPosition(-5, true);
    EXPECT_EQ(c->ScrollStart(true), 0.0);
    c->StepScroll(false, true);
    EXPECT_EQ(c->ScrollStart(true), 15.0);
    c->StepScroll(false, true);
    c->StepScroll(false, true);
    EXPECT_EQ(c->ScrollStart(true), 30.0);  // never past the end
    c->StepScroll(true, true);
    EXPECT_EQ(c->ScrollStart(true), 15.0);
    c->SetVisibleRange(-20, 400, true);
    EXPECT_EQ(c->ScrollStart(true), 0.0);
    // A strip shorter than the container does not scroll.
    XPanelContainer* s = Make(300);
    Panel(s, 50);
    s->ScrollToPosition(40, true);
    s->StepScroll(false, true);
    EXPECT_EQ(s->ScrollStart(true), 0.0);
}

TEST_F(Panels, ToggleBoxFlipsOpenWithoutDragging) {
    XPanelContainer* c = Make(300);
    XPanel* p = Panel(c, 100);
    EXPECT_TRUE(p->IsOpen());
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, QPoint(15, 10));
    EXPECT_FALSE(p->IsOpen());
    EXPECT_FALSE(p->IsDragging());
    EXPECT_EQ(c->DraggedPanel(), nullptr);
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, QPoint(15, 10));
}

TEST_F(Panels, DraggingMovesAPanelToTheEndOrTheFront) {
    XPanelContainer* c = Make(300);
    XPanel* a = Panel(c, 100);
    XPanel* b = Panel(c, 50);
    XPanel* d = Panel(c, 80);
    // a dropped on the right half of the last panel: to the end.
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, QPoint(50, 60));
    EXPECT_EQ(c->DraggedPanel(), a);
    QTest::mouseMove(host, QPoint(220, 60));
    EXPECT_EQ(c->DropMarker(), XRect(230, 0, 232, 20));
    {
        const QImage shown = host->WidgetPort()->Pixmap()->toImage();
        EXPECT_EQ(th::test::CountColor(shown, XRect(230, 0, 232, 20), QColor(255, 255, 0)), 40);
    }
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, QPoint(220, 60));
    EXPECT_EQ(c->PanelAt(0), b);
    EXPECT_EQ(c->PanelAt(1), d);
    EXPECT_EQ(c->PanelAt(2), a);
    EXPECT_EQ(b->Frame(), XRect(0, 0, 50, 100));
    EXPECT_EQ(a->Frame(), XRect(130, 0, 230, 100));
    // a dropped on the left half of the first panel: to the front.
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, QPoint(180, 60));
    QTest::mouseMove(host, QPoint(10, 60));
    EXPECT_EQ(c->DropMarker(), XRect(0, 0, 2, 20));
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, QPoint(10, 60));
    EXPECT_EQ(c->PanelAt(0), a);
    EXPECT_EQ(a->Frame(), XRect(0, 0, 100, 100));
    // Dropped on itself: nothing moves.
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, QPoint(50, 60));
    QTest::mouseMove(host, QPoint(60, 60));
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
    EXPECT_EQ(c->PanelAt(0), a);
}

// Whether the pixel at (x, y) is within 2 of each channel of the colour.
bool Near(const QImage& image, int x, int y, const QColor& c) {
    const QColor got = image.pixelColor(x, y);
    return std::abs(got.red() - c.red()) <= 2 && std::abs(got.green() - c.green()) <= 2 &&
           std::abs(got.blue() - c.blue()) <= 2;
}

TEST_F(Panels, DraggedPanelLeavesATranslucentGhostThatFollowsThePointer) {
    const QColor red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255), grey(100, 100, 100), yellow(255, 255, 0);
    XPanelContainer* c = Make(300);
    c->Content()->SetForeColor(XColor(100, 100, 100, 255));
    XPanel* a = Panel(c, 100);
    XPanel* b = Panel(c, 50);
    XPanel* d = Panel(c, 80);
    a->SetForeColor(XColor(255, 0, 0, 255));
    b->SetForeColor(XColor(0, 255, 0, 255));
    d->SetForeColor(XColor(0, 0, 255, 255));
    c->Invalidate();
    host->FlushUpdate();
    auto shown = [this] { return host->WidgetPort()->Pixmap()->toImage(); };
    // The panel's own strip at 200 of 255 over what lies below.
    auto blend = [](const QColor& over, const QColor& under) {
        auto mix = [](int o, int u) { return (o * 200 + u * 55 + 127) / 255; };
        return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()), mix(over.blue(), under.blue()));
    };

    // b (100..150) grabbed 20 pixels from its left.
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, QPoint(120, 60));
    QTest::mouseMove(host, QPoint(200, 60));
    EXPECT_EQ(c->DragGhost(), XRect(180, 0, 230, 20));
    QImage image = shown();
    EXPECT_TRUE(Near(image, 185, 10, blend(green, blue))) << image.pixelColor(185, 10).name().toStdString();
    EXPECT_TRUE(Near(image, 225, 19, blend(green, blue)));
    EXPECT_TRUE(Near(image, 175, 10, blue));    // left of the ghost
    EXPECT_TRUE(Near(image, 185, 20, blue));    // below the strip
    EXPECT_TRUE(Near(image, 230, 10, yellow));  // the drop marker at d's right edge
    EXPECT_TRUE(Near(image, 235, 10, grey));
    EXPECT_TRUE(Near(image, 120, 10, green));  // the panel itself stays in place

    // The next step repaints the old ghost's area and lays the ghost over a.
    QTest::mouseMove(host, QPoint(40, 60));
    EXPECT_EQ(c->DragGhost(), XRect(20, 0, 70, 20));
    image = shown();
    EXPECT_TRUE(Near(image, 25, 10, blend(green, red)));
    for (int x = 180; x < 230; x += 7) EXPECT_TRUE(Near(image, x, 10, blue)) << x;
    EXPECT_TRUE(Near(image, 15, 10, red));

    // Left of the container the ghost starts at its left edge.
    QTest::mouseMove(host, QPoint(5, 60));
    EXPECT_EQ(c->DragGhost(), XRect(0, 0, 50, 20));
    image = shown();
    EXPECT_TRUE(Near(image, 45, 10, blend(green, red)));
    EXPECT_TRUE(Near(image, 1, 10, yellow));  // the marker at a's left edge, over the ghost
    EXPECT_TRUE(Near(image, 3, 10, blend(green, red)));
    EXPECT_TRUE(Near(image, 55, 10, red));

    // After the drop no ghost remains: b is first, then a and d, each in its own colour.
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, QPoint(5, 60));
    EXPECT_EQ(c->PanelAt(0), b);
    EXPECT_EQ(c->DragGhost(), XRect(0, 0, 0, 0));
    host->FlushUpdate();
    image = shown();
    EXPECT_EQ(th::test::CountColor(image, XRect(0, 0, 50, 20), green), 50 * 20);
    EXPECT_EQ(th::test::CountColor(image, XRect(50, 0, 150, 20), red), 100 * 20);
    EXPECT_EQ(th::test::CountColor(image, XRect(150, 0, 230, 20), blue), 80 * 20);
    EXPECT_EQ(th::test::CountColor(image, XRect(230, 0, 300, 20), grey), 70 * 20);
}

TEST_F(Panels, GhostAndMarkerLieWhereThePanelsAreShownInAScrolledStrip) {
    const QColor green(0, 255, 0), blue(0, 0, 255), yellow(255, 255, 0);
    XPanelContainer* c = Make(200);
    Panel(c, 100)->SetForeColor(XColor(255, 0, 0, 255));
    Panel(c, 50)->SetForeColor(XColor(0, 255, 0, 255));
    Panel(c, 80)->SetForeColor(XColor(0, 0, 255, 255));
    c->ScrollToPosition(30, true);  // b at 70..120, d at 120..200 on the screen
    c->Invalidate();
    host->FlushUpdate();
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, QPoint(90, 60));  // b, 20 from its left
    QTest::mouseMove(host, QPoint(150, 60));                                  // d's left half
    EXPECT_EQ(c->DragGhost(), XRect(130, 0, 180, 20));
    const QImage image = host->WidgetPort()->Pixmap()->toImage();
    EXPECT_TRUE(Near(image, 120, 10, yellow));
    EXPECT_TRUE(Near(image, 121, 10, yellow));
    EXPECT_TRUE(Near(image, 125, 10, blue));
    EXPECT_TRUE(Near(image, 135, 10, QColor(0, 200, 55)));  // b's green over d's blue
    EXPECT_TRUE(Near(image, 80, 10, green));
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, QPoint(150, 60));
}

TEST_F(Panels, StateChangesLayTheStripOutAgain) {
    XPanelContainer* c = Make(300);
    XPanel* a = Panel(c, 100);
    XPanel* b = Panel(c, 50);
    a->SetFrame(XRect(0, 0, 60, 100));  // the panel shrank
    a->StateParam()->SetValue(1, true);
    EXPECT_EQ(c->TotalLength(), 110);
    EXPECT_EQ(b->Frame(), XRect(60, 0, 110, 100));
    // A panel that was never adopted drags nothing.
    auto* loose = new XPanel();
    loose->SetFrame(XRect(0, 0, 40, 40));
    host->AddView(loose);
    loose->MouseDown(XPoint(30, 30), 1);
    loose->MouseMoved(XPoint(35, 30), 1);
    loose->MouseUp(XPoint(35, 30), 1);
    EXPECT_EQ(c->DraggedPanel(), nullptr);
}

TEST_F(Panels, VerticalContainerAndTemplateWords) {
    XPanelContainer* v = Make(200, "bogus, ,");
    EXPECT_FALSE(v->IsHorizontal());
    EXPECT_EQ(v->ScrollBar()->Frame(), XRect(180, 0, 200, 120));
    auto* p = new XPanel();
    p->SetFrame(XRect(0, 0, 180, 40));
    v->AddPanel(p, true);
    auto* q = new XPanel();
    q->SetFrame(XRect(0, 0, 180, 30));
    v->AddPanel(q, true);
    EXPECT_EQ(q->Frame(), XRect(0, 41, 180, 71));
    EXPECT_EQ(v->TotalLength(), 70);
}

TEST_F(Panels, RegisteredUnderTheirKeywords) {
    RegisterWidgetControls();
    ASSERT_NE(XControlRegistry::Find("panel"), nullptr);
    ASSERT_NE(XControlRegistry::Find("PanelContainer"), nullptr);
    XView* v = XControlRegistry::Find("panelcontainer")();
    EXPECT_NE(dynamic_cast<XPanelContainer*>(v), nullptr);
    delete v;
}

}  // namespace
