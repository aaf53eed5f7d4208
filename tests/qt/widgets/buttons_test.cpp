// The button family: press and release with their signals and messages, auto-repeat on the
// pulse (mouse and touch), the Enter key, parameter-bound momentary, latching and radio
// buttons, generic pictures, check boxes, blinking picture switches through the shared blink
// timer, toggle switches, close boxes, drawing, and template attributes out of range.
#include "qt/widgets/XButton.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "ControlTestSupport.h"
#include "ParamTestSupport.h"
#include "WidgetTestSupport.h"
#include "core/XBlockPool.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "models/XColorTable.h"
#include "qt/views/XFont.h"
#include "qt/views/XResourceManager.h"
#include "qt/widgets/XTouchKey.h"

using th::test::AddPicture;
using th::test::Centre;
using th::test::CountColor;
using th::test::DispatchRounds;
using th::test::DispatchUntil;
using th::test::HostImage;
using th::test::Recorder;

namespace {

// These tests drive buttons in a shown host with synthetic Qt mouse and key events and judge the
// result by Qt signals, by the messages that reach a recorder and by the pixels of the host's
// image. The fixture builds the host and Make puts a configured button into it. Messages arrive
// while the application dispatches, so a check that something was sent waits with DispatchUntil,
// and a check that nothing more came runs DispatchRounds first. Pulses depend on two further
// inputs that a test moves by hand, the fake clock and the fake mouse.
constexpr int32 kTestMessage = XFourCC("tst1");

// The recorder is registered with this application, so the tests pass it to DispatchUntil
// explicitly; the overload without an application argument dispatches WidgetApp() instead.
XQtApplication& App() {
    return th::test::FrameworkApp("buttons");
}

class Buttons : public ::testing::Test {
protected:
    // The application comes first because Qt widgets need one. The picture cache and the generic
    // picture widths outlive a single test, so both are reset here; otherwise pictures entered by
    // an earlier test could decide which picture a button finds, or turn up where a test expects
    // none.
    void SetUp() override {
        App();
        XView::ResetTemplateDefaults();
        XResourceManager::Global().FlushCaches();
        XButton::ResetGenericPictureWidths();
        SetInputSource(&input);
        host = th::test::ShowHost(400, 300);
        App().AddHandler(&recorder);
    }
    // The host goes first, while the recorder its buttons may target is still registered. The
    // input source is cleared because it points at a fixture member that is destroyed right after
    // this.
    void TearDown() override {
        th::test::DeleteHost(host);
        App().RemoveHandler(&recorder);
        SetInputSource(nullptr);
    }

    // A button of the given class at frame, configured with attrs plus colours; a message
    // 'tst1' goes to the recorder unless noMessage.
    template <class T = XButton>
    T* Make(XMessage attrs = XMessage(0), XRect frame = XRect(10, 10, 70, 40), bool withMessage = true) {
        auto* b = new T();
        XRect given;
        // A frame already in attrs wins over the argument, which the "tiny frame" row of the
        // template table relies on. The message is a by-value parameter so that a test can pass
        // the same attrs for several frames, as the generic button test does.
        if (attrs.FindRect("frame", &given) != kXOk) attrs.AddRect("frame", frame);
        if (withMessage) attrs.AddInt32("message", kTestMessage);
        attrs.AddColor("backcolor", XColor(0, 0, 0, 255));
        attrs.AddColor("forecolor", XColor(255, 255, 255, 255));
        b->Configure(attrs);
        host->AddView(b);
        // Without a message there is no target either, and the recorder gets nothing from the
        // button; the parameter tests use this form and look at the parameter instead.
        if (withMessage) {
            EXPECT_EQ(kXOk, b->SetTarget(&recorder, nullptr));
        }
        return b;
    }
    // The fake mouse over a host point, with the given buttons held.
    void MouseAt(const QPoint& p, int buttons) {
        // The fake mouse is kept in global coordinates, whereas the QTest events take host
        // coordinates. The two are independent: a QTest press does not move the fake mouse, so a
        // test of held buttons has to set both.
        const QPoint g = host->mapToGlobal(p);
        input.mouse = XPoint(g.x(), g.y());
        input.buttons = buttons;
    }
    // The count runs on through the whole test and is not reset between steps, so later checks
    // expect totals such as 3 or 4 rather than one new message.
    int Sent() { return recorder.Count(kTestMessage); }

