// Panners: ball positions from parameter ranges (including ranges that end at 0), presses on
// overlapping balls, a single ball that jumps to a press or resets with Control, dragging,
// balls in pixels, surround layouts and lit icons, and template values out of range.
#include "qt/widgets/XPanner.h"

#include <gtest/gtest.h>

#include <QTest>

#include "ControlTestSupport.h"
#include "ParamTestSupport.h"
#include "WidgetTestSupport.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "qt/views/XControlRegistry.h"
#include "qt/views/XResourceManager.h"
#include "qt/widgets/XWidgetControls.h"

using th::test::CountColor;
using th::test::HostImage;

namespace {

// Drives XPanner and XSurroundPanner inside a shown host widget and checks both directions of
// their link with parameters: a value written to a parameter moves its ball, and a press or drag
// writes values back. Make turns a message of template attributes into a configured panner and
// adds it to the host, after which mouse events sent to the host reach it. The panners that are
// pressed or sampled have their frame at (0, 0), so host pixels are also panner coordinates.
// Modifier keys come from the fixture's fake input, which SetUp installs and TearDown withdraws.
class Panners : public ::testing::Test {
protected:
    void SetUp() override {
        th::test::WidgetApp();
        XView::ResetTemplateDefaults();
        // Several tests share one process, so pictures and template defaults left by an earlier
        // test are dropped before this one adds its own.
        XResourceManager::Global().FlushCaches();
        SetInputSource(&input);
        host = th::test::ShowHost(320, 240);
        row = th::test::ParamRow("pos", 0, -1.0, 1.0, 0.0, 201);
    }
    void TearDown() override {
        th::test::DeleteHost(host);
        // The source points at a member of this fixture, so it has to be cleared before the
        // fixture is destroyed.
        SetInputSource(nullptr);
    }
    // The attributes are taken by value: the frame and colours added here do not show up in the
    // caller's message.
    template <class T = XPanner>
    T* Make(const XRect& frame, XMessage attrs) {
        auto* p = new T();
        attrs.AddRect("frame", frame);
        attrs.AddColor("backcolor", XColor(0, 0, 0, 255));
        attrs.AddColor("forecolor", XColor(0, 0, 255, 255));
        p->Configure(attrs);
        host->AddView(p);
        return p;
    }
    th::test::FakeInput input;
    XQView* host = nullptr;
    XParamDesc row;
};

TEST_F(Panners, BallsSitWhereTheirRangesPutThem) {
    XNumericParam x(&row), y(&row);
    XParamDesc negRow = th::test::ParamRow("neg", 0, -1.0, 0.0, 0.0, 101);
    XNumericParam nx(&negRow), ny(&negRow);
    XMessage m(0);
    m.AddPointer("xparam", &x);
    m.AddPointer("yparam", &y);
    // The same key is added twice. The second "xparam" pairs with the second "yparam" to make ball
    // 1, in the order they were added.
    m.AddPointer("xparam", &nx);
    m.AddPointer("yparam", &ny);
    m.AddInt32("ballheight", 10);
    XPanner* p = Make(XRect(0, 0, 100, 100), m);
    ASSERT_EQ(p->CountBalls(), 2);
    EXPECT_EQ(p->BallAt(0)->rect, XRect(45, 45, 55, 55));  // centre
    // Values map linearly onto the frame and y grows upwards: x = 1 gives 100 and y = 1 gives 0,
    // and half of the 10 pixel ball lies on each side, so it may stick out of the frame.
    x.SetValue(1, true);
    y.SetValue(1, true);
    EXPECT_EQ(p->BallAt(0)->rect, XRect(95, -5, 105, 5));  // top right
    // A range of -1..0 moves its ball too.
    nx.SetValue(-0.5, true);
    // In the range -1..0, -0.5 is halfway, so x = 50, and -1 is the minimum, so y = 100, the
    // bottom edge. Writing these parameters also makes ball 1 the selected one.
    ny.SetValue(-1, true);
    EXPECT_EQ(p->BallAt(1)->rect, XRect(45, 95, 55, 105));
    EXPECT_EQ(p->SelectedBall(), 1);
    // An empty range leaves the ball where it was.
    XParamDesc flatRow = th::test::ParamRow("flat", 0, 0.0, 0.0, 0.0, 1);
    // With minimum equal to maximum there is no span to divide by, so no position can be worked
    // out and the rectangle keeps its initial zeros.
    XNumericParam fx(&flatRow), fy(&flatRow);
    XMessage f(0);
    f.AddPointer("xparam", &fx);
    f.AddPointer("yparam", &fy);
    XPanner* flat = Make(XRect(150, 0, 250, 100), f);
    EXPECT_EQ(flat->BallAt(0)->rect, XRect(0, 0, 0, 0));
}

TEST_F(Panners, PressesPickTheLaterBallAndDragIt) {
    XNumericParam x0(&row), y0(&row), x1(&row), y1(&row);
    XMessage m(0);
    m.AddPointer("xparam", &x0);
    m.AddPointer("yparam", &y0);
    m.AddPointer("xparam", &x1);
    m.AddPointer("yparam", &y1);
    m.AddInt32("ballheight", 20);
    XPanner* p = Make(XRect(0, 0, 100, 100), m);
    // Both balls are centred at (50, 50) and cover 40 to 60, so the press lies in both; the one
    // added last wins.
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(p->HitBall(), 1);
    QTest::mouseMove(host, QPoint(100, 0));
    EXPECT_DOUBLE_EQ(x1.Value(), 1.0);
    EXPECT_DOUBLE_EQ(y1.Value(), 1.0);
    // The ball underneath must not be dragged along.
    EXPECT_DOUBLE_EQ(x0.Value(), 0.0);
    QTest::mouseMove(host, QPoint(300, 50));  // clamped into the bounds
    EXPECT_DOUBLE_EQ(x1.Value(), 1.0);
    EXPECT_DOUBLE_EQ(y1.Value(), 0.0);
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, QPoint(300, 50));
    EXPECT_EQ(p->HitBall(), -1);
    // Two balls: a press away from both moves nothing.
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, QPoint(10, 90));
    // Ball 0 is still at (50, 50) and ball 1 was left at (100, 50), so (10, 90) is outside both.
    // With more than one ball a press cannot tell which should jump.
    EXPECT_EQ(p->HitBall(), -1);
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, QPoint(10, 90));
}

