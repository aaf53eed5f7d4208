// Splitter bars on JUCE: orientation and thickness from the shape, neighbours looked up
// among the parent's children and fitted against the bar, drags through the window's peer
// that stop at the minimum size and wait for the pointer to turn back, the invisible bar,
// edges moved from outside and the drawing.
#include "juce/widgets/XSizer.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "JuceAppSupport.h"
#include "JuceDesktopSupport.h"
#include "JuceViewSupport.h"
#include "core/XMessage.h"
#include "juce/views/XControlRegistry.h"
#include "juce/views/XGraphicsPort.h"
#include "juce/views/XTemplateReader.h"
#include "juce/widgets/XWidgetControls.h"

namespace {

class JuceSizers : public ::testing::Test {
protected:
    void SetUp() override {
        th::test::JuceGui();
        XView::ResetTemplateDefaults();
        root.SetFrame(XRect(100, 100, 420, 340));
        root.addToDesktop(0);
        root.setVisible(true);
    }
    void TearDown() override {
        th::test::DeleteViewTree(root);
        XView::ResetTemplateDefaults();
    }
    XView* Plain(const char* name, const XRect& frame, XView* parent = nullptr) {
        auto* v = new XView(frame);
        XMessage m(0);
        m.AddString("name", name);
        v->Configure(m);
        (parent ? parent : &root)->AddChild(v);
        return v;
    }
    XSizer* Sizer(const XRect& frame, std::initializer_list<const char*> before,
                  std::initializer_list<const char*> after, bool draw = true) {
        auto* s = new XSizer();
        XMessage m(0);
        m.AddRect("frame", frame);
        for (const char* n : before) m.AddString("addtopleft", n);
        for (const char* n : after) m.AddString("addbottomright", n);
        m.AddBool("draw", draw);
        m.AddColor("forecolor", XColor(255, 255, 0, 255));
        m.AddColor("backcolor", XColor(0, 0, 255, 255));
        s->Configure(m);
        root.AddChild(s);
        return s;
    }