    th::test::FakeInput input;
    Recorder recorder;
    XQView* host = nullptr;
};

TEST_F(Buttons, InsideReleaseSendsOutsideReleaseDoesNot) {
    XButton* b = Make();
    QSignalSpy pressed(b, &XButton::Pressed);
    QSignalSpy released(b, &XButton::Released);
    QSignalSpy clicked(b, &XButton::Clicked);
    EXPECT_STREQ(b->metaObject()->className(), "XButton");

    // QTest delivers the event before it returns, so signals and the value can be checked at once;
    // the message needs a dispatch.
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, Centre(b));
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_TRUE(b->IsPressed());
    EXPECT_EQ(b->Value(), 1);
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, Centre(b));
    EXPECT_EQ(released.count(), 1);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(b->Value(), 0);
    ASSERT_TRUE(DispatchUntil(App(), [&] { return Sent() == 1; }));
    const XMessage* m = recorder.Last(kTestMessage);
    // The value is already back at 0 when the release sends, so the message carries 0. The Enter
    // key differs: its message carries 1.
    EXPECT_EQ(m->GetInt32("value"), 0);
    // The sender is stored as an XHandler pointer. The cast is needed because a base class part of
    // an object can have another address than the object itself, and the untyped pointers are
    // compared by address.
    EXPECT_EQ(m->GetPointer("source"), static_cast<XHandler*>(b));
    EXPECT_EQ(m->GetPointer("pWidget"), static_cast<void*>(host));

    // A release outside: value 0, Released but no Clicked, nothing sent.
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, Centre(b));
    QTest::mouseMove(host, QPoint(300, 250));
    EXPECT_EQ(b->Value(), 1);  // the look does not follow the pointer
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, QPoint(300, 250));
    EXPECT_EQ(released.count(), 2);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(b->Value(), 0);
    DispatchRounds(App());
    EXPECT_EQ(Sent(), 1);

    // The right button does not press; the wheel changes nothing.
    QTest::mouseClick(host, Qt::RightButton, Qt::NoModifier, Centre(b));
    // The two presses counted here are the left button ones above; the right click added none.
    EXPECT_EQ(pressed.count(), 2);
    EXPECT_FALSE(b->MouseWheel(XPoint(5, 5), 120));
    EXPECT_EQ(b->Value(), 0);
    DispatchRounds(App());
    EXPECT_EQ(Sent(), 1);
}

TEST_F(Buttons, NoLightUpKeepsTheValueAndStillSends) {
    XMessage attrs(0);
    attrs.AddBool("doesntLightUp", true);
    XButton* b = Make(attrs);
    // Sets a known starting value, so that the 0 expected during the press means the press left it
    // alone; an ordinary button reads 1 at that point.
    b->SetValue(0);
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, Centre(b));
    EXPECT_EQ(b->Value(), 0);
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, Centre(b));
    EXPECT_EQ(b->Value(), 0);
    ASSERT_TRUE(DispatchUntil(App(), [&] { return Sent() == 1; }));
}

TEST_F(Buttons, EnterSendsOrLightsUntilAnotherKey) {
    XButton* sender = Make();
    sender->SetFocus(true);
    QTest::keyClick(host, Qt::Key_Return);
    EXPECT_EQ(sender->Value(), 0);
    ASSERT_TRUE(DispatchUntil(App(), [&] { return Sent() == 1; }));
    // The message says 1 although the button itself reads 0 after the key, so a receiver must take
    // the state from the message and not from the button.
    EXPECT_EQ(recorder.Last(kTestMessage)->GetInt32("value"), 1);
    // Control keys are not taken.
    QTest::keyClick(host, Qt::Key_Return, Qt::ControlModifier);
    DispatchRounds(App());
    EXPECT_EQ(Sent(), 1);

    // A button without a message has nothing to send, so Enter lights it instead. A second Enter
    // does not toggle it back; it takes a different key, here A, to put the light out.
    XButton* light = Make(XMessage(0), XRect(10, 50, 70, 80), false);
    light->SetFocus(true);
    QTest::keyClick(host, Qt::Key_Enter);
    EXPECT_EQ(light->Value(), 1);
    QTest::keyClick(host, Qt::Key_Return);
    EXPECT_EQ(light->Value(), 1);
    QTest::keyClick(host, Qt::Key_A);
    EXPECT_EQ(light->Value(), 0);
}

