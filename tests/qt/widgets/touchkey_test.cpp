// The touch key: its message at the touch and the quick repeats from 400 ms on, toggling and
// momentary parameters, the shared held flag, and template styles.
#include "qt/widgets/XTouchKey.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "ControlTestSupport.h"
#include "ParamTestSupport.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"

using th::test::DispatchRounds;
using th::test::DispatchUntil;
using th::test::Recorder;

namespace {

// Presses touch keys in a shown host with synthetic mouse events and reads the result from the
// key's value, its parameter, or the messages a Recorder collects under this code. Repeats run on
// a fake clock, so a test advances the time itself and then dispatches the application's messages
// before it counts. The held flag is static and shared by all keys, which lets one key's release
// affect another.
constexpr int32 kKeyMessage = XFourCC("key1");

XQtApplication& App() {
    return th::test::FrameworkApp("touchkey");
}

class TouchKeys : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        XView::ResetTemplateDefaults();
        host = th::test::ShowHost(300, 200);
        // The recorder joins the application before any key is made, since Make expects SetTarget
        // to accept it.
        App().AddHandler(&recorder);
    }
    void TearDown() override {
        // Keys that target the recorder go with the host before the recorder leaves the
        // application.
        th::test::DeleteHost(host);
        App().RemoveHandler(&recorder);
    }
    // Without a message the key gets no target either, so it adds nothing to Sent.
    XTouchKey* Make(XMessage attrs, XRect frame, bool withMessage) {
        auto* key = new XTouchKey();
        attrs.AddRect("frame", frame);
        if (withMessage) attrs.AddInt32("message", kKeyMessage);
        key->Configure(attrs);
        host->AddView(key);
        if (withMessage) {
            EXPECT_EQ(kXOk, key->SetTarget(&recorder, nullptr));
        }
        return key;
    }
    // Works in the host's coordinates because the keys are its direct children: a frame of
    // 10,10,60,60 gives 35,35.
    QPoint Centre(XView* v) {
        const XRect f = v->Frame();
        return QPoint((f.left + f.right) / 2, (f.top + f.bottom) / 2);
    }
    int Sent() { return recorder.Count(kKeyMessage); }

    Recorder recorder;
    XQView* host = nullptr;
};

TEST_F(TouchKeys, SendsAtTheTouchThenRepeatsFrom400ms) {
    // Made before the press, so the touch and its repeats are timed by the same fake clock.
    th::test::FakeClock clock;
    XTouchKey* key = Make(XMessage(0), XRect(10, 10, 60, 60), true);
    EXPECT_TRUE(key->IsTransparent());
    EXPECT_TRUE(key->HasNoFocus());
    EXPECT_TRUE(key->IsRepeatClick());
    EXPECT_TRUE(key->IsMomentary());
    QSignalSpy released(key, &XButton::Released);

    // A known starting value separates the two checks below: the key already shows 1 while its
    // message still carries 0.
    key->SetValue(0);
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, Centre(key));
    EXPECT_TRUE(XTouchKey::IsTouchKeyHeld());
    EXPECT_EQ(key->Value(), 1);
    ASSERT_TRUE(DispatchUntil(App(), [&] { return Sent() == 1; }));
    EXPECT_EQ(recorder.Last(kKeyMessage)->GetInt32("value"), 0);  // the value before the touch
    // Pulses at 80, 160, 240 and 320 ms send nothing; 400, 480, 560 ms each send.
    for (int i = 1; i <= 4; ++i) {
        clock.Advance(80);
        // Waiting for the repeat count proves that the pulse was handled, so an unchanged message
        // count means it was held back and not merely late.
        ASSERT_TRUE(DispatchUntil(App(), [&] { return key->RepeatCount() == i; }));
        EXPECT_EQ(Sent(), 1) << i;
    }
    // Starts at 2 because the touch already sent one message. The fifth, sixth and seventh pulses,
    // at 400, 480 and 560 ms, bring the total to 2, 3 and 4.
    for (int i = 2; i <= 4; ++i) {
        clock.Advance(80);
        ASSERT_TRUE(DispatchUntil(App(), [&] { return Sent() == i; }));
    }
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, Centre(key));
    EXPECT_FALSE(XTouchKey::IsTouchKeyHeld());
    EXPECT_EQ(key->Value(), 0);
    EXPECT_EQ(released.count(), 0);  // touch keys emit no release signals
    // Long enough for ten more pulses of 80 ms. There is no event to wait for, so a number of
    // dispatch rounds is run and the total must still be 4.
    clock.Advance(800);
    DispatchRounds(App());
    EXPECT_EQ(Sent(), 4);

    // A release within 400 ms sends nothing more.
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, Centre(key));
    // Stays below the 400 ms limit, so only the new touch adds to the total: 4 + 1 = 5.
    clock.Advance(320);
    DispatchRounds(App());
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, Centre(key));
    clock.Advance(800);
    DispatchRounds(App());
    EXPECT_EQ(Sent(), 5);
}

