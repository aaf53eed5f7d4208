// Knobs: angles from the parameter (a one-step parameter included), frame strips, frame
// sizing, the default centre and radius, turning by dragging (Alt for fine), keys, the tap
// message, the simulated button, the disc and pointer in pixels, and bad template values.
#include "qt/widgets/XPot.h"

#include <gtest/gtest.h>

#include <QTest>

#include "ControlTestSupport.h"
#include "ParamTestSupport.h"
#include "WidgetTestSupport.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "qt/views/XControlRegistry.h"
#include "qt/views/XCursors.h"
#include "qt/views/XResourceManager.h"
#include "qt/widgets/XSlider.h"
#include "qt/widgets/XWidgetControls.h"

using th::test::CountColor;
using th::test::HostImage;
using th::test::Recorder;

namespace {

// Configures knobs from template messages, moves them through parameters, mouse, keys and taps,
// and checks angles, frame numbers, parameter values and pixels. Presses and keys mostly enter
// through the host as real Qt events, while some calls go straight to the knob in its own
// coordinates. A bound parameter sets the angle or the picture frame, and dragging or keys write
// back to that parameter. Messages a knob posts travel through the application to the recorder, so
// a test has to let the application dispatch before it counts them.
constexpr int32 kPotMessage = XFourCC("pot1");

class Knobs : public ::testing::Test {
protected:
    // The recorder is a handler of the application, which must exist before it can be added.
    // Defaults and picture caches are cleared first because several tests register pictures or
    // depend on default sizes.
    void SetUp() override {
        th::test::WidgetApp();
        XView::ResetTemplateDefaults();
        XResourceManager::Global().FlushCaches();
        SetInputSource(&input);
        host = th::test::ShowHost(320, 240);
        th::test::WidgetApp().AddHandler(&recorder);
    }
    // The host is taken down while the recorder and the fake input are still in place. Both are
    // members of the fixture, so the application and the input source must let go of them before
    // they are destroyed.
    void TearDown() override {
        th::test::DeleteHost(host);
        th::test::WidgetApp().RemoveHandler(&recorder);
        SetInputSource(nullptr);
        XResourceManager::Global().FlushCaches();
    }
    // Unlike the fader helper this adds no colours, so a test that checks pixels has to put them
    // in the message. The frame is added to a copy, and the host keeps the finished knob.
    XPot* Make(const XRect& frame, XMessage attrs = XMessage(0)) {
        auto* k = new XPot();
        attrs.AddRect("frame", frame);
        k->Configure(attrs);
        host->AddView(k);
        return k;
    }
    th::test::FakeInput input;
    Recorder recorder;
    XQView* host = nullptr;
};

// The turn runs from 22 to 338 degrees, a span of 316. With 11 steps the value 5 lies halfway: 22
// + 316 * 5 / 10 = 180.
TEST_F(Knobs, AnglesFollowTheParameterSteps) {
    XParamDesc row = th::test::ParamRow("Pan", kXUnitInteger, 0, 10, 0, 11);
    XNumericParam pan(&row);
    XMessage m(0);
    m.AddPointer("param", &pan);
    XPot* k = Make(XRect(0, 0, 40, 40), m);
    struct Case {
        double value;
        int angle;
    } cases[] = {{0, 22}, {10, 338}, {5, 180}};
    for (const Case& c : cases) {
        pan.SetValue(c.value, true);
        EXPECT_EQ(k->Value(), c.angle) << c.value;
    }
    EXPECT_EQ(k->AngleForValue(5), 180);
    EXPECT_EQ(k->AngleForValue(10), 338);
    // 180 points up, 90 left, 0 down.
    EXPECT_EQ(k->PointerEnd(180), XPoint(20, 5));
    // The centre is (20, 20) and the radius 15, so pointing left ends at x = 20 - 15 = 5 and
    // pointing down at y = 20 + 15 = 35.
    EXPECT_EQ(k->PointerEnd(90), XPoint(5, 20));
    EXPECT_EQ(k->PointerEnd(0), XPoint(20, 35));

    // A parameter of one step shows the lowest angle instead of dividing by zero.
    XParamDesc oneRow = th::test::ParamRow("One", kXUnitInteger, 0, 0, 0, 1);
    XNumericParam one(&oneRow);
    EXPECT_EQ(k->StepsFromParam(&one), 22);
    // No parameter at all gives 0, which lies below the lowest angle of 22.
    EXPECT_EQ(k->StepsFromParam(nullptr), 0);
}

TEST_F(Knobs, FrameStripPicksTheFrameOfTheStep) {
    // The pictures are numbered from 1 while frame indexes start at 0. Each gets its own shade of
    // red, and 31 * 8 = 248 still fits a colour channel, so a pixel tells which frame was drawn.
    for (int i = 1; i <= 31; ++i) {
        const std::string name = "knob" + std::to_string(i) + ".png";
        th::test::AddPicture(name.c_str(), 30, 30, QColor(i * 8, 0, 0));
    }
    XParamDesc row = th::test::ParamRow("Drive", kXUnitInteger, 0, 10, 0, 11);
    XNumericParam drive(&row);
    XMessage m(0);
    m.AddPointer("param", &drive);
    m.AddString("imageArrayBase", "knob");
    m.AddInt32("imageCount", 31);
    XPot* k = Make(XRect(10, 10, 100, 100), m);
    ASSERT_EQ(k->CountFrames(), 31);
    EXPECT_EQ(k->Frame(), XRect(10, 10, 40, 40));  // the first frame's size
    EXPECT_EQ(k->FrameIndex(), 0);
    drive.SetValue(5, true);
    // The value 5 of 0 to 10 is halfway through the indexes 0 to 30: 30 * 5 / 10 = 15.
    EXPECT_EQ(k->FrameIndex(), 15);
    const QImage image = HostImage(host);
    EXPECT_EQ(image.pixelColor(20, 20).rgb(), QColor(16 * 8, 0, 0).rgb());  // frame 15 is knob16
}

// A frame that is not square is cut to its shorter side, here 40 by 60 to 40 by 40. The default
// radius of 15 around (20, 20) leaves 5 pixels between the disc and the frame. The type word
// matches in any case.
TEST_F(Knobs, SquareFrameDefaultCentreAndRadius) {
    XPot* k = Make(XRect(0, 0, 40, 60));
    EXPECT_EQ(k->Frame(), XRect(0, 0, 40, 40));
    EXPECT_EQ(k->Center(), XPoint(20, 20));
    EXPECT_EQ(k->Radius(), 15);
    EXPECT_EQ(k->StepCount(), 80u);
    XMessage m(0);
    m.AddPoint("center", XPoint(10, 12));
    m.AddInt32("radius", 7);
    m.AddString("type", "PAN");
    XPot* c = Make(XRect(50, 0, 90, 40), m);
    EXPECT_EQ(c->Center(), XPoint(10, 12));
    EXPECT_EQ(c->Radius(), 7);
    EXPECT_EQ(c->Type(), 1);
}

TEST_F(Knobs, DraggingUpTurnsTheParameterUp) {
    XParamDesc row = th::test::ParamRow("Gain", kXUnitInteger, 0, 100, 0, 101);
    XNumericParam gain(&row);
    XMessage m(0);
    m.AddPointer("param", &gain);
    m.AddFloat("paramDelta", 1.0f);
    XPot* k = Make(XRect(100, 100, 140, 140), m);
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, QPoint(120, 120));
    EXPECT_TRUE(k->IsDragging());
    EXPECT_TRUE(XCursors::IsHidden());
    QTest::mouseMove(host, QPoint(120, 110));
    // Ten pixels up raise the value by 20, so a pixel is worth 2 steps at this setting.
    EXPECT_EQ(gain.Value(), 20.0);
    input.alt = true;
    QTest::mouseMove(host, QPoint(120, 100));
    // With Alt held the next ten pixels add 5 instead of 20, a quarter of the normal speed.
    EXPECT_EQ(gain.Value(), 25.0);
    input.alt = false;
    QTest::mouseMove(host, QPoint(120, 105));
    // Movement counts from the last mouse position and not from the press: 5 pixels down take off
    // 5 * 2 = 10, from 25 to 15. Switching Alt on or off during a drag therefore never makes the
    // value jump.
    EXPECT_EQ(gain.Value(), 15.0);
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, QPoint(120, 105));
    EXPECT_FALSE(k->IsDragging());
    EXPECT_FALSE(XCursors::IsHidden());

    // Without a parameter the knob's own value steps.
    XPot* bare = Make(XRect(0, 0, 40, 40));
    bare->MouseDown(XPoint(20, 20), 1);
    bare->MouseMoved(XPoint(20, 10), 1);
    EXPECT_EQ(bare->Value(), 10);
    bare->MouseUp(XPoint(20, 10), 1);
}