// The period is 200 ms and the press itself sends nothing: still 0 messages at 199 ms, the first
// at 200 and the second at 400. The pulses at 600 and 800 find the pointer outside or the wrong
// button held, and the total stays at 2 until the release makes it 3.
TEST_F(Buttons, RepeatClickSendsOnThePulseWhileHeld) {
    th::test::FakeClock clock;
    XMessage attrs(0);
    attrs.AddString("style", "RepeatClick");
    XButton* b = Make(attrs);
    const QPoint c = Centre(b);
    // The pulse looks at the fake mouse and not at the Qt events, so the pointer has to be over
    // the button with the left button (1) held before time moves on.
    MouseAt(c, 1);
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, c);
    DispatchRounds(App());
    EXPECT_EQ(Sent(), 0);
    clock.Advance(199);
    DispatchRounds(App());
    EXPECT_EQ(Sent(), 0);
    clock.Advance(1);
    ASSERT_TRUE(DispatchUntil(App(), [&] { return Sent() == 1; }));
    clock.Advance(200);
    ASSERT_TRUE(DispatchUntil(App(), [&] { return Sent() == 2; }));
    // With the pointer outside, the pulse runs on but sends nothing.
    MouseAt(QPoint(300, 250), 1);
    clock.Advance(200);
    DispatchRounds(App());
    EXPECT_EQ(Sent(), 2);
    // With the right button held nothing is sent either.
    MouseAt(c, 2);
    clock.Advance(200);
    DispatchRounds(App());
    EXPECT_EQ(Sent(), 2);
    // The inside release sends once more; the pulse stops.
    MouseAt(c, 0);
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, c);
    ASSERT_TRUE(DispatchUntil(App(), [&] { return Sent() == 3; }));
    // Five periods pass in one step; a pulse still running after the release would raise the count
    // above 3.
    clock.Advance(1000);
    DispatchRounds(App());
    EXPECT_EQ(Sent(), 3);

    // A quick click sends once, at the release.
    QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, c);
    ASSERT_TRUE(DispatchUntil(App(), [&] { return Sent() == 4; }));
    clock.Advance(1000);
    DispatchRounds(App());
    EXPECT_EQ(Sent(), 4);
}

// A middle button press stands for a touch. Its repeat period is 400 ms, twice that of the mouse,
// which is why 399 ms must still give no message.
TEST_F(Buttons, TouchClickRepeatsSlowerAndItsReleaseCountsAsInside) {
    th::test::FakeClock clock;
    XMessage attrs(0);
    attrs.AddString("style", "repeatClick");
    XButton* b = Make(attrs);
    QSignalSpy clicked(b, &XButton::Clicked);
    const QPoint c = Centre(b);
    // No mouse button is held during a touch, and the repeat must run all the same; the mouse's
    // condition that the left button is down does not apply here.
    MouseAt(c, 0);
    QTest::mousePress(host, Qt::MiddleButton, Qt::NoModifier, c);
    EXPECT_TRUE(b->WasTouchClick());
    EXPECT_EQ(b->Value(), 1);
    clock.Advance(399);
    DispatchRounds(App());
    EXPECT_EQ(Sent(), 0);
    clock.Advance(1);
    ASSERT_TRUE(DispatchUntil(App(), [&] { return Sent() == 1; }));
    // The finger lifts far away: still inside.
    QTest::mouseRelease(host, Qt::MiddleButton, Qt::NoModifier, QPoint(350, 280));
    EXPECT_EQ(clicked.count(), 1);
    ASSERT_TRUE(DispatchUntil(App(), [&] { return Sent() == 2; }));
}

TEST_F(Buttons, ParameterBoundButtonsActOnTheParameter) {
    XParamDesc onOffRow = th::test::ParamRow("Mute", kXUnitOnOff, 0, 1);
    XNumericParam mute(&onOffRow);
    XParamDesc holdRow = th::test::ParamRow("Hold", kXUnitOnOff, 0, 1);
    XNumericParam hold(&holdRow);
    XParamDesc modeRow = th::test::ParamRow("Mode", kXUnitInteger, 0, 2, 0, 3);
    XNumericParam mode(&modeRow);

    // A latching button toggles at the press; its release changes nothing.
    XMessage latchAttrs(0);
    latchAttrs.AddPointer("param", &mute);
    XButton* latch = Make(latchAttrs, XRect(10, 10, 70, 40), false);
    // The change comes with the press: 0 becomes 1 and stays 1 over the release, and the next full
    // click brings it back to 0.
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, Centre(latch));
    EXPECT_EQ(mute.Value(), 1.0);
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, Centre(latch));
    EXPECT_EQ(mute.Value(), 1.0);
    QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, Centre(latch));
    EXPECT_EQ(mute.Value(), 0.0);

    // A momentary button holds the parameter at 1.0 while pressed.
    XMessage holdAttrs(0);
    holdAttrs.AddPointer("param", &hold);
    holdAttrs.AddString("style", "momentary");
    XButton* momentary = Make(holdAttrs, XRect(80, 10, 140, 40), false);
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, Centre(momentary));
    EXPECT_EQ(hold.Value(), 1.0);
    // Released far outside the button on purpose: a momentary button has to let go of the
    // parameter wherever the pointer is, or the parameter would stay at 1.0.
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, QPoint(390, 290));
    EXPECT_EQ(hold.Value(), 0.0);

    // Radio buttons: match values 0, 1 and 2 on one parameter.
    XButton* radios[3];
    for (int i = 0; i < 3; ++i) {
        XMessage a(0);
        a.AddPointer("param", &mode);
        a.AddInt32("matchvalue", i);
        // The frames are 30 high and start 40 apart, at y = 60, 100 and 140, so a click at one
        // centre cannot hit a neighbour.
        radios[i] = Make<XCheckBox>(a, XRect(10, 60 + 40 * i, 70, 90 + 40 * i), false);
        EXPECT_TRUE(radios[i]->IsMatchMode());
    }
    // The parameter starts at 0, which is the match value of the first button. A match button is
    // lit when the parameter equals its own match value, not when it is merely nonzero.
    EXPECT_TRUE(radios[0]->IsLitForValue(radios[0]->Value()));
    QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, Centre(radios[1]));
    EXPECT_EQ(mode.Value(), 1.0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(radios[i]->IsLitForValue(radios[i]->Value()), i == 1) << i;
    // Enter is left alone by a bound button.
    radios[2]->SetFocus(true);
    QTest::keyClick(host, Qt::Key_Return);
    EXPECT_EQ(mode.Value(), 1.0);
}

