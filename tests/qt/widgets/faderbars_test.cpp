// Fader bars and meters: bar rectangles by style and orientation (the middle with the sunken
// effect), style words, lit and unlit pixels, the nub at the bar's end, meters that ignore
// presses and the wheel, inverted values, the peak marker and "gui\meters\Peak Hold", and
// template values out of range.
#include "qt/widgets/XFaderBar.h"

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

// Builds fader bars and meter sticks from template messages, puts them in an off-the-shelf host
// view and compares rectangles, step counts and exact pixel counts with worked values. A test
// fills a message, Make adds frame and colours and configures the control, a value arrives through
// SetValue or a bound parameter, and HostImage takes a snapshot that CountColor measures. Many
// controls are 100 pixels long, so a value reads directly as a pixel count. The lit and unlit
// colours must stay different, because the pixel checks tell the filled part from the empty part
// by exact colour.
const QColor kLit(250, 20, 20);
const QColor kUnlit(20, 20, 120);
const QColor kHilite(20, 250, 20);

class FaderBars : public ::testing::Test {
protected:
    // The application comes first, and template defaults and cached pictures are cleared so that
    // nothing set up by an earlier test changes how a control is configured here. The fake input
    // is installed before the host is shown.
    void SetUp() override {
        th::test::WidgetApp();
        XView::ResetTemplateDefaults();
        XResourceManager::Global().FlushCaches();
        SetInputSource(&input);
        host = th::test::ShowHost(320, 240);
    }
    // The host goes while the fake input is still installed. The source is then reset, because
    // input is a member of the fixture and is destroyed after this method returns.
    void TearDown() override {
        th::test::DeleteHost(host);
        SetInputSource(nullptr);
        XResourceManager::Global().FlushCaches();
    }
    // The message is taken by value, so adding the frame and colours leaves the caller's copy as
    // it was. Configure runs before AddView, so the control joins the host with its style, size
    // and parameter already set. The host keeps the control; a test that wants it gone earlier
    // removes it and then deletes it.
    template <class T = XFaderBar>
    T* Make(const XRect& frame, XMessage attrs = XMessage(0)) {
        auto* s = new T();
        attrs.AddRect("frame", frame);
        attrs.AddColor("forecolor", XColor(kLit.red(), kLit.green(), kLit.blue(), 255));
        attrs.AddColor("backcolor", XColor(kUnlit.red(), kUnlit.green(), kUnlit.blue(), 255));
        s->Configure(attrs);
        host->AddView(s);
        return s;
    }
    // The effect key is left out entirely when sunken is false, so a flat bar is tested with the
    // key missing rather than with some other word.
    static XMessage Styled(const char* style, bool sunken = false) {
        XMessage m(0);
        m.AddString("style", style);
        if (sunken) m.AddString("effect", "sunken");
        return m;
    }
    th::test::FakeInput input;
    XQView* host = nullptr;
};

// Along a length of 100, a plain vertical bar at 30 fills from the bottom, 100 - 30 = 70 to 100,
// and an inverted one from the top, 0 to 30. posNegDraw spans from the position to the middle at
// 50. growFromCenter at 40 leaves 40 / 2 = 20 pixels free at each end, giving 20 to 80. The sunken
// bevel takes 4 pixels per side, so the plain bar at 30 runs from 96 - 30 = 66 to 96.
TEST_F(FaderBars, BarRectanglesByStyle) {
    struct Case {
        const char* style;
        bool vertical;
        bool sunken;
        int position;
        XRect bar;
    } cases[] = {
        {"", true, false, 30, XRect(0, 70, 20, 100)},
        {"", false, false, 30, XRect(0, 0, 30, 20)},
        {"inverted", true, false, 30, XRect(0, 0, 20, 30)},
        {"inverted", false, false, 30, XRect(70, 0, 100, 20)},
        {"posNegDraw", true, false, 30, XRect(0, 30, 20, 50)},
        {"posNegDraw", true, false, 80, XRect(0, 50, 20, 80)},
        {"posNegDraw", false, false, 80, XRect(50, 0, 80, 20)},
        // With the bevel the middle is the middle of the inset area (4 + 46 = 50).
        {"posNegDraw", true, true, 30, XRect(4, 34, 16, 50)},
        {"growFromCenter", true, false, 40, XRect(0, 20, 20, 80)},
        {"growFromCenter", false, false, 40, XRect(20, 0, 80, 20)},
        {"panning", false, false, 30, XRect(0, 0, 30, 20)},
        {"", true, true, 30, XRect(4, 66, 16, 96)},
    };
    for (const Case& c : cases) {
        // No key names the orientation; the longer side of the frame is what makes the bar
        // vertical or horizontal.
        XFaderBar* f = Make(c.vertical ? XRect(0, 0, 20, 100) : XRect(0, 0, 100, 20), Styled(c.style, c.sunken));
        EXPECT_EQ(f->BarRectFor(c.position), c.bar) << c.style << " " << c.vertical << " " << c.sunken;
        if (c.sunken) {
            EXPECT_EQ(f->Middle(), 50);
        }
        // Each case takes its bar out of the host before deleting it, so the host is left with no
        // pointer to a dead view and the next case starts empty.
        host->RemoveView(f);
        delete f;
    }
}

