// The panners on JUCE: their keywords and template keys, presses and drags that move both
// parameters of a ball (a lone ball jumping to a press, Control resetting, Shift swiping, the
// hidden pointer), parameter changes moving the drawn ball, labels, the surround speaker
// icons in pixels, and fields without size or parameters without range.
#include "juce/widgets/XPanner.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <memory>

#include "JuceWidgetTestSupport.h"
#include "ParamTestSupport.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "juce/views/XFont.h"
#include "juce/views/XGraphicsPort.h"

namespace {

using th::test::AddPicture;
using th::test::ParamRow;
using th::test::Pixel;

const XColor kBack(70, 70, 70, 255);
// The centre cross: the back colour 50 darker.
const XColor kCross(20, 20, 20, 255);
const XColor kFore(0, 0, 255, 255);
const XColor kBall(255, 0, 0, 255);

class JucePanners : public th::test::JuceWidgetTest {
protected:
    template <class T = XPanner>
    T* MakePanner(XMessage attrs, XRect frame = XRect(10, 10, 110, 110)) {
        attrs.AddRect("frame", frame);
        attrs.AddColor("backcolor", kBack);
        attrs.AddColor("forecolor", kFore);
        auto* p = new T();
        p->SetFont(XFontRegistry::GetFont("arial", 10, false, false, false));
        p->Configure(attrs);
        root_.AddChild(p);
        return p;
    }
    // Template keys for balls on the parameter pairs given.
    static XMessage Balls(std::initializer_list<XParam*> params, int32 ballHeight = 20) {
        XMessage attrs(0);
        attrs.AddInt32("ballheight", ballHeight);
        int i = 0;
        for (XParam* p : params) attrs.AddPointer(i++ % 2 ? "yparam" : "xparam", p);
        return attrs;
    }
    // The pixels of colour c inside r of the shot.
    static int Count(const juce::Image& shot, const XRect& r, const XColor& c) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += Pixel(shot, x, y) == c;
        return n;
    }
    XParamDesc row_ = ParamRow("pos", 0, -1.0, 1.0, 0.0, 201);
};

TEST_F(JucePanners, KeywordsAndTemplateKeys) {
    for (const char* keyword : {"xypanner", "SurroundPanner"}) {
        std::unique_ptr<XView> made(XView::CreateView(keyword));
        EXPECT_NE(dynamic_cast<XPanner*>(made.get()), nullptr) << keyword;
    }
    std::unique_ptr<XView> surround(XView::CreateView("surroundpanner"));
    EXPECT_NE(dynamic_cast<XSurroundPanner*>(surround.get()), nullptr);

    // A background picture gives the panner its size; balls end at the first missing
    // parameter; the last ball is selected and answers for the panner.
    AddPicture("field.png", 64, 48, juce::Colour(10, 80, 10));
    XNumericParam x0(&row_), y0(&row_), x1(&row_), y1(&row_);
    XMessage attrs = Balls({&x0, &y0, &x1, &y1});
    attrs.AddString("xparam", "no\\such\\param");
    attrs.AddString("yparam", "no\\such\\param");
    attrs.AddString("imagename", "field.png");
    attrs.AddString("style", "nocrosshairs");
    XPanner* p = MakePanner(attrs);
    EXPECT_EQ(p->Frame(), XRect(10, 10, 74, 58));
    EXPECT_EQ(p->CountBalls(), 2);
    EXPECT_EQ(p->SelectedBall(), 1);
    EXPECT_EQ(p->Param(), &x1);
    EXPECT_FALSE(p->Crosshairs());
    EXPECT_TRUE(p->Labels());
    EXPECT_TRUE(p->IsEnabled());
    EXPECT_FALSE(p->KeyDown('a', 0));
    // The picture fills the field.
    EXPECT_EQ(Pixel(Snapshot(p), 3, 40), XColor(10, 80, 10, 255));
}