TEST_F(Buttons, GenericButtonsPickTheirPictureByWidth) {
    // Each picture has its own colour, so that counting pixels tells which one is drawn.
    AddPicture("Widgets\\genericButton\\genBtnShort.png", 49, 20, Qt::red);
    AddPicture("Widgets\\genericButton\\genBtnNrmal.png", 69, 22, Qt::green);
    AddPicture("Widgets\\genericButton\\genBtnNrmalLit.png", 69, 22, Qt::yellow);
    AddPicture("Widgets\\genericButton\\genBtnLong.png", 150, 24, Qt::blue);
    XMessage attrs(0);
    attrs.AddString("style", "generic");
    XButton* b = Make(attrs, XRect(10, 10, 70, 40));
    XResourceManager& rm = XResourceManager::Global();
    // The reported width is one more than the picture's: 49 gives 50 and 69 gives 70. The button
    // made above is 60 wide, too wide for 50 but within 70, so it takes the Normal picture.
    EXPECT_EQ(XButton::GenericPictureWidth(0), 50);
    EXPECT_EQ(XButton::GenericPictureWidth(1), 70);
    EXPECT_EQ(XButton::GenericPictureWidth(2), 0);  // Med is missing
    EXPECT_EQ(b->NormalPicture(), rm.ImageByName("Widgets\\genericButton\\genBtnNrmal.png"));
    EXPECT_EQ(b->LitPicture(), rm.ImageByName("Widgets\\genericButton\\genBtnNrmalLit.png"));
    EXPECT_EQ(b->Frame(), XRect(10, 10, 79, 32));  // resized to the picture

    XButton* narrow = Make(attrs, XRect(10, 50, 40, 70));
    EXPECT_EQ(narrow->NormalPicture(), rm.ImageByName("Widgets\\genericButton\\genBtnShort.png"));
    // Wider than every picture: Long (the missing Med is never chosen).
    XButton* wide = Make(attrs, XRect(10, 80, 110, 100));
    EXPECT_EQ(wide->NormalPicture(), rm.ImageByName("Widgets\\genericButton\\genBtnLong.png"));

    // The picture shows, and the lit one while the value lights it.
    EXPECT_EQ(CountColor(HostImage(host), XRect(12, 12, 70, 30), Qt::green), 58 * 18);
    XParamDesc row = th::test::ParamRow("Lit", kXUnitOnOff, 0, 1);
    XNumericParam on(&row);
    XMessage bound(0);
    bound.AddString("style", "generic");
    bound.AddPointer("param", &on);
    Make(bound, XRect(10, 110, 70, 140), false);
    EXPECT_EQ(CountColor(HostImage(host), XRect(12, 112, 70, 130), Qt::green), 58 * 18);
    on.SetValue(1, true);
    EXPECT_EQ(CountColor(HostImage(host), XRect(12, 112, 70, 130), Qt::yellow), 58 * 18);
}

TEST_F(Buttons, GenericDrawingFollowsTheLitState) {
    XParamDesc row = th::test::ParamRow("Solo", kXUnitOnOff, 0, 1);
    XNumericParam solo(&row);
    XMessage attrs(0);
    attrs.AddPointer("param", &solo);
    attrs.AddColor("color1", XColor(10, 20, 30, 255));
    attrs.AddColor("color2", XColor(200, 100, 0, 255));
    attrs.AddBool("simpleRender", true);
    XButton* b = Make(attrs, XRect(10, 10, 70, 40), false);
    // The frame less 4 pixels on all sides, which keeps the border out of the count: 52 x 22 =
    // 1144 pixels, filled with color1 when dim and color2 when lit.
    const XRect inner(14, 14, 66, 36);
    EXPECT_EQ(CountColor(HostImage(host), inner, QColor(10, 20, 30)), inner.Width() * inner.Height());
    solo.SetValue(1, true);
    EXPECT_EQ(CountColor(HostImage(host), inner, QColor(200, 100, 0)), inner.Width() * inner.Height());
    // The black outer ring of the simple look.
    EXPECT_EQ(CountColor(HostImage(host), XRect(10, 10, 70, 11), QColor(0, 0, 0)), 60);
    (void)b;

    // A labelled button draws its label in the text colour.
    XMessage labelled(0);
    labelled.AddString("label", "OK");
    labelled.AddColor("color1", XColor(10, 20, 30, 255));
    labelled.AddColor("textcolor", XColor(255, 0, 0, 255));
    Make(labelled, XRect(100, 10, 160, 40));
    // Antialiased text has no one exact colour, so strongly red pixels are counted. Neither the
    // dim fill (10, 20, 30) nor Make's black and white passes the test, so what is counted comes
    // from the label.
    EXPECT_GT(th::test::CountWhere(HostImage(host), XRect(100, 10, 160, 40),
                                   [](const QColor& c) { return c.red() > 120 && c.green() < 80; }),
              3);
}