TEST_F(Panners, SingleBallJumpsToThePressOrResetsWithControl) {
    XNumericParam x(&row), y(&row);
    XMessage m(0);
    m.AddPointer("xparam", &x);
    m.AddPointer("yparam", &y);
    XPanner* p = Make(XRect(0, 0, 100, 100), m);
    // In a 100 pixel frame x = 75 gives -1 + 2 * 0.75 = 0.5, and y = 25 gives 1 - 2 * 0.25 = 0.5.
    // The ball that jumped is also held, so HitBall answers 0.
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, QPoint(75, 25));
    EXPECT_DOUBLE_EQ(x.Value(), 0.5);
    EXPECT_DOUBLE_EQ(y.Value(), 0.5);
    EXPECT_EQ(p->HitBall(), 0);
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, QPoint(75, 25));
    input.control = true;
    // Control is read from the input source, not from an event, so the panner is called directly.
    // Without Control this point would give -0.8 and 0.8; with it both parameters return to their
    // default 0 and no drag starts.
    p->MouseDown(XPoint(10, 10), 1);
    EXPECT_DOUBLE_EQ(x.Value(), 0.0);
    EXPECT_DOUBLE_EQ(y.Value(), 0.0);
    EXPECT_EQ(p->HitBall(), -1);
    p->MouseUp(XPoint(10, 10), 1);
    input.control = false;
}

TEST_F(Panners, DrawsBallsCrossAndCrosshair) {
    XNumericParam x(&row), y(&row);
    XMessage m(0);
    m.AddPointer("xparam", &x);
    m.AddPointer("yparam", &y);
    m.AddInt32("ballheight", 20);
    m.AddColor("color1", XColor(255, 0, 0, 255));
    m.AddString("ballName", "%s%n");
    m.AddString("style", "nolabels");
    XPanner* p = Make(XRect(0, 0, 100, 100), m);
    EXPECT_FALSE(p->Labels());
    // The ball's centre moves to (25, 25), away from the middle of the frame, so it covers 15 to
    // 35 both ways.
    x.SetValue(-0.5, true);
    y.SetValue(0.5, true);
    const QImage image = HostImage(host);
    EXPECT_EQ(image.pixelColor(25, 25).rgb(), QColor(255, 0, 0).rgb());  // the ball
    // (80, 25) is level with the ball's centre but far to its right, so only the line through the
    // ball can colour it. (80, 80) below is off that line and shows the background.
    EXPECT_EQ(image.pixelColor(80, 25).rgb(), QColor(0, 0, 255).rgb());  // the crosshair
    EXPECT_EQ(image.pixelColor(80, 80).rgb(), QColor(0, 0, 0).rgb());
}

