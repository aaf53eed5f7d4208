// The panners' model: balls read from templates, ball rectangles from parameter values and
// values from points (both ways, edges, empty ranges and bounds without size), the ball under
// a point, the surround layouts and the speaker places.
#include "models/XPannerModel.h"

#include <gtest/gtest.h>

#include "ParamTestSupport.h"
#include "core/XHandler.h"
#include "core/XNumericParam.h"

namespace {

using th::test::ParamRow;

struct Picture {
    int w, h;
};

TEST(PannerModel, BallRectanglesAndValuesGoBothWays) {
    // A 100 x 50 field, 10-pixel balls, x over -1..1 and y over 0..10.
    XParamDesc xRow = ParamRow("x", 0, -1.0, 1.0, 0.0, 201);
    XParamDesc yRow = ParamRow("y", 0, 0.0, 10.0, 0.0, 101);
    XNumericParam x(&xRow), y(&yRow);
    const XRect bounds(0, 0, 100, 50);
    struct Case {
        double xv, yv;
        XRect rect;
    } cases[] = {
        {-1, 0, XRect(-5, 45, 5, 55)},   // bottom left
        {1, 10, XRect(95, -5, 105, 5)},  // top right
        {0, 5, XRect(45, 20, 55, 30)},   // centre
        {0.5, 2, XRect(70, 35, 80, 45)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.xv << ", " << c.yv);
        x.SetValue(c.xv, false);
        y.SetValue(c.yv, false);
        XRect r;
        ASSERT_TRUE(XPannerBallRect(bounds, &x, &y, 10, r));
        EXPECT_EQ(r, c.rect);
        // A press at the ball's centre gives the values back.
        x.SetValue(0.25, false);
        y.SetValue(7, false);
        XPannerSetFromPoint(bounds, &x, &y, XPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2), true, true);
        EXPECT_DOUBLE_EQ(x.Value(), c.xv);
        EXPECT_DOUBLE_EQ(y.Value(), c.yv);
    }

    // Between pixels a ball keeps its size: its centre goes to the nearest pixel.
    x.SetValue(-0.95, false);  // 2.5 pixels from the left
    XRect near;
    ASSERT_TRUE(XPannerBallRect(bounds, &x, &y, 10, near));
    EXPECT_EQ(near.left, -2);
    EXPECT_EQ(near.Width(), 10);

    // Points outside are held to the edges; one axis at a time.
    XPannerSetFromPoint(bounds, &x, &y, XPoint(500, -40), true, false);
    EXPECT_DOUBLE_EQ(x.Value(), 1.0);
    EXPECT_DOUBLE_EQ(y.Value(), 2.0);
    XPannerSetFromPoint(bounds, &x, &y, XPoint(-500, 400), false, true);
    EXPECT_DOUBLE_EQ(x.Value(), 1.0);
    EXPECT_DOUBLE_EQ(y.Value(), 0.0);
    EXPECT_EQ(XPannerClamp(bounds, XPoint(-3, 77)), XPoint(0, 50));
}

TEST(PannerModel, EmptyRangesAndBoundsWithoutSize) {
    XParamDesc row = ParamRow("pos", 0, -1.0, 1.0, 0.0, 201);
    XParamDesc flatRow = ParamRow("flat", 0, 3.0, 3.0, 3.0, 1);
    XNumericParam x(&row), y(&row), flat(&flatRow);
    x.SetValue(0.5, false);
    y.SetValue(0.5, false);

    // An empty range keeps the last rectangle; a missing parameter too.
    XRect r(1, 2, 3, 4);
    EXPECT_FALSE(XPannerBallRect(XRect(0, 0, 100, 100), &flat, &y, 6, r));
    EXPECT_FALSE(XPannerBallRect(XRect(0, 0, 100, 100), &x, &flat, 6, r));
    EXPECT_FALSE(XPannerBallRect(XRect(0, 0, 100, 100), nullptr, &y, 6, r));
    EXPECT_EQ(r, XRect(1, 2, 3, 4));

    // A field without width or height puts the ball on its edge and a press there sets only
    // the axis that has a length.
    ASSERT_TRUE(XPannerBallRect(XRect(0, 0, 0, 0), &x, &y, 6, r));
    EXPECT_EQ(r, XRect(-3, -3, 3, 3));
    XPannerSetFromPoint(XRect(0, 0, 0, 40), &x, &y, XPoint(0, 0), true, true);
    EXPECT_DOUBLE_EQ(x.Value(), 0.5);
    EXPECT_DOUBLE_EQ(y.Value(), 1.0);
    XPannerSetFromPoint(XRect(0, 0, 0, 0), &x, &y, XPoint(9, 9), true, true);
    EXPECT_DOUBLE_EQ(x.Value(), 0.5);
    EXPECT_DOUBLE_EQ(y.Value(), 1.0);
}