// The style key may occur more than once, each string holding several words split by commas, with
// or without a space. Unknown words change nothing, so "nonsense" does not undo growFromCenter,
// the last known word.
TEST_F(FaderBars, StyleWordsLastWinsAndPanningRendersSimply) {
    XMessage m(0);
    m.AddString("style", "inverted, posNegDraw");
    m.AddString("style", "growFromCenter,nonsense");
    XFaderBar* f = Make(XRect(0, 0, 20, 100), m);
    EXPECT_EQ(f->Style(), kFaderFromCenter);
    EXPECT_FALSE(f->SimpleRender());
    XFaderBar* p = Make(XRect(30, 0, 130, 20), Styled("posNegDraw, panning"));
    EXPECT_EQ(p->Style(), kFaderPanning);
    EXPECT_TRUE(p->SimpleRender());
    EXPECT_EQ(p->StepCount(), 98u);
    XFaderBar* s = Make(XRect(0, 120, 20, 220), Styled("", true));
    // The frame is 100 long and the bevel takes 4 pixels at both ends: 100 - 2 * 4 = 92 steps.
    EXPECT_EQ(s->StepCount(), 92u);
    // Highlight colour only in posNegDraw; missing, it is the foreground colour.
    XFaderBar* h = Make(XRect(200, 0, 220, 100), Styled("posNegDraw"));
    EXPECT_EQ(h->HighlightColor().red, kLit.red());
    // Inverted: the fraction turns round.
    XFaderBar* inv = Make(XRect(250, 0, 270, 100), Styled("inverted"));
    EXPECT_DOUBLE_EQ(inv->FractionAt(XPoint(5, 0)), 0.0);
    // The bar fills its whole track: a fraction of the bar's length, without a thumb.
    EXPECT_DOUBLE_EQ(inv->FractionAt(XPoint(5, 25)), 0.25);
}

TEST_F(FaderBars, NormalAndInvertedBarsLightUpToTheValue) {
    XFaderBar* v = Make(XRect(0, 0, 20, 100));
    v->SetValue(30);
    XFaderBar* inv = Make(XRect(40, 0, 140, 20), Styled("inverted"));
    inv->SetValue(25);
    QImage image = HostImage(host);
    EXPECT_EQ(CountColor(image, XRect(0, 70, 20, 100), kLit), 20 * 30);
    EXPECT_EQ(CountColor(image, XRect(0, 0, 20, 70), kUnlit), 20 * 70);
    // The inverted bar lies at x 40 to 140 and fills from its right end, so a value of 25 lights
    // 140 - 25 = 115 up to 140.
    EXPECT_EQ(CountColor(image, XRect(115, 0, 140, 20), kLit), 25 * 20);
    EXPECT_EQ(CountColor(image, XRect(40, 0, 115, 20), kUnlit), 75 * 20);

    // A smaller value darkens the vacated slice.
    v->SetValue(10);
    // A snapshot does not follow later changes, so a new one is needed after each SetValue.
    image = HostImage(host);
    EXPECT_EQ(CountColor(image, XRect(0, 0, 20, 100), kLit), 20 * 10);
}