TEST_F(JucePanners, DraggingABallMovesBothItsParameters) {
    XNumericParam x0(&row_), y0(&row_), x1(&row_), y1(&row_);
    x0.SetValue(-0.5, true);
    y0.SetValue(-0.5, true);
    XPanner* p = MakePanner(Balls({&x0, &y0, &x1, &y1}));
    // Ball 1 at the centre, ball 0 at (25, 75).
    Press(p, 52, 48);
    EXPECT_EQ(p->DraggedBall(), 1);
    EXPECT_FALSE(XView::IsCursorShown());
    Drag(p, 75, 25);
    EXPECT_DOUBLE_EQ(x1.Value(), 0.5);
    EXPECT_DOUBLE_EQ(y1.Value(), 0.5);
    Drag(p, 300, -40);  // held to the field
    EXPECT_DOUBLE_EQ(x1.Value(), 1.0);
    EXPECT_DOUBLE_EQ(y1.Value(), 1.0);
    EXPECT_DOUBLE_EQ(x0.Value(), -0.5);
    Release(p, 300, -40);
    EXPECT_TRUE(XView::IsCursorShown());
    EXPECT_EQ(p->DraggedBall(), -1);

    // Pressing the other ball selects it; a press away from both moves nothing.
    Press(p, 25, 75);
    EXPECT_EQ(p->SelectedBall(), 0);
    EXPECT_EQ(p->Param(), &x0);
    Release(p, 25, 75);
    Press(p, 60, 90);
    EXPECT_EQ(p->DraggedBall(), -1);
    Drag(p, 10, 10);
    Release(p, 10, 10);
    EXPECT_DOUBLE_EQ(x0.Value(), -0.5);
    EXPECT_DOUBLE_EQ(x1.Value(), 1.0);

    // Control on a ball resets both its parameters.
    input_.control = true;
    Press(p, 25, 75);
    input_.control = false;
    Release(p, 25, 75);
    EXPECT_DOUBLE_EQ(x0.Value(), 0.0);
    EXPECT_DOUBLE_EQ(y0.Value(), 0.0);
}

TEST_F(JucePanners, ALoneBallJumpsToThePress) {
    XNumericParam x(&row_), y(&row_);
    XPanner* p = MakePanner(Balls({&x, &y}, 6));
    // Points of the 100 x 100 field and the values they give.
    struct Case {
        XPoint at;
        double x, y;
    } cases[] = {
        {XPoint(0, 0), -1.0, 1.0},  {XPoint(100, 100), 1.0, -1.0}, {XPoint(50, 50), 0.0, 0.0},
        {XPoint(75, 25), 0.5, 0.5}, {XPoint(10, 60), -0.8, -0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        Press(p, c.at.x, c.at.y);
        Release(p, c.at.x, c.at.y);
        EXPECT_NEAR(x.Value(), c.x, 1e-9);
        EXPECT_NEAR(y.Value(), c.y, 1e-9);
        // The ball's centre follows.
        const XRect r = p->BallAt(0)->rect;
        EXPECT_EQ(XPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2), c.at);
    }
    // Control anywhere resets the lone ball and drags nothing.
    input_.control = true;
    Press(p, 90, 90);
    input_.control = false;
    EXPECT_EQ(p->DraggedBall(), -1);
    Release(p, 90, 90);
    EXPECT_DOUBLE_EQ(x.Value(), 0.0);
    EXPECT_DOUBLE_EQ(y.Value(), 0.0);

    // With Shift the drag swipes instead.
    XMessage swipe = Balls({&x, &y}, 6);
    swipe.AddString("style", "swipeable");
    XPanner* s = MakePanner(swipe, XRect(150, 10, 250, 110));
    input_.shift = true;
    Press(s, 50, 50);
    EXPECT_EQ(root_.Container().SwipeSource(), s);
    Drag(s, 90, 10);
    EXPECT_DOUBLE_EQ(x.Value(), 0.0);
    input_.shift = false;
    Drag(s, 90, 10);
    EXPECT_EQ(root_.Container().SwipeSource(), nullptr);
    EXPECT_DOUBLE_EQ(x.Value(), 0.8);
    Release(s, 90, 10);
}