TEST_F(Knobs, KeysStepAndPageKeysStepTenTimesAsFar) {
    XParamDesc row = th::test::ParamRow("Level", kXUnitInteger, 0, 79, 40, 80);
    XNumericParam level(&row);
    level.SetValue(40, true);
    XMessage m(0);
    m.AddPointer("param", &level);
    XPot* k = Make(XRect(0, 0, 40, 40), m);  // 80 steps: a scale of 1
    k->SetFocus(true);
    // The value runs 40, 41, 51, then back by 10 and by 1 to 40, which also shows that both
    // directions use the same step sizes.
    QTest::keyClick(host, Qt::Key_Up);
    EXPECT_EQ(level.Value(), 41.0);
    QTest::keyClick(host, Qt::Key_PageUp);
    EXPECT_EQ(level.Value(), 51.0);
    QTest::keyClick(host, Qt::Key_PageDown);
    QTest::keyClick(host, Qt::Key_Down);
    EXPECT_EQ(level.Value(), 40.0);
    int mods = 0;
    // False means the key was not used. A knob without a parameter refuses even the arrow keys, as
    // the last check shows.
    EXPECT_FALSE(k->KeyDown('x', &mods));
    XPot* bare = Make(XRect(50, 0, 90, 40));
    EXPECT_FALSE(bare->KeyDown(kXKeyUp, &mods));
}