TEST_F(Buttons, SkinColoursReplaceTheDefaults) {
    GlobalColorTable().SetColor("buttonLit", XColor(1, 2, 3, 255));
    GlobalColorTable().SetColor("genButtonTextColor", XColor(4, 5, 6, 255));
    // The skin colours are picked up by the constructor, without Configure, so the table has to be
    // filled before this line. Colours that are not in the table keep their built-in defaults.
    XButton* b = new XButton();
    EXPECT_EQ(b->LitColor(), XColor(1, 2, 3, 255));
    EXPECT_EQ(b->LabelColor(), XColor(4, 5, 6, 255));
    EXPECT_EQ(b->DimColor(), XColor(223, 224, 225, 255));
    EXPECT_EQ(b->LitLabelColor(), XColor(0, 0, 0, 255));
    delete b;
    // The table is global, and the template table test expects the default lit colour, so the
    // entries must go. The checks above are EXPECTs, which do not leave the test early, so this
    // line runs even when one fails.
    GlobalColorTable().Clear();
}

TEST_F(Buttons, ButtonsComeFromTheButtonPool) {
    XBlockPool* pool = XButton::Pool();
    // Compared as a difference, since buttons living elsewhere in the process may already hold
    // blocks of the pool.
    const int32 before = pool->LiveBlocks();
    XButton* a = new XButton();
    XButton* b = new XButton();
    EXPECT_EQ(pool->LiveBlocks(), before + 2);
    delete a;
    delete b;
    EXPECT_EQ(pool->LiveBlocks(), before);
    // Larger members of the family use the heap through the same operators.
    XTouchKey* key = new XTouchKey();
    delete key;
    EXPECT_EQ(pool->LiveBlocks(), before);
}

TEST_F(Buttons, CheckBoxesTakeTheirPicturesAndBecomeTransparent) {
    AddPicture("widgets\\checkBoxDim.png", 12, 12, Qt::blue);
    AddPicture("widgets\\checkBoxLit.png", 12, 12, Qt::red);
    // The parent sits at the host's origin, so the box's coordinates are also host coordinates in
    // the clicks and pixel counts below.
    auto* parent = new XView(XRect(0, 0, 300, 200));
    XMessage pa(0);
    pa.AddRect("frame", XRect(0, 0, 300, 200));
    pa.AddColor("backcolor", XColor(0, 80, 0, 255));
    parent->Configure(pa);
    host->AddView(parent);

    auto* box = new XCheckBox();
    XMessage attrs(0);
    attrs.AddRect("frame", XRect(20, 20, 30, 30));
    attrs.AddString("label", "Loop");
    attrs.AddColor("forecolor", XColor(255, 255, 255, 255));
    box->Configure(attrs);
    parent->AddChild(box);
    EXPECT_TRUE(box->IsTransparent());
    XResourceManager& rm = XResourceManager::Global();
    EXPECT_EQ(box->NormalPicture(), rm.ImageByName("widgets\\checkBoxDim.png"));
    EXPECT_EQ(box->PressedPicture(), box->LitPicture());  // no pressed picture: the lit one
    // The height becomes one less than the picture's 12, so the bottom is 31. The width also makes
    // room for the label, so the right edge lies beyond the picture's end at 32.
    EXPECT_EQ(box->Frame().bottom, 20 + 12 - 1);
    EXPECT_GT(box->Frame().right, 20 + 12 + 10);
    // The box was given no back colour of its own; it has taken the parent's on being added, which
    // requires the parent to be configured first.
    EXPECT_EQ(box->BackColor(), XColor(0, 80, 0, 255));

    QImage image = HostImage(host);
    // The box is 11 pixels high, so the count stays within 11 x 10 pixels of the 12 x 12 picture.
    EXPECT_EQ(CountColor(image, XRect(20, 20, 31, 30), Qt::blue), 11 * 10);
    // A press shows the pressed (here lit) picture, the release toggles nothing (no param).
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, QPoint(24, 24));
    image = HostImage(host);
    EXPECT_EQ(CountColor(image, XRect(20, 20, 31, 30), Qt::red), 11 * 10);
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, QPoint(24, 24));
    image = HostImage(host);
    EXPECT_EQ(CountColor(image, XRect(20, 20, 31, 30), Qt::blue), 11 * 10);
    // The label is drawn beside the picture.
    EXPECT_GT(th::test::CountWhere(image, XRect(36, 14, box->Frame().right + 2, 34),
                                   [](const QColor& c) { return c.red() > 120; }),
              3);

    // A radio box without pictures keeps the empty look but still becomes transparent.
    auto* radio = new XCheckBox();
    XMessage ra(0);
    ra.AddRect("frame", XRect(20, 60, 40, 80));
    ra.AddBool("isRadio", true);
    radio->Configure(ra);
    parent->AddChild(radio);
    EXPECT_TRUE(radio->IsRadio());
    // The two pictures entered above are for check boxes and are not used for a radio box.
    EXPECT_EQ(radio->NormalPicture(), nullptr);
    EXPECT_TRUE(radio->IsTransparent());
}