TEST_F(Panners, SurroundLayoutsAndLitIcons) {
    th::test::AddPicture("dim.png", 10, 10, QColor(60, 60, 60));
    th::test::AddPicture("lit.png", 10, 10, QColor(250, 250, 0));
    XParamDesc modeRow = th::test::ParamRow("mode", 0, -1, 6, 0, 8);
    XNumericParam mode(&modeRow);
    XParamDesc busRow = th::test::ParamRow("bus", 0, 0, 1, 0, 2);
    XNumericParam bus0(&busRow), bus1(&busRow);
    XMessage m(0);
    m.AddPointer("modeparam", &mode);
    m.AddPointer("busassignparam", &bus0);
    m.AddPointer("busassignparam", &bus1);
    m.AddString("dimspeakericon", "dim.png");
    m.AddString("litspeakericon", "lit.png");
    XSurroundPanner* s = Make<XSurroundPanner>(XRect(0, 0, 100, 100), m);
    // Layout is not simply mode + 1: modes 0 and 3 give 1 and 4, but 4 and 5 give 6 and 7. Modes 6
    // and -1 have no layout and give 0.
    struct Case {
        double mode;
        int layout;
    } cases[] = {{0, 1}, {3, 4}, {4, 6}, {5, 7}, {6, 0}, {-1, 0}};
    for (const Case& c : cases) {
        mode.SetValue(c.mode, true);
        EXPECT_EQ(s->Layout(), c.layout) << c.mode;
    }
    // The loop ended on mode -1, which has layout 0; the icon positions checked below belong to
    // mode 0.
    mode.SetValue(0, true);
    bus1.SetValue(1, true);
    EXPECT_FALSE(s->IsBusLit(0, 1));
    EXPECT_TRUE(s->IsBusLit(1, 1));
    // Only two bus parameters were added, so index 9 is past the end and has to answer false.
    EXPECT_FALSE(s->IsBusLit(9, 1));
    const QImage image = HostImage(host);
    // Each icon is 10 by 10, so a count of 100 means it is drawn whole at that place, with nothing
    // over it.
    EXPECT_EQ(CountColor(image, XRect(5, 5, 15, 15), QColor(60, 60, 60)), 100);    // bus 0 dim
    EXPECT_EQ(CountColor(image, XRect(85, 5, 95, 15), QColor(250, 250, 0)), 100);  // bus 1 lit
}

TEST_F(Panners, TemplateValuesOutOfRange) {
    XNumericParam x(&row), y(&row);
    // size is what BallAt(0) should report; it is left unchecked when balls is 0, because there is
    // no ball to ask.
    struct Case {
        const char* what;
        int32 ballHeight;
        const char* yPath;
        int balls;
        int size;
    } cases[] = {
        {"negative ball height is 6", -4, nullptr, 1, 6},
        {"huge ball height held", 1 << 30, nullptr, 1, 10000},
        {"unknown path ends the list", 8, "no\\such", 0, 0},
    };
    for (const Case& c : cases) {
        XMessage m(0);
        m.AddInt32("ballheight", c.ballHeight);
        m.AddPointer("xparam", &x);
        // A parameter can be given as a pointer or as a path string under the same key. A path
        // that finds nothing leaves the x parameter without a partner, so no ball is made.
        if (c.yPath)
            m.AddString("yparam", c.yPath);
        else
            m.AddPointer("yparam", &y);
        // This text names no parameter, so bus slot 0 has to stay null while the panner is still
        // built and drawn.
        m.AddString("busassignparam", "%n%n");
        XSurroundPanner* p = Make<XSurroundPanner>(XRect(0, 0, 50, 50), m);
        EXPECT_EQ(p->CountBalls(), c.balls) << c.what;
        if (c.balls) {
            EXPECT_EQ(p->BallAt(0)->size, c.size) << c.what;
        }
        EXPECT_EQ(p->BusParam(0), nullptr);
        (void)HostImage(host);
        // Taken out of the host before deletion, so the host keeps no pointer to it and the next
        // case is drawn alone.
        host->RemoveView(p);
        delete p;
    }
}

TEST_F(Panners, RegisteredUnderTheirKeywords) {
    RegisterWidgetControls();
    ASSERT_NE(XControlRegistry::Find("xypanner"), nullptr);
    ASSERT_NE(XControlRegistry::Find("surroundpanner"), nullptr);
    // Find answers a creator function, which is called at once; the view it returns belongs to the
    // caller and is deleted below.
    XView* v = XControlRegistry::Find("surroundpanner")();
    EXPECT_NE(dynamic_cast<XSurroundPanner*>(v), nullptr);
    delete v;
}

}  // namespace