TEST(PannerModel, TemplatesMakeBallsUntilAParameterIsMissing) {
    XParamDesc row = ParamRow("pos", 0, -1.0, 1.0, 0.0, 201);
    XNumericParam x0(&row), y0(&row), x1(&row), y1(&row), x2(&row);
    XHandler observer;
    Picture big{14, 9};
    XMessage attrs(0);
    attrs.AddString("style", "NoLabels, other");
    attrs.AddInt32("ballheight", -3);
    attrs.AddPointer("xparam", &x0);
    attrs.AddPointer("yparam", &y0);
    attrs.AddPointer("xparam", &x1);
    attrs.AddPointer("yparam", &y1);
    attrs.AddPointer("xparam", &x2);  // no third y: the list ends here
    attrs.AddString("ballName", "%s%n");
    attrs.AddString("ballName", "Right");
    attrs.AddString("ballimage", "none");
    attrs.AddString("ballimage", "big");
    attrs.AddColor("color1", XColor(1, 2, 3, 255));
    XPannerModelOf<Picture> model;
    model.Configure(
        attrs, &observer, [&](const char* name) { return std::string(name) == "big" ? &big : nullptr; },
        [](Picture* p) { return std::max(p->w, p->h); });
    ASSERT_EQ(model.Count(), 2);
    EXPECT_TRUE(model.crosshairs);
    EXPECT_FALSE(model.labels);
    EXPECT_EQ(model.At(0)->size, 6);  // not positive: 6
    EXPECT_EQ(model.At(0)->picture, nullptr);
    EXPECT_EQ(model.At(0)->name, XString("%s%n"));
    EXPECT_EQ(model.At(0)->fill, XColor(1, 2, 3, 255));
    EXPECT_EQ(model.At(1)->size, 14);  // the picture's larger side
    EXPECT_EQ(model.At(1)->name, XString("Right"));
    EXPECT_EQ(model.At(2), nullptr);
    // Each ball's parameters answer under its own code.
    EXPECT_EQ(model.Notifier(2, &y1), model.At(1));
    EXPECT_EQ(model.Notifier(1, &y1), nullptr);
    EXPECT_EQ(model.Notifier(3, &x2), nullptr);
    model.StopObserving(&observer);

    XMessage huge(0);
    huge.AddInt32("ballheight", 1 << 30);
    EXPECT_EQ(XPannerBallHeight(huge), 10000);
    EXPECT_EQ(XPannerBallHeight(XMessage(0)), 6);
}

TEST(PannerModel, TheLaterOfOverlappingBallsIsHit) {
    XParamDesc row = ParamRow("pos", 0, -1.0, 1.0, 0.0, 201);
    XNumericParam x0(&row), y0(&row), x1(&row), y1(&row);
    XHandler observer;
    XMessage attrs(0);
    attrs.AddInt32("ballheight", 20);
    attrs.AddPointer("xparam", &x0);
    attrs.AddPointer("yparam", &y0);
    attrs.AddPointer("xparam", &x1);
    attrs.AddPointer("yparam", &y1);
    XPannerModelOf<Picture> model;
    model.Configure(
        attrs, &observer, [](const char*) -> Picture* { return nullptr; }, [](Picture*) { return 0; });
    x1.SetValue(0.1, false);  // 45..65 over ball 0 at 40..60
    model.UpdateRects(XRect(0, 0, 100, 100));
    struct Case {
        XPoint at;
        int ball;
    } cases[] = {
        {XPoint(50, 50), 1}, {XPoint(40, 40), 0}, {XPoint(65, 60), 1}, {XPoint(66, 50), -1}, {XPoint(10, 90), -1}};
    for (const Case& c : cases) EXPECT_EQ(model.BallAt(c.at), c.ball) << c.at.x << "," << c.at.y;
    model.StopObserving(&observer);
    // A parameter that goes away is no longer read.
    model.Forget(&y0);
    EXPECT_EQ(model.At(0)->y, nullptr);
}

TEST(PannerModel, SurroundLayoutsAndSpeakerPlaces) {
    XParamDesc modeRow = ParamRow("mode", 0, -1, 9, 0, 11);
    XNumericParam mode(&modeRow);
    const struct {
        double value;
        int layout;
        size_t speakers;
    } layouts[] = {{0, 1, 2}, {1, 2, 4}, {2, 3, 4}, {3, 4, 6}, {4, 6, 8}, {5, 7, 8}, {6, 0, 0}, {-1, 0, 0}};
    for (const auto& c : layouts) {
        mode.SetValue(c.value, false);
        EXPECT_EQ(XSurroundLayout(&mode), c.layout) << c.value;
        EXPECT_EQ(XSurroundSpeakers(c.layout).size(), c.speakers) << c.value;
    }
    EXPECT_EQ(XSurroundLayout(nullptr), 0);
    EXPECT_TRUE(XSurroundSpeakers(99).empty());
    // Layout 4 has the subwoofer on bus 3 at the bottom centre.
    const XSurroundSpeaker& sub = XSurroundSpeakers(4).back();
    EXPECT_TRUE(sub.sub);
    EXPECT_EQ(sub.bus, 3);
    EXPECT_EQ(sub.place, 8);

    // A 200 x 100 panner with 20 x 16 icons.
    const struct {
        int place;
        XPoint at;
    } places[] = {{1, XPoint(5, 5)},    {2, XPoint(42, 5)},    {3, XPoint(90, 5)},  {4, XPoint(138, 5)},
                  {5, XPoint(175, 5)},  {6, XPoint(5, 79)},    {7, XPoint(42, 79)}, {8, XPoint(90, 79)},
                  {9, XPoint(138, 79)}, {10, XPoint(175, 79)}, {11, XPoint(5, 40)}, {12, XPoint(175, 40)}};
    for (const auto& c : places)
        EXPECT_EQ(XSpeakerRect(c.place, 200, 100, 20, 16), XRect(c.at.x, c.at.y, c.at.x + 20, c.at.y + 16)) << c.place;
    for (int bad : {0, 13, -1}) EXPECT_EQ(XSpeakerRect(bad, 200, 100, 20, 16), XRect(0, 0, 0, 0)) << bad;
    EXPECT_EQ(XSpeakerRect(3, 200, 100, 0, 16), XRect(0, 0, 0, 0));

    XParamDesc busRow = ParamRow("bus", 0, 0, 1, 0, 2);
    XNumericParam bus(&busRow);
    EXPECT_FALSE(XSurroundBusLit(&bus));
    EXPECT_FALSE(XSurroundBusLit(nullptr));
    bus.SetValue(1, false);
    EXPECT_TRUE(XSurroundBusLit(&bus));
}

}  // namespace