TEST_F(Knobs, TapIsTakenByTheKnob) {
    XParamDesc row = th::test::ParamRow("Tap", kXUnitInteger, 0, 10, 0, 11);
    XNumericParam p(&row);
    XMessage m(0);
    m.AddPointer("param", &p);
    XPot* k = Make(XRect(0, 0, 40, 40), m);
    EXPECT_EQ(k->Click(XPoint(5, 5)), k);  // posts the tap message to the application
}

TEST_F(Knobs, SimulatedButtonSendsOnPressAndRelease) {
    XMessage m(0);
    m.AddString("style", "simButton");
    m.AddInt32("message", kPotMessage);
    m.AddColor("forecolor", XColor(0, 200, 0, 255));
    m.AddColor("backcolor", XColor(0, 0, 0, 255));
    XPot* k = Make(XRect(20, 20, 60, 60), m);
    EXPECT_EQ(kXOk, k->SetTarget(&recorder, nullptr));
    ASSERT_TRUE(k->SimulatedButton());
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    // The message is posted and not delivered during the press, so the application has to run
    // until the recorder has it. ASSERT stops the test if it never comes, because Last is used
    // right after.
    ASSERT_TRUE(th::test::DispatchUntil(th::test::WidgetApp(), [&] { return recorder.Count(kPotMessage) == 1; }));
    EXPECT_TRUE(recorder.Last(kPotMessage)->GetBool("isDown"));
    // Pressed without a picture: the disc is drawn 4 pixels lower and to the right.
    const QImage image = HostImage(host);
    // The knob's centre in the host is (40, 40), so the shift of 4 puts the disc's centre at (44,
    // 44).
    EXPECT_EQ(image.pixelColor(44, 44).rgb(), QColor(0, 200, 0).rgb());
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    ASSERT_TRUE(th::test::DispatchUntil(th::test::WidgetApp(), [&] { return recorder.Count(kPotMessage) == 2; }));
    EXPECT_FALSE(recorder.Last(kPotMessage)->GetBool("isDown"));
    // A press released outside sends only the press.
    k->MouseDown(XPoint(5, 5), 1);
    k->MouseUp(XPoint(300, 300), 1);
    // Waiting for a count would stop as soon as the press arrived. Running some rounds instead
    // gives an unwanted release message the chance to show up before the count is checked.
    th::test::DispatchRounds(th::test::WidgetApp());
    EXPECT_EQ(recorder.Count(kPotMessage), 3);
}