TEST_F(FaderBars, DashedAndItsColourAreKeptButDrawTheSame) {
    // "dashed" with "color1": both kept; without "color1" the colour is the background
    // colour; "color1" without "dashed" is not read.
    XMessage withColour = Styled("inverted, dashed");
    withColour.AddColor("color1", XColor(1, 2, 3, 255));
    XFaderBar* a = Make(XRect(0, 0, 20, 100), withColour);
    EXPECT_TRUE(a->IsDashed());
    EXPECT_EQ(a->Style(), kFaderInverted);
    EXPECT_EQ(a->DashColor(), XColor(1, 2, 3, 255));
    // Style words match in any case, unlike the effect word, which must be written exactly.
    XFaderBar* b = Make(XRect(30, 0, 50, 100), Styled("DASHED"));
    EXPECT_TRUE(b->IsDashed());
    EXPECT_EQ(b->DashColor(), XColor(kUnlit.red(), kUnlit.green(), kUnlit.blue(), 255));
    XMessage colourOnly(0);
    colourOnly.AddColor("color1", XColor(1, 2, 3, 255));
    XFaderBar* c = Make(XRect(60, 0, 80, 100), colourOnly);
    EXPECT_FALSE(c->IsDashed());
    // Black is expected although the template's background is kUnlit: the fall-back to the
    // background colour belongs to dashed bars.
    EXPECT_EQ(c->DashColor(), XColor(0, 0, 0, 255));
    // A dashed bar lights exactly the pixels a plain bar lights.
    XFaderBar* plain = Make(XRect(90, 0, 110, 100));
    b->SetValue(40);
    plain->SetValue(40);
    const QImage image = HostImage(host);
    // The two bars stand 60 pixels apart, so x 30 + n is compared with 90 + n. ASSERT ends the
    // test at the first difference instead of reporting up to 20 * 100 of them.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(image.pixel(30 + x, y), image.pixel(90 + x, y)) << x << "," << y;
    // Equal pixels alone would also hold for two blank bars, so the lit area is counted as well: a
    // value of 40 fills rows 60 to 99.
    EXPECT_EQ(CountColor(image, XRect(30, 60, 50, 100), kLit), 20 * 40);
}

TEST_F(FaderBars, PosNegLineStaysInTheMiddleWithTheBevel) {
    XMessage m = Styled("posNegDraw", true);
    m.AddColor("hiliteforecolor", XColor(kHilite.red(), kHilite.green(), kHilite.blue(), 255));
    XFaderBar* f = Make(XRect(0, 0, 20, 100), m);
    f->SetValue(10);  // below half: foreground colour; the bar runs from 14 to 50
    QImage image = HostImage(host);
    // The bar covers rows 14 to 49, since a rectangle's bottom edge is exclusive. Row 50 is
    // therefore lit by the line and not by the bar.
    EXPECT_EQ(image.pixelColor(10, 50).rgb(), kLit.rgb());  // the middle line
    EXPECT_EQ(image.pixelColor(10, 30).rgb(), kLit.rgb());
    EXPECT_EQ(image.pixelColor(10, 70).rgb(), kUnlit.rgb());
    f->SetValue(80);  // beyond half: the highlight colour
    image = HostImage(host);
    EXPECT_EQ(image.pixelColor(10, 50).rgb(), kHilite.rgb());
    EXPECT_EQ(image.pixelColor(10, 70).rgb(), kHilite.rgb());
    EXPECT_EQ(image.pixelColor(10, 30).rgb(), kUnlit.rgb());
}

// The nub is centred on the end of the bar: 6 pixels thick with the end at 70, it covers 67 to 73.
// The first imagename is the background picture and the second the lit one.
TEST_F(FaderBars, NubSitsAtTheBarsEnd) {
    th::test::AddPicture("bg.png", 20, 100, QColor(0, 0, 0));
    th::test::AddPicture("lit.png", 20, 100, QColor(0, 200, 0));
    th::test::AddPicture("nub.png", 20, 6, QColor(255, 255, 255));
    th::test::AddPicture("hnub.png", 6, 20, QColor(255, 255, 255));
    th::test::AddPicture("hbg.png", 100, 20, QColor(0, 0, 0));
    th::test::AddPicture("hlit.png", 100, 20, QColor(0, 200, 0));
    struct Case {
        const char* style;
        bool vertical;
        XRect nub;
    } cases[] = {
        {"", true, XRect(0, 67, 20, 73)},          // bar end at 100 - 30
        {"inverted", true, XRect(0, 27, 20, 33)},  // bar end at 30
        {"", false, XRect(27, 0, 33, 20)},
        {"inverted", false, XRect(67, 0, 73, 20)},
    };
    for (const Case& c : cases) {
        XMessage m = Styled(c.style);
        m.AddString("imagename", c.vertical ? "bg.png" : "hbg.png");
        m.AddString("imagename", c.vertical ? "lit.png" : "hlit.png");
        m.AddString("nubImage", c.vertical ? "nub.png" : "hnub.png");
        // The frame is deliberately smaller than the pictures. The expected nub positions need a
        // control of 20 by 100 or 100 by 20, so the size has to come from the pictures.
        XFaderBar* f = Make(XRect(0, 0, 10, 10), m);
        ASSERT_NE(f->NubPicture(), nullptr);
        f->SetValue(30);
        EXPECT_EQ(f->NubRect(30), c.nub) << c.style << c.vertical;
        const QImage image = HostImage(host);
        // The whole nub must be visible: 20 * 6 = 120 white pixels.
        EXPECT_EQ(CountColor(image, c.nub, QColor(255, 255, 255)), 120) << c.style << c.vertical;
        // The lit part is 30 * 20 = 600 pixels, of which the nub hides half its thickness, 3 * 20
        // = 60. The limit of 400 leaves room below the remaining 540.
        EXPECT_GT(CountColor(image, XRect(0, 0, 100, 100), QColor(0, 200, 0)), 400) << c.style << c.vertical;
        host->RemoveView(f);
        delete f;
    }
}