TEST_F(JucePanners, ParameterChangesMoveTheDrawnBall) {
    XNumericParam x(&row_), y(&row_);
    XMessage attrs = Balls({&x, &y});
    attrs.AddColor("color1", kBall);
    attrs.AddString("style", "nolabels");
    XPanner* p = MakePanner(attrs);
    juce::Image shot = Snapshot(p);
    EXPECT_EQ(Pixel(shot, 50, 50), kBall);
    EXPECT_EQ(Pixel(shot, 50, 5), kFore);   // the crosshair through the ball
    EXPECT_EQ(Pixel(shot, 95, 50), kFore);  // and across
    EXPECT_EQ(Pixel(shot, 20, 20), kBack);

    x.SetValue(-0.5, true);
    y.SetValue(0.5, true);
    EXPECT_EQ(p->BallAt(0)->rect, XRect(15, 15, 35, 35));
    shot = Snapshot(p);
    EXPECT_EQ(Pixel(shot, 25, 25), kBall);
    EXPECT_GT(Count(shot, XRect(15, 15, 35, 35), kBall), 200);
    EXPECT_EQ(Count(shot, XRect(40, 40, 60, 60), kBall), 0);
    EXPECT_EQ(Pixel(shot, 80, 25), kFore);
    EXPECT_EQ(Pixel(shot, 80, 80), kBack);
    EXPECT_EQ(Pixel(shot, 80, 50), kCross);
    EXPECT_EQ(Pixel(shot, 50, 80), kCross);
    EXPECT_EQ(p->BallAt(0)->drawnRect, p->BallAt(0)->rect);
}

TEST_F(JucePanners, LabelsOnlyOnBallsWiderThanNinePixels) {
    XNumericParam x(&row_), y(&row_);
    const XColor white(255, 255, 255, 255);
    // The white pixels of a centred ball named "WWW" of that size.
    auto labelInk = [&](int32 size, const XRect& frame) {
        XMessage attrs = Balls({&x, &y}, size);
        attrs.AddString("ballName", "WWW");
        attrs.AddColor("color1", kBall);
        attrs.AddColor("color2", white);
        attrs.AddString("style", "nocrosshairs");
        return Count(Snapshot(MakePanner(attrs, frame)), XRect(0, 0, 100, 100), white);
    };
    EXPECT_EQ(labelInk(8, XRect(0, 0, 100, 100)), 0);
    EXPECT_GT(labelInk(40, XRect(150, 0, 250, 100)), 0);
}

