// The touch key on JUCE: its keyword and flags, a held key's message at the touch and its
// repeats every 80 ms from 400 ms on, the release stopping them (inside or outside), a
// momentary and a toggling key bound to a parameter, the Caps Lock key shifting typed
// keys, and presses left to the button.
#include "juce/widgets/XTouchKey.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "JuceWidgetTestSupport.h"
#include "ParamTestSupport.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "juce/views/XKeys.h"

namespace {

using th::test::Dispatch;
using Clock = std::chrono::steady_clock;

class JuceTouchKey : public th::test::JuceWidgetTest {
protected:
    void SetUp() override {
        JuceWidgetTest::SetUp();
        row_ = th::test::ParamRow("Hold", kXUnitOnOff, 0, 1, 0, 2);
        param_ = std::make_unique<XNumericParam>(&row_);
    }
    void TearDown() override {
        JuceWidgetTest::TearDown();
        param_.reset();
    }
    XTouchKey* MakeKey(XMessage attrs = XMessage(0)) { return Make<XTouchKey>(attrs, XRect(10, 10, 50, 40)); }
    // Runs the application's pulses for ms milliseconds.
    static void RunFor(int ms) {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < until) {
            Dispatch(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    XParamDesc row_;
    std::unique_ptr<XNumericParam> param_;
};

TEST_F(JuceTouchKey, AHeldKeySendsAtOnceThenRepeatsFrom400Ms) {
    std::unique_ptr<XView> made(XView::CreateView("touchkey"));
    auto* keyword = dynamic_cast<XTouchKey*>(made.get());
    ASSERT_NE(keyword, nullptr);
    EXPECT_TRUE(keyword->IsTransparent());

    XTouchKey* key = MakeKey();
    EXPECT_TRUE(key->IsMomentary());
    EXPECT_TRUE(key->HasNoFocus());
    EXPECT_TRUE(key->IsRepeatClick());

    const auto touched = Clock::now();
    Press(key, 5, 5);
    EXPECT_TRUE(XTouchKey::IsTouchKeyHeld());
    EXPECT_EQ(key->Value(), 1);
    EXPECT_EQ(Sent(), 1);
    RunFor(250);
    if (Clock::now() - touched < std::chrono::milliseconds(390)) {
        EXPECT_EQ(Sent(), 1);
    }
    RunFor(750);
    // About (1000 - 400) / 80 + 1 repeats in a second; the pulses may run late on a busy
    // machine, never early.
    const int sent = Sent();
    const auto held = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - touched).count();
    EXPECT_GE(sent, 3);
    EXPECT_LE(sent, 1 + (held - 400) / 80 + 1);

    // A second touch while held changes nothing; the release outside the key still stops
    // the repeats and unlights it.
    Press(key, 6, 6);
    Release(key, 200, 200);
    EXPECT_FALSE(XTouchKey::IsTouchKeyHeld());
    EXPECT_EQ(key->Value(), 0);
    const int afterRelease = Sent();
    RunFor(300);
    EXPECT_EQ(Sent(), afterRelease);
    EXPECT_EQ(key->RepeatCount(), 0);
}

TEST_F(JuceTouchKey, BoundKeysHoldOrToggleTheirParameter) {
    // Momentary: 1 while touched, 0 after; no message, no repeats.
    XTouchKey* hold = MakeKey(Bound(param_.get()));
    Press(hold, 5, 5);
    EXPECT_EQ(param_->Value(), 1.0);
    RunFor(600);
    EXPECT_EQ(hold->RepeatCount(), 0);
    Release(hold, 5, 5);
    EXPECT_EQ(param_->Value(), 0.0);
    EXPECT_EQ(Sent(), 0);

    // "notmomentary": each touch toggles, the release keeps the value.
    XMessage attrs = Bound(param_.get());
    attrs.AddString("style", "notmomentary");
    XTouchKey* toggle = MakeKey(attrs);
    EXPECT_FALSE(toggle->IsMomentary());
    for (double want : {1.0, 0.0, 1.0}) {
        Press(toggle, 5, 5);
        Release(toggle, 5, 5);
        EXPECT_EQ(param_->Value(), want);
    }
}

TEST_F(JuceTouchKey, TheCapsLockKeyShiftsTypedKeys) {
    XParamDesc row = th::test::ParamRow("caps", kXUnitOnOff, 0, 1, 0, 2);
    std::unique_ptr<XNumericParam> own;
    XParam* caps = FindParam("keyboard\\caps");
    if (!caps) {
        own = std::make_unique<XNumericParam>(&row);
        ASSERT_TRUE(own->Register("keyboard\\caps"));
        caps = own.get();
    }
    caps->SetValue(0, false);
    XMessage attrs = Bound(caps);
    attrs.AddString("style", "notmomentary");
    XTouchKey* capsKey = MakeKey(attrs);
    Press(capsKey, 5, 5);
    Release(capsKey, 5, 5);
    EXPECT_EQ(caps->Value(), 1.0);
    EXPECT_EQ(FrameworkModifiers(juce::ModifierKeys()), kXModShift);
    Press(capsKey, 5, 5);
    Release(capsKey, 5, 5);
    EXPECT_EQ(caps->Value(), 0.0);
    EXPECT_EQ(FrameworkModifiers(juce::ModifierKeys()), 0);
}

TEST_F(JuceTouchKey, OtherPressesAreTheButtons) {
    XTouchKey* key = MakeKey();
    Press(key, 5, 5, th::test::kRight);
    Release(key, 5, 5, th::test::kRight);
    EXPECT_FALSE(key->IsTouched());
    EXPECT_EQ(Sent(), 0);

    // A touch outside the key does nothing.
    Press(key, 100, 100);
    EXPECT_FALSE(key->IsTouched());
    EXPECT_FALSE(XTouchKey::IsTouchKeyHeld());

    key->SetEnabled(false);
    Press(key, 5, 5);
    EXPECT_FALSE(key->IsTouched());
    EXPECT_EQ(Sent(), 0);
}

}  // namespace