TEST_F(Buttons, PictureSwitchesBlinkInStepAndHalt) {
    th::test::FakeClock clock;
    AddPicture("sw_off.png", 20, 20, Qt::blue);
    AddPicture("sw_on.png", 20, 20, Qt::red);
    XParamDesc row = th::test::ParamRow("Rec", kXUnitInteger, 0, 2, 0, 3);
    XNumericParam rec(&row);
    XParamDesc row2 = th::test::ParamRow("Rec2", kXUnitInteger, 0, 2, 0, 3);
    XNumericParam rec2(&row2);
    XMessage attrs(0);
    // The same attribute name is added twice and the order counts: the first picture is the normal
    // one, the second the lit one.
    attrs.AddString("imagename", "sw_off.png");
    attrs.AddString("imagename", "sw_on.png");
    attrs.AddPointer("param", &rec);
    XImageButton* sw = Make<XImageButton>(attrs, XRect(10, 10, 100, 100), false);
    EXPECT_EQ(sw->Frame(), XRect(10, 10, 30, 30));  // Attached sizes the switch to its picture
    SynchTimer* timer = SynchTimer::Existing();
    ASSERT_NE(timer, nullptr);
    EXPECT_STREQ(timer->Label().toUtf8().constData(), "SynchTimer");
    // Pulses are compared with this number, because the application may be running others of its
    // own.
    const int32 pulsesBefore = App().CountPulses();

    auto red = [&] { return CountColor(HostImage(host), XRect(10, 10, 30, 30), Qt::red); };
    EXPECT_EQ(red(), 0);
    // The parameter's value picks the look: 0 is dim, 1 is lit steadily and 2, its maximum,
    // blinks.
    rec.SetValue(1, true);
    EXPECT_FALSE(sw->IsBlinking());
    EXPECT_EQ(red(), 400);  // lit steadily
    rec.SetValue(2, true);
    EXPECT_TRUE(sw->IsBlinking());
    EXPECT_EQ(App().CountPulses(), pulsesBefore + 1);
    // The phase at this moment is not fixed, so it is read and not assumed. A true phase shows the
    // dim picture (0 red pixels) and a false one the lit picture (20 x 20 = 400).
    const bool phase = timer->Phase();
    EXPECT_EQ(red(), phase ? 0 : 400);
    clock.Advance(300);
    ASSERT_TRUE(DispatchUntil(App(), [&] { return timer->Phase() != phase; }));
    EXPECT_EQ(red(), phase ? 400 : 0);

    // A second switch joins the same pulse; registering twice is refused.
    XMessage attrs2(0);
    attrs2.AddString("imagename", "sw_off.png");
    attrs2.AddString("imagename", "sw_on.png");
    attrs2.AddPointer("param", &rec2);
    XImageButton* sw2 = Make<XImageButton>(attrs2, XRect(50, 10, 100, 100), false);
    rec2.SetValue(2, true);
    EXPECT_EQ(timer->CountClients(), 2);
    timer->AddClient(sw2);
    EXPECT_EQ(timer->CountClients(), 2);
    EXPECT_EQ(App().CountPulses(), pulsesBefore + 1);
    // The second switch began to blink later but must show the same picture as the first, because
    // both follow the timer's phase and keep none of their own.
    EXPECT_EQ(CountColor(HostImage(host), XRect(50, 10, 70, 30), Qt::red), red());

    // Dropping to 1.0 stops the blinking of that switch; the last one stops the pulse.
    rec.SetValue(1, true);
    EXPECT_FALSE(sw->IsBlinking());
    EXPECT_EQ(red(), 400);
    host->RemoveView(sw2);
    delete sw2;  // a blinking switch leaves the clients when destroyed
    EXPECT_EQ(timer->CountClients(), 0);
    EXPECT_EQ(App().CountPulses(), pulsesBefore);

    // 'blnk' freezes the phase; new blinking switches do not restart the pulse.
    rec.SetValue(2, true);
    EXPECT_EQ(App().CountPulses(), pulsesBefore + 1);
    XMessage halt(kXMsgHaltBlinking);
    // Handed straight to the timer, so it takes effect without a dispatch round.
    timer->MessageReceived(&halt);
    EXPECT_TRUE(timer->IsPaused());
    EXPECT_EQ(App().CountPulses(), pulsesBefore);
    const bool frozen = timer->Phase();
    clock.Advance(1000);
    DispatchRounds(App());
    EXPECT_EQ(timer->Phase(), frozen);
    EXPECT_EQ(red(), frozen ? 0 : 400);
    // Leaves and rejoins the blinking, because setting 2 again without a change would not show
    // whether a newly blinking switch restarts the halted pulse.
    rec.SetValue(0, true);
    rec.SetValue(2, true);
    EXPECT_EQ(App().CountPulses(), pulsesBefore);
    rec.SetValue(0, true);
}