TEST_F(FaderBars, MetersIgnorePressesAndTheWheelButTakeKeys) {
    XParamDesc row = th::test::ParamRow("Meter", kXUnitInteger, 0, 10, 0, 11);
    XNumericParam level(&row);
    XMessage m(0);
    m.AddPointer("param", &level);
    XMeterStick* meter = Make<XMeterStick>(XRect(10, 10, 30, 110), m);
    // Mouse positions are in host coordinates, so this press lands 5 pixels below the meter's top.
    // A control that took it would jump to nearly its full value, which makes an ignored press
    // easy to tell from a value still at 0.
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, QPoint(20, 15));
    EXPECT_FALSE(meter->IsDragging());
    QTest::mouseMove(host, QPoint(20, 100));
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, QPoint(20, 100));
    EXPECT_EQ(level.Value(), 0.0);
    meter->MouseWheel(XPoint(5, 5), 120);
    EXPECT_EQ(level.Value(), 0.0);
    // Keys sent to the host reach the meter through the focus, so it has to be set before the key
    // click. One arrow key is one step of the 11.
    meter->SetFocus(true);
    QTest::keyClick(host, Qt::Key_Up);
    EXPECT_EQ(level.Value(), 1.0);
}

// With inverseValue the parameter's minimum shows as the full 100 steps and its maximum of 10 as
// 0. The maximum must leave no lit pixel at all, not even a single row.
TEST_F(FaderBars, InverseValueAtTheMaximumDrawsAnEmptyBar) {
    XParamDesc row = th::test::ParamRow("Gain", kXUnitInteger, 0, 10, 0, 11);
    XNumericParam gain(&row);
    XMessage m(0);
    m.AddPointer("param", &gain);
    m.AddBool("inverseValue", true);
    XMeterStick* meter = Make<XMeterStick>(XRect(0, 0, 20, 100), m);
    EXPECT_EQ(meter->Value(), 100);
    gain.SetValue(10, true);
    EXPECT_EQ(meter->Value(), 0);
    const QImage image = HostImage(host);
    EXPECT_EQ(CountColor(image, XRect(0, 0, 20, 100), kLit), 0);
}

