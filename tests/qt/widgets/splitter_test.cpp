// Splitter bars: orientation and thickness from the shape, neighbours fitted against the
// bar, drags that resize both sides down to the 10-pixel minimum and then wait for the
// pointer to come back, and unknown or missing neighbour names.
#include "qt/widgets/XSizer.h"

#include <gtest/gtest.h>

#include <QTest>

#include "ControlTestSupport.h"
#include "WidgetTestSupport.h"
#include "qt/views/XControlRegistry.h"
#include "qt/widgets/XFillView.h"
#include "qt/widgets/XWidgetControls.h"

using th::test::HostImage;

namespace {

class Splitters : public ::testing::Test {
protected:
    void SetUp() override {
        th::test::WidgetApp();
        XView::ResetTemplateDefaults();
        host = th::test::ShowHost(320, 240);
    }
    void TearDown() override { th::test::DeleteHost(host); }
    XFillView* Fill(const char* name, const XRect& frame) {
        auto* v = new XFillView();
        XMessage m(0);
        m.AddRect("frame", frame);
        m.AddString("label", name);
        v->Configure(m);
        v->SetLabelTranslated(name);
        host->AddView(v);
        return v;
    }
    XSizer* Sizer(const XRect& frame, std::initializer_list<const char*> topLeft,
                  std::initializer_list<const char*> bottomRight, bool draw = true) {
        auto* s = new XSizer();
        XMessage m(0);
        m.AddRect("frame", frame);
        for (const char* n : topLeft) m.AddString("addtopleft", n);
        for (const char* n : bottomRight) m.AddString("addbottomright", n);
        m.AddBool("draw", draw);
        m.AddColor("forecolor", XColor(255, 255, 0, 255));
        m.AddColor("backcolor", XColor(0, 0, 0, 255));
        s->Configure(m);
        host->AddView(s);
        return s;
    }
    XQView* host = nullptr;
};

TEST_F(Splitters, OrientationAndThickness) {
    XSizer* h = Sizer(XRect(0, 0, 200, 5), {}, {});
    EXPECT_TRUE(h->IsHorizontal());
    EXPECT_EQ(h->CursorAt(XPoint(1, 1)), 8);
    XSizer* v = Sizer(XRect(0, 10, 5, 210), {}, {});
    EXPECT_FALSE(v->IsHorizontal());
    EXPECT_EQ(v->CursorAt(XPoint(1, 1)), 7);
    XSizer* sq = Sizer(XRect(100, 100, 105, 105), {}, {});
    EXPECT_FALSE(sq->IsHorizontal());
    XSizer* thick = Sizer(XRect(0, 220, 300, 232), {}, {});
    EXPECT_EQ(thick->Frame(), XRect(0, 220, 300, 225));
    XSizer* hidden = Sizer(XRect(0, 230, 300, 239), {}, {}, false);
    EXPECT_EQ(hidden->Frame(), XRect(0, 230, 300, 230));
}

TEST_F(Splitters, NeighboursAreFittedAgainstTheBar) {
    XFillView* top = Fill("top", XRect(0, 0, 300, 60));
    XFillView* bottom = Fill("bottom", XRect(-20, 30, 80, 200));
    XSizer* s = Sizer(XRect(0, 40, 200, 45), {"top", "nobody"}, {"bottom", ""});
    EXPECT_EQ(s->CountTopLeft(), 1);
    EXPECT_EQ(s->CountBottomRight(), 1);
    EXPECT_EQ(top->Frame(), XRect(0, 0, 200, 40));
    // Started left of the bar: moved right keeping its width; started above: moved down.
    EXPECT_EQ(bottom->Frame(), XRect(0, 45, 100, 215));
    EXPECT_EQ(top->ResizeMask() & kResizeBottom, 0u);
    EXPECT_EQ(bottom->ResizeMask() & kResizeTop, 0u);
}

TEST_F(Splitters, DragStopsAtTheMinimumAndWaitsForThePointer) {
    XFillView* top = Fill("top", XRect(0, 0, 200, 40));
    XFillView* bottom = Fill("bottom", XRect(0, 45, 200, 200));
    XSizer* s = Sizer(XRect(0, 40, 200, 45), {"top"}, {"bottom"});
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, QPoint(100, 42));
    ASSERT_TRUE(s->IsDragging());
    // 50 up with 40 above: only 30 moves.
    QTest::mouseMove(host, QPoint(100, -8));
    EXPECT_TRUE(s->IsBlocked());
    EXPECT_EQ(s->Frame(), XRect(0, 10, 200, 15));
    EXPECT_EQ(top->Frame(), XRect(0, 0, 200, 10));
    EXPECT_EQ(bottom->Frame(), XRect(0, 15, 200, 200));
    // Further up and back down while still above the bar: nothing.
    QTest::mouseMove(host, QPoint(100, -20));
    QTest::mouseMove(host, QPoint(100, 5));
    EXPECT_EQ(s->Frame(), XRect(0, 10, 200, 15));
    // Back over the bar, the drag resumes from the last point (5 -> 12, then 12 -> 32).
    QTest::mouseMove(host, QPoint(100, 12));
    EXPECT_FALSE(s->IsBlocked());
    EXPECT_EQ(s->Frame(), XRect(0, 17, 200, 22));
    QTest::mouseMove(host, QPoint(100, 32));
    EXPECT_EQ(s->Frame(), XRect(0, 37, 200, 42));
    EXPECT_EQ(top->Frame(), XRect(0, 0, 200, 37));
    EXPECT_EQ(bottom->Frame(), XRect(0, 42, 200, 200));
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, QPoint(100, 32));
    EXPECT_FALSE(s->IsDragging());
    // Drawn: the inner bar in the foreground colour.
    const QImage image = HostImage(host);
    EXPECT_EQ(image.pixelColor(100, 39).rgb(), QColor(255, 255, 0).rgb());
    EXPECT_EQ(image.pixelColor(100, 37).rgb(), QColor(0, 0, 0).rgb());
    // Downwards the bottom view limits the move.
    EXPECT_EQ(s->LimitMove(200), 148);
    EXPECT_EQ(s->LimitMove(-5), -5);
}

TEST_F(Splitters, VerticalBarWithoutNeighboursMovesAlone) {
    XSizer* s = Sizer(XRect(100, 0, 105, 200), {}, {});
    s->MouseDown(XPoint(2, 10), 1);
    s->MouseMoved(XPoint(22, 10), 1);
    EXPECT_EQ(s->Frame(), XRect(120, 0, 125, 200));
    s->MouseUp(XPoint(22, 10), 1);
    // The right button does not drag.
    s->MouseDown(XPoint(2, 10), 2);
    EXPECT_FALSE(s->IsDragging());
}

TEST_F(Splitters, RegisteredUnderItsKeyword) {
    RegisterWidgetControls();
    XViewCreator make = XControlRegistry::Find("sizer");
    ASSERT_NE(make, nullptr);
    XView* v = make();
    EXPECT_NE(dynamic_cast<XSizer*>(v), nullptr);
    delete v;
}

}  // namespace