TEST_F(JucePanners, SurroundSpeakersAreDrawnDimOrLit) {
    AddPicture("dim.png", 20, 16, juce::Colour(60, 60, 60));
    AddPicture("lit.png", 20, 16, juce::Colour(250, 250, 0));
    AddPicture("subdim.png", 12, 10, juce::Colour(0, 60, 0));
    AddPicture("sublit.png", 12, 10, juce::Colour(0, 250, 0));
    XParamDesc modeRow = ParamRow("mode", 0, -1, 6, 0, 8);
    XNumericParam mode(&modeRow);
    XParamDesc busRow = ParamRow("bus", 0, 0, 1, 0, 2);
    XNumericParam bus[8] = {XNumericParam(&busRow), XNumericParam(&busRow), XNumericParam(&busRow),
                            XNumericParam(&busRow), XNumericParam(&busRow), XNumericParam(&busRow),
                            XNumericParam(&busRow), XNumericParam(&busRow)};
    XMessage attrs(0);
    attrs.AddPointer("modeparam", &mode);
    for (XNumericParam& b : bus) attrs.AddPointer("busassignparam", &b);
    attrs.AddString("dimspeakericon", "dim.png");
    attrs.AddString("litspeakericon", "lit.png");
    attrs.AddString("dimsubwoofericon", "subdim.png");
    attrs.AddString("litsubwoofericon", "sublit.png");
    attrs.AddString("style", "nocrosshairs");
    auto* s = MakePanner<XSurroundPanner>(attrs, XRect(0, 0, 200, 100));
    EXPECT_EQ(s->SpeakerRect(3, false), XRect(90, 5, 110, 21));
    EXPECT_EQ(s->SpeakerRect(8, true), XRect(94, 85, 106, 95));
    EXPECT_EQ(s->SpeakerRect(13, false), XRect(0, 0, 0, 0));

    const XColor dim(60, 60, 60, 255), lit(250, 250, 0, 255);
    // Mode 0: left and right only, bus 1 lit.
    bus[1].SetValue(1, true);
    juce::Image shot = Snapshot(s);
    EXPECT_EQ(Count(shot, XRect(5, 5, 25, 21), dim), 320);
    EXPECT_EQ(Count(shot, XRect(175, 5, 195, 21), lit), 320);
    EXPECT_EQ(Count(shot, XRect(90, 5, 110, 21), dim), 0);

    // Mode 4 (layout 6): the quarter speakers and the subwoofer, lit on bus 3.
    mode.SetValue(4, true);
    bus[3].SetValue(1, true);
    shot = Snapshot(s);
    EXPECT_EQ(Count(shot, XRect(90, 5, 110, 21), dim), 320);  // centre, speaker 3
    EXPECT_EQ(Count(shot, XRect(42, 5, 62, 21), dim), 320);   // bus 6 at the quarter
    EXPECT_EQ(Count(shot, XRect(138, 5, 158, 21), dim), 320);
    EXPECT_EQ(Count(shot, XRect(94, 85, 106, 95), XColor(0, 250, 0, 255)), 120);
    EXPECT_EQ(Count(shot, XRect(5, 79, 25, 95), dim), 320);

    // Mode 5 (layout 7): the middle speakers; an unknown mode shows none.
    mode.SetValue(5, true);
    shot = Snapshot(s);
    EXPECT_EQ(Count(shot, XRect(5, 40, 25, 56), dim), 320);
    EXPECT_EQ(Count(shot, XRect(175, 40, 195, 56), dim), 320);
    mode.SetValue(-1, true);
    shot = Snapshot(s);
    EXPECT_EQ(Count(shot, XRect(0, 0, 200, 100), dim) + Count(shot, XRect(0, 0, 200, 100), lit), 0);
}

TEST_F(JucePanners, FieldsWithoutSizeAndParametersWithoutRange) {
    XNumericParam x(&row_), y(&row_);
    x.SetValue(0.5, true);
    y.SetValue(0.5, true);
    // A field of no size: presses and drags change nothing and drawing is safe.
    XPanner* flat = MakePanner(Balls({&x, &y}), XRect(0, 0, 0, 0));
    Press(flat, 0, 0);
    Drag(flat, 30, 30);
    Release(flat, 30, 30);
    EXPECT_DOUBLE_EQ(x.Value(), 0.5);
    EXPECT_DOUBLE_EQ(y.Value(), 0.5);
    XPixmapPort port(4, 4);
    flat->Draw(&port);

    // A ball on parameters without range keeps its rectangle while they change.
    XParamDesc fixedRow = ParamRow("fixed", 0, 2.0, 2.0, 2.0, 1);
    XNumericParam fx(&fixedRow), fy(&fixedRow);
    XPanner* fixed = MakePanner(Balls({&fx, &fy}), XRect(150, 10, 250, 110));
    const XRect before = fixed->BallAt(0)->rect;
    fx.SetValue(2.0, true);
    Press(fixed, 50, 50);
    Drag(fixed, 80, 20);
    Release(fixed, 80, 20);
    EXPECT_EQ(fixed->BallAt(0)->rect, before);
    EXPECT_DOUBLE_EQ(fx.Value(), 2.0);
    (void)Snapshot(fixed);
}

}  // namespace