TEST_F(FaderBars, PeakMarkerFollowsPeakHold) {
    XParamDesc holdRow = th::test::ParamRow("Peak Hold", kXUnitOnOff, 0, 1);
    XNumericParam hold(&holdRow);
    // Neither meter's message mentions this parameter. They find it by its registered path, so
    // registration has to succeed before the marker checks mean anything.
    ASSERT_TRUE(hold.Register("%s", "gui\\meters\\Peak Hold"));
    XParamDesc row = th::test::ParamRow("Peak", kXUnitInteger, 0, 100, 0, 101);
    XNumericParam peak(&row);
    XParamDesc levelRow = th::test::ParamRow("Level", kXUnitInteger, 0, 100, 0, 101);
    XNumericParam level(&levelRow);
    ASSERT_TRUE(peak.Register("%s", "test\\meter\\Peak"));
    XMessage vm(0);
    vm.AddPointer("param", &level);
    // A peak parameter can be given by its registered path, as here, or by pointer, as for the
    // horizontal meter below.
    vm.AddString("peakparam", "test\\meter\\Peak");
    XMeterStick* v = Make<XMeterStick>(XRect(0, 0, 20, 101), vm);
    EXPECT_EQ(v->PeakParam(), &peak);
    XMessage hm(0);
    hm.AddPointer("peakparam", &peak);
    XMeterStick* h = Make<XMeterStick>(XRect(40, 0, 141, 20), hm);
    EXPECT_EQ(h->PeakColor().red, 180);

    const QColor peakColour(180, 180, 40);
    peak.SetValue(50, true);
    // The marker is one pixel thick. In a height of 101, a peak of 50 lies on row 101 - 50 = 51;
    // the horizontal meter counts from its left edge instead, 40 + 50 = column 90.
    EXPECT_EQ(v->PeakRect(50), XRect(0, 51, 20, 52));
    QImage image = HostImage(host);
    EXPECT_EQ(CountColor(image, XRect(0, 0, 20, 101), peakColour), 0);  // Peak Hold off
    EXPECT_EQ(CountColor(image, XRect(40, 0, 141, 20), peakColour), 0);

    hold.SetValue(1, true);
    // The hold switch is not bound to the meters by their templates, so they are asked to redraw
    // after it changes.
    v->Invalidate();
    h->Invalidate();
    image = HostImage(host);
    EXPECT_EQ(CountColor(image, XRect(0, 51, 20, 52), peakColour), 14);
    EXPECT_EQ(CountColor(image, XRect(0, 51, 20, 52), QColor(140, 140, 0)), 4);
    EXPECT_EQ(v->LastPeak(), 50);
    // The horizontal marker is a visible column with darker ends.
    EXPECT_EQ(CountColor(image, XRect(90, 0, 91, 20), peakColour), 14);
    EXPECT_EQ(CountColor(image, XRect(90, 0, 91, 20), QColor(140, 140, 0)), 4);

    // A new peak moves the marker.
    peak.SetValue(80, true);
    image = HostImage(host);
    EXPECT_EQ(CountColor(image, XRect(0, 21, 20, 22), peakColour), 14);
    // The old row must be painted over when the marker moves, or a trail of earlier peaks would
    // stay behind.
    EXPECT_EQ(CountColor(image, XRect(0, 51, 20, 52), peakColour), 0);

    hold.SetValue(0, true);
    v->Invalidate();
    image = HostImage(host);
    EXPECT_EQ(CountColor(image, XRect(0, 0, 20, 101), peakColour), 0);
}

// A bad effect size falls back to 4, giving 100 - 2 * 4 = 92 steps, while one too large is held at
// 32767 and leaves no steps. The unrecognised "Sunken" keeps its size of 2 but draws no bevel, so
// all 100 steps remain. Format marks in a peak name are plain text that matches no parameter.
TEST_F(FaderBars, TemplateValuesOutOfRange) {
    struct Case {
        const char* what;
        int32 effectSize;
        const char* effect;
        const char* peak;
        int expectSize;
        int expectEffect;
        unsigned expectSteps;
    } cases[] = {
        {"negative effect size keeps 4", -3, "sunken", "", 4, 1, 92},
        {"huge effect size held; the area is empty", 1 << 20, "sunken", "no\\such\\param", 32767, 1, 0},
        {"effect is case-sensitive", 2, "Sunken", "%s%n%s", 2, 0, 100},
    };
    for (const Case& c : cases) {
        XMessage m(0);
        m.AddInt32("effectsize", c.effectSize);
        m.AddString("effect", c.effect);
        m.AddString("peakparam", c.peak);
        m.AddString("nubImage", "nub-without-pictures.png");
        XMeterStick* f = Make<XMeterStick>(XRect(0, 0, 20, 100), m);
        EXPECT_EQ(f->EffectSize(), c.expectSize) << c.what;
        EXPECT_EQ(f->Effect(), c.expectEffect) << c.what;
        EXPECT_EQ(f->PeakParam(), nullptr) << c.what;
        EXPECT_EQ(f->NubPicture(), nullptr) << c.what;
        EXPECT_EQ(f->StepCount(), c.expectSteps) << c.what;
        // Setting a value and drawing must also work when the bevel has used up the whole area and
        // there are 0 steps.
        f->SetValue(50);
        (void)HostImage(host);
        host->RemoveView(f);
        delete f;
    }
}

TEST_F(FaderBars, RegisteredUnderTheirKeywords) {
    RegisterWidgetControls();
    XViewCreator fader = XControlRegistry::Find("faderbar");
    XViewCreator meter = XControlRegistry::Find("meterstick");
    // The creators are function pointers that are called below, so a missing keyword has to end
    // the test here.
    ASSERT_NE(fader, nullptr);
    ASSERT_NE(meter, nullptr);
    // A creator returns a new view that belongs to the caller. It never joins a host here, so the
    // test deletes it itself.
    XView* a = fader();
    XView* b = meter();
    EXPECT_NE(dynamic_cast<XFaderBar*>(a), nullptr);
    EXPECT_NE(dynamic_cast<XMeterStick*>(b), nullptr);
    delete a;
    delete b;
}

}  // namespace