    XView root;
};

TEST_F(JuceSizers, ShapeGivesOrientationThicknessAndCursor) {
    struct Case {
        XRect frame;
        bool draw;
        bool horizontal;
        XRect attached;
        int32 cursor;
    } cases[] = {
        {XRect(0, 40, 200, 48), true, true, XRect(0, 40, 200, 45), 8},
        {XRect(50, 0, 58, 200), true, false, XRect(50, 0, 55, 200), 7},
        // Square: not wider than high, so vertical.
        {XRect(10, 10, 20, 20), true, false, XRect(10, 10, 15, 20), 7},
        {XRect(0, 60, 200, 69), false, true, XRect(0, 60, 200, 60), 8},
        {XRect(70, 0, 79, 200), false, false, XRect(70, 0, 70, 200), 7},
    };
    for (const Case& c : cases) {
        XSizer* s = Sizer(c.frame, {}, {}, c.draw);
        EXPECT_EQ(s->IsHorizontal(), c.horizontal) << c.frame.left;
        EXPECT_EQ(s->Frame(), c.attached) << c.frame.left;
        EXPECT_EQ(s->CursorAt(XPoint(0, 0)), c.cursor) << c.frame.left;
        EXPECT_EQ(s->MinimumSize(), 10);
    }
}

TEST_F(JuceSizers, NeighboursAreFoundOnceAmongTheParentsChildrenAndFitted) {
    XView* top = Plain("top", XRect(-10, 0, 300, 60));
    XView* bottom = Plain("bottom", XRect(-20, 30, 80, 200));
    XView* box = Plain("box", XRect(0, 210, 50, 230));
    Plain("deep", XRect(0, 0, 10, 10), box);
    top->SetResizeMask(kXResizeLeft | kXResizeTop | kXResizeRight | kXResizeBottom);
    bottom->SetResizeMask(kXResizeLeft | kXResizeTop | kXResizeRight | kXResizeBottom);
    XSizer* s = Sizer(XRect(0, 40, 200, 45), {"TOP", "nobody", "deep"}, {"bottom"});
    EXPECT_EQ(s->CountTopLeft(), 1);  // names ignore case; children of children are not searched
    EXPECT_EQ(s->CountBottomRight(), 1);
    EXPECT_EQ(top->Frame(), XRect(0, 0, 200, 40));
    // Started left of the bar: moved right keeping its width; started above: moved down.
    EXPECT_EQ(bottom->Frame(), XRect(0, 45, 100, 215));
    EXPECT_EQ(top->ResizeMask(), uint32(kXResizeLeft | kXResizeTop | kXResizeRight));
    EXPECT_EQ(bottom->ResizeMask(), uint32(kXResizeLeft | kXResizeRight | kXResizeBottom));

    // Vertical: the view on the left ends at the bar, the one on the right starts after it.
    XView* left = Plain("left", XRect(0, -5, 130, 100));
    XView* right = Plain("right", XRect(100, 0, 160, 300));
    XSizer* v = Sizer(XRect(120, 0, 125, 240), {"left"}, {"right"});
    EXPECT_EQ(left->Frame(), XRect(0, 0, 120, 100));
    EXPECT_EQ(right->Frame(), XRect(125, 0, 185, 240));

    // Names are resolved once: a view made later is not picked up when the bar is added again.
    Plain("late", XRect(0, 0, 10, 10));
    root.RemoveChild(v);
    root.AddChild(v);
    EXPECT_EQ(v->CountTopLeft(), 1);
    EXPECT_EQ(s->CountTopLeft(), 1);
}

TEST_F(JuceSizers, DragStopsAtTheMinimumAndWaitsForThePointerToTurnBack) {
    XView* top = Plain("top", XRect(0, 0, 200, 30));
    XView* bottom = Plain("bottom", XRect(0, 35, 200, 200));
    XSizer* s = Sizer(XRect(0, 30, 200, 35), {"top"}, {"bottom"});
    th::test::PeerMouse mouse(root);
    mouse.Down(100, 32);
    ASSERT_TRUE(s->IsDragging());
    // 50 up with 30 above: only 20 moves, and the drag blocks.
    mouse.Move(100, -18);
    EXPECT_TRUE(s->IsBlocked());
    EXPECT_EQ(s->Frame(), XRect(0, 10, 200, 15));
    EXPECT_EQ(top->Frame(), XRect(0, 0, 200, 10));
    EXPECT_EQ(bottom->Frame(), XRect(0, 15, 200, 200));
    // Further up: still blocked, nothing moves.
    mouse.Move(100, -40);
    EXPECT_EQ(s->Frame(), XRect(0, 10, 200, 15));
    // Turning back down unblocks at once and moves by the step.
    mouse.Move(100, -33);
    EXPECT_FALSE(s->IsBlocked());
    EXPECT_EQ(s->Frame(), XRect(0, 17, 200, 22));
    EXPECT_EQ(top->Frame(), XRect(0, 0, 200, 17));
    EXPECT_EQ(bottom->Frame(), XRect(0, 22, 200, 200));
    // Down past the bottom view's minimum: it keeps 10 pixels.
    mouse.Move(100, 300);
    EXPECT_TRUE(s->IsBlocked());
    EXPECT_EQ(s->Frame(), XRect(0, 185, 200, 190));
    EXPECT_EQ(bottom->Frame(), XRect(0, 190, 200, 200));
    mouse.Up(100, 300);
    EXPECT_FALSE(s->IsDragging());
    EXPECT_FALSE(s->IsBlocked());
    // Not dragging: moves pass by.
    mouse.Move(100, 100);
    EXPECT_EQ(s->Frame(), XRect(0, 185, 200, 190));
}

TEST_F(JuceSizers, VerticalBarMovesInScreenCoordinatesAndOnlyWithTheLeftButton) {
    XView* left = Plain("left", XRect(0, 0, 100, 200));
    XView* right = Plain("right", XRect(105, 0, 300, 200));
    XSizer* s = Sizer(XRect(100, 0, 105, 200), {"left"}, {"right"});
    th::test::PeerMouse mouse(root);
    mouse.Down(102, 50, true);
    EXPECT_FALSE(s->IsDragging());
    mouse.Up(102, 50);
    mouse.Down(102, 50);
    // The window itself moves between two events: the bar follows the pointer on the
    // screen, not in the window.
    root.setTopLeftPosition(root.getX() + 30, root.getY());
    mouse.Move(102 - 30 + 20, 80);
    EXPECT_EQ(s->Frame(), XRect(120, 0, 125, 200));
    EXPECT_EQ(left->Frame(), XRect(0, 0, 120, 200));
    EXPECT_EQ(right->Frame(), XRect(125, 0, 300, 200));
    mouse.Up(92, 80);
}

TEST_F(JuceSizers, AnInvisibleBarIsZeroThickPaintsNothingAndStillDrags) {
    XView* top = Plain("top", XRect(0, 0, 200, 40));
    XSizer* s = Sizer(XRect(0, 40, 200, 45), {"top"}, {}, false);
    EXPECT_EQ(s->Frame(), XRect(0, 40, 200, 40));
    juce::Image image(juce::Image::ARGB, 200, 5, true);
    {
        juce::Graphics g(image);
        XPixmapPort port(g);
        s->Draw(&port);
    }
    for (int x = 0; x < 200; x += 7)
        for (int y = 0; y < 5; ++y) EXPECT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << x << "," << y;
    s->MouseDown(XPoint(10, 0), 1);
    s->MouseMoved(XPoint(10, 15), 1);
    s->MouseUp(XPoint(10, 15), 1);
    EXPECT_EQ(s->Frame(), XRect(0, 55, 200, 55));
    EXPECT_EQ(top->Frame(), XRect(0, 0, 200, 55));
}

TEST_F(JuceSizers, DrawsTheBarInsideAnEdgeOfTheBackColour) {
    XSizer* s = Sizer(XRect(0, 40, 200, 45), {}, {});
    const juce::Image image = s->createComponentSnapshot(s->getLocalBounds());
    auto at = [&](int x, int y) { return image.getPixelAt(x, y).getARGB(); };
    const juce::uint32 blue = juce::Colour(0, 0, 255).getARGB();
    const juce::uint32 yellow = juce::Colour(255, 255, 0).getARGB();
    EXPECT_EQ(at(0, 2), blue);
    EXPECT_EQ(at(199, 2), blue);
    EXPECT_EQ(at(100, 0), blue);
    EXPECT_EQ(at(100, 4), blue);
    EXPECT_EQ(at(1, 1), yellow);
    EXPECT_EQ(at(100, 3), yellow);
}

TEST_F(JuceSizers, EdgesMovedFromOutsideLeaveTheBarInPlace) {
    XView* top = Plain("top", XRect(0, 0, 200, 40));
    XView* bottom = Plain("bottom", XRect(0, 45, 200, 200));
    XSizer* s = Sizer(XRect(0, 40, 200, 45), {"top"}, {"bottom"});
    s->MoveEdgesBy(XPoint(99, 6));
    EXPECT_EQ(top->Frame(), XRect(0, 0, 200, 46));
    EXPECT_EQ(bottom->Frame(), XRect(0, 39, 200, 200));
    EXPECT_EQ(s->Frame(), XRect(0, 40, 200, 45));
    // Not during a drag.
    s->MouseDown(XPoint(1, 1), 1);
    s->MoveEdgesBy(XPoint(0, 6));
    EXPECT_EQ(top->Frame(), XRect(0, 0, 200, 46));
    s->MouseUp(XPoint(1, 1), 1);
}

TEST_F(JuceSizers, BuiltFromATemplateByItsKeyword) {
    InitGuiModule();
    RegisterWidgetControls();
    XTemplateReader::SetTextSource(&th::test::TemplateFromTable);
    th::test::TemplateTable()["split"] =
        "view:basic\nframe:0,0,300,200\n\n"
        "view:basic\nname:list\nframe:0,0,300,120\n\n"
        "view:basic\nname:info\nframe:0,125,300,200\n\n"
        "view:sizer\nframe:0,120,300,125\naddtopleft:list\naddbottomright:info\n";
    XView panel;
    panel.ApplyTemplate("split");
    XTemplateReader::SetTextSource(nullptr);
    XSizer* s = nullptr;
    for (juce::Component* c : panel.getChildren())
        if (auto* found = dynamic_cast<XSizer*>(c)) s = found;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->CountTopLeft(), 1);
    EXPECT_EQ(s->CountBottomRight(), 1);
    s->MouseDown(XPoint(5, 2), 1);
    s->MouseMoved(XPoint(5, -28), 1);
    s->MouseUp(XPoint(5, -28), 1);
    EXPECT_EQ(panel.FindView("list", false)->Frame(), XRect(0, 0, 300, 90));
    EXPECT_EQ(panel.FindView("info", false)->Frame(), XRect(0, 95, 300, 200));
    th::test::DeleteViewTree(panel);
}

}  // namespace