// With no parameter bound, the value is set directly. The switch is lit at its match value 3, and
// until then no frame is drawn.
TEST_F(Buttons, OutlineSwitchFramesWhenLit) {
    XMessage attrs(0);
    attrs.AddString("style", "outline");
    attrs.AddInt32("matchvalue", 3);
    XImageButton* sw = Make<XImageButton>(attrs, XRect(10, 10, 50, 40), false);
    EXPECT_TRUE(sw->IsOutline());
    EXPECT_EQ(CountColor(HostImage(host), XRect(10, 10, 50, 40), QColor(255, 255, 255)), 0);
    sw->SetValue(3);
    const QImage image = HostImage(host);
    // Two nested one-pixel frames in the fore colour.
    EXPECT_EQ(CountColor(image, XRect(10, 10, 50, 11), QColor(255, 255, 255)), 40);
    EXPECT_EQ(CountColor(image, XRect(11, 11, 49, 12), QColor(255, 255, 255)), 38);
    EXPECT_EQ(CountColor(image, XRect(12, 12, 48, 38), QColor(255, 255, 255)), 0);
}

TEST_F(Buttons, ToggleSwitchAnnouncesThePressAndNeverRepeats) {
    th::test::FakeClock clock;
    XMessage attrs(0);
    // The repeat style is asked for and the fake mouse is held over the switch, so the conditions
    // for a repeat are met; the switch must still send once per press and once per release. isDown
    // tells the two messages apart.
    attrs.AddString("style", "repeatClick");
    XToggleSwitch* sw = Make<XToggleSwitch>(attrs);
    const QPoint c = Centre(sw);
    MouseAt(c, 1);
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, c);
    ASSERT_TRUE(DispatchUntil(App(), [&] { return Sent() == 1; }));
    EXPECT_TRUE(recorder.Last(kTestMessage)->GetBool("isDown"));
    clock.Advance(1000);
    DispatchRounds(App());
    EXPECT_EQ(Sent(), 1);
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, c);
    ASSERT_TRUE(DispatchUntil(App(), [&] { return Sent() == 2; }));
    EXPECT_FALSE(recorder.Last(kTestMessage)->GetBool("isDown"));
    // A disabled switch announces nothing.
    sw->SetEnabled(false);
    QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, c);
    DispatchRounds(App());
    EXPECT_EQ(Sent(), 2);
}

TEST_F(Buttons, CloseBoxClosesItsHostsWindow) {
    XParamDesc row = th::test::ParamRow("Any", kXUnitOnOff, 0, 1);
    XNumericParam any(&row);
    XMessage attrs(0);
    // Given to show that a close box does not keep a parameter: Param() is null below, and the box
    // keeps its own close message.
    attrs.AddPointer("param", &any);
    XCloseBox* box = Make<XCloseBox>(attrs, XRect(20, 20, 40, 40), false);
    EXPECT_STREQ(box->Name(), "closeBox");
    ASSERT_NE(box->Message(), nullptr);
    EXPECT_EQ(box->Message()->What(), kXMsgCloseRequested);
    EXPECT_EQ(box->Param(), nullptr);
    // The frame grows by 5 pixels on all sides, from 20..40 to 15..45, while the content stays
    // where it was asked for: 5..25 in the box's own coordinates.
    EXPECT_EQ(box->Frame(), XRect(15, 15, 45, 45));
    EXPECT_TRUE(box->IsTransparent());
    XRect content;
    box->ContentBounds(&content, false);
    EXPECT_EQ(content, XRect(5, 5, 25, 25));
    // The cross is drawn in the fore colour.
    EXPECT_GT(CountColor(HostImage(host), XRect(19, 19, 41, 41), QColor(255, 255, 255)), 15);
    ASSERT_TRUE(host->isVisible());
    QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    // The click only sends a message; the window closes once that is dispatched, so the test has
    // to wait for it.
    ASSERT_TRUE(DispatchUntil(App(), [&] { return !host->isVisible(); }));
}