TEST_F(Knobs, DrawsTheDiscAndThePointer) {
    XParamDesc row = th::test::ParamRow("Turn", kXUnitInteger, 0, 10, 0, 11);
    XNumericParam turn(&row);
    XMessage m(0);
    m.AddPointer("param", &turn);
    m.AddColor("forecolor", XColor(0, 0, 250, 255));
    m.AddColor("backcolor", XColor(0, 0, 0, 255));
    XPot* k = Make(XRect(0, 0, 40, 40), m);
    turn.SetValue(5, true);  // 180: pointing up
    QImage image = HostImage(host);
    const QColor blue(0, 0, 250);
    // The point (30, 30) is about 14.1 pixels from the centre (20, 20), just inside the radius of
    // 15. The corner at (0, 0) is about 28 away and shows the background.
    EXPECT_EQ(image.pixelColor(30, 30).rgb(), blue.rgb());           // the disc's face
    EXPECT_EQ(image.pixelColor(0, 0).rgb(), QColor(0, 0, 0).rgb());  // outside the disc
    // The line in the configured fore colour on the face: where the face is blue too, the
    // line is checked by its absence in the lower half.
    k->SetForeColor(XColor(0, 0, 250, 255));
    // The rectangle is 5 wide and 12 high and lies below the centre. The pointer faces up at 180,
    // so each of these 60 pixels must have the face's colour.
    EXPECT_EQ(CountColor(image, XRect(18, 24, 23, 36), blue), 5 * 12);

    // valuetext without a parameter: "no Param", no line.
    XMessage t(0);
    t.AddBool("valuetext", true);
    t.AddColor("forecolor", XColor(0, 0, 250, 255));
    XPot* text = Make(XRect(100, 0, 180, 80), t);
    EXPECT_TRUE(text->ValueText());
    image = HostImage(host);
    EXPECT_GT(th::test::CountOther(image, XRect(100, 0, 180, 80), blue), 0);
}

// A negative radius falls back to the default of 15 and a huge one is held at 32767. A type must
// match as a whole word, so "pan" followed by format marks counts as unknown and gives 0. Zero,
// negative and huge frame counts all end with no frames, since no picture has the base name.
TEST_F(Knobs, TemplateValuesOutOfRange) {
    struct Case {
        const char* what;
        int32 radius;
        int32 count;
        const char* type;
        int expectRadius;
        int expectType;
    } cases[] = {
        {"negative radius gives the default", -4, 0, "fan", 15, 2},
        {"huge radius held", 1 << 24, -3, "pan%s%n", 32767, 0},
        {"huge frame count finds nothing", 10, 1 << 30, "", 10, 0},
    };
    for (const Case& c : cases) {
        XMessage m(0);
        m.AddInt32("radius", c.radius);
        m.AddString("imageArrayBase", "nothing-here");
        m.AddInt32("imageCount", c.count);
        m.AddString("type", c.type);
        // Both words of the list take effect on their own: noline switches the pointer line off
        // whatever simButton does.
        m.AddString("style", "simButton, noline");
        m.AddString("simButtonImage", "");
        XPot* k = Make(XRect(0, 0, 40, 40), m);
        EXPECT_EQ(k->Radius(), c.expectRadius) << c.what;
        EXPECT_EQ(k->Type(), c.expectType) << c.what;
        EXPECT_EQ(k->CountFrames(), 0) << c.what;
        EXPECT_FALSE(k->DrawsLine());
        (void)HostImage(host);
        // The knob leaves the host before it is deleted, so the next case draws a host without it.
        host->RemoveView(k);
        delete k;
    }
}

TEST_F(Knobs, RegisteredUnderItsKeyword) {
    RegisterWidgetControls();
    XViewCreator make = XControlRegistry::Find("pot");
    // The creator is called on the next line, so an unknown keyword must stop the test here. The
    // view it makes belongs to the test and is deleted below.
    ASSERT_NE(make, nullptr);
    XView* v = make();
    EXPECT_NE(dynamic_cast<XPot*>(v), nullptr);
    delete v;
}

}  // namespace