TEST_F(TouchKeys, ReleasingAnyKeyStopsTheRepeatsOfAHeldOne) {
    th::test::FakeClock clock;
    XTouchKey* held = Make(XMessage(0), XRect(10, 10, 60, 60), true);
    // Has no message, so everything counted in this test comes from the held key.
    XTouchKey* other = Make(XMessage(0), XRect(100, 10, 150, 60), false);
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, Centre(held));
    ASSERT_TRUE(DispatchUntil(App(), [&] { return Sent() == 1; }));
    // Another key's release (any button, no press in progress) clears the shared flag.
    other->MouseUp(XPoint(5, 5), 2);
    EXPECT_FALSE(XTouchKey::IsTouchKeyHeld());
    clock.Advance(800);
    DispatchRounds(App(), 12);
    EXPECT_EQ(Sent(), 1);
    // The pulses stop altogether; they are not just kept from sending.
    EXPECT_EQ(held->RepeatCount(), 0);
    // Ends the press that the host still has in progress.
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, Centre(held));
}

TEST_F(TouchKeys, ParameterKeysToggleOrHoldIt) {
    XParamDesc row = th::test::ParamRow("Arm", kXUnitOnOff, 0, 1);
    XNumericParam arm(&row);
    XParamDesc holdRow = th::test::ParamRow("Hold", kXUnitOnOff, 0, 1);
    XNumericParam hold(&holdRow);

    XMessage toggling(0);
    toggling.AddPointer("param", &arm);
    // Keys are momentary unless this style word says otherwise.
    toggling.AddString("style", "NotMomentary");
    XTouchKey* toggle = Make(toggling, XRect(10, 10, 60, 60), false);
    EXPECT_FALSE(toggle->IsMomentary());
    // The parameter changes at the press and the release leaves it alone. The click that follows
    // is a second press, which turns it from 1 back to 0.
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, Centre(toggle));
    EXPECT_EQ(arm.Value(), 1.0);
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, Centre(toggle));
    EXPECT_EQ(arm.Value(), 1.0);
    QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, Centre(toggle));
    EXPECT_EQ(arm.Value(), 0.0);

    XMessage momentary(0);
    momentary.AddPointer("param", &hold);
    XTouchKey* key = Make(momentary, XRect(100, 10, 150, 60), false);
    // A momentary key ties the parameter to the touch: 1 from press to release, then 0 again.
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, Centre(key));
    EXPECT_EQ(hold.Value(), 1.0);
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, Centre(key));
    EXPECT_EQ(hold.Value(), 0.0);

    // A disabled key is left to the control default.
    toggle->SetEnabled(false);
    // The parameter was left at 0, so a click that still worked would show up as 1.
    QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, Centre(toggle));
    EXPECT_EQ(arm.Value(), 0.0);
    // Without message or parameter a key only lights while held.
    XTouchKey* plain = Make(XMessage(0), XRect(10, 100, 60, 150), false);
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, Centre(plain));
    EXPECT_EQ(plain->Value(), 1);
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, Centre(plain));
    EXPECT_EQ(plain->Value(), 0);
}

}  // namespace