// Template attributes that are missing, empty, negative or hostile give defaults, never a
// crash; outside text is never used as a format.
TEST_F(Buttons, TemplateAttributesTable) {
    AddPicture("pic3.png", 8, 9, Qt::red);
    // One row of the table: fill adds the attributes under test, and check looks at the button
    // that Make configured from them.
    struct Case {
        const char* name;
        std::function<void(XMessage&)> fill;
        std::function<void(XImageButton*)> check;
    };
    const Case cases[] = {
        {"nothing", [](XMessage&) {},
         [](XImageButton* b) {
             EXPECT_FALSE(b->IsMatchMode());
             EXPECT_TRUE(b->DrawsLabel());
             EXPECT_EQ(b->NormalPicture(), nullptr);
             // These are the built-in defaults, which hold only while the global colour table has
             // no entry for them.
             EXPECT_EQ(b->LitColor(), XColor(255, 255, 100, 255));
             EXPECT_EQ(b->DimColor(), XColor(223, 224, 225, 255));
         }},
        {"format image name",
         [](XMessage& m) {
             m.AddString("imagename", "%s%s%s%n%d.png");
             m.AddInt32("currentArrayIndex", 3);
         },
         [](XImageButton* b) { EXPECT_EQ(b->NormalPicture(), nullptr); }},
        {"array index",
         [](XMessage& m) {
             // The index takes the place of %d, which gives "pic3.png", the one picture entered
             // above; the width of 8 shows that this 8 x 9 picture also sized the button.
             m.AddString("imagename", "pic%d.png");
             m.AddInt32("currentArrayIndex", 3);
         },
         [](XImageButton* b) {
             EXPECT_NE(b->NormalPicture(), nullptr);
             EXPECT_EQ(b->Width(), 8);
         }},
        {"negative array index",
         [](XMessage& m) {
             m.AddString("imagename", "pic%d.png");
             m.AddInt32("currentArrayIndex", -7);
         },
         [](XImageButton* b) { EXPECT_EQ(b->NormalPicture(), nullptr); }},
        {"empty names",
         [](XMessage& m) {
             m.AddString("imagename", "");
             m.AddString("imagename", "");
             m.AddString("litLabel", "");
             m.AddString("style", "");
         },
         [](XImageButton* b) {
             EXPECT_EQ(b->LitPicture(), nullptr);
             EXPECT_TRUE(b->LitLabel().isEmpty());
         }},
        {"format labels",
         [](XMessage& m) {
             m.AddString("label", "%s%s%n");
             m.AddString("litLabel", "%s%n%s");
         },
         [this](XImageButton* b) {
             // The true argument asks for the lit label. Both texts must come back unchanged, and
             // the drawing after them must cope with the same characters.
             EXPECT_EQ(b->LabelText(true), "%s%n%s");
             EXPECT_EQ(b->LabelText(false), "%s%s%n");
             HostImage(host);
         }},
        {"negative match", [](XMessage& m) { m.AddInt32("matchvalue", -4); },
         [](XImageButton* b) {
             // A negative number is a match value like any other and does not mean that none was
             // given; without the attribute, as in the first row, match mode is off.
             EXPECT_TRUE(b->IsMatchMode());
             EXPECT_TRUE(b->IsLitForValue(-4));
             EXPECT_FALSE(b->IsLitForValue(1));
         }},
        {"style words", [](XMessage& m) { m.AddString("style", " CIRCULAR ,, bogus,momentary ,NOFOCUS"); },
         [this](XImageButton* b) {
             // The list is split at commas; spaces around a word and its case do not matter, and
             // the empty and unknown entries are skipped without losing the words after them.
             EXPECT_TRUE(b->IsCircular());
             EXPECT_TRUE(b->IsMomentary());
             EXPECT_TRUE(b->HasNoFocus());
             EXPECT_FALSE(b->IsRepeatClick());
             HostImage(host);
         }},
        {"tiny frame", [](XMessage& m) { m.AddRect("frame", XRect(5, 5, 6, 6)); },
         [this](XImageButton* b) {
             // The frame is 1 x 1 pixel, smaller than any border or label, and drawing it must
             // still come through.
             HostImage(host);
             EXPECT_EQ(b->SizeLimit(true).y, b->Font()->Height() + 8);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XMessage attrs(0);
        c.fill(attrs);
        XImageButton* b = Make<XImageButton>(attrs, XRect(10, 10, 70, 40), false);
        c.check(b);
        // Taken out of the host before it is deleted, so that the next row starts with a host that
        // holds no button.
        host->RemoveView(b);
        delete b;
    }
}

}  // namespace
