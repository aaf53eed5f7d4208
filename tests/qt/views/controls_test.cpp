// Controls: binding to parameters, disable rules, stepping, default values, quiet changes
// coalesced into the idle update, invoker messages and the label message.
#include "qt/views/XControl.h"

#include <gtest/gtest.h>

#include <thread>

#include "FakeInput.h"
#include "ParamTestSupport.h"
#include "QtViewTestSupport.h"
#include "core/XApplication.h"
#include "models/XInputState.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "qt/views/XQtAppGlue.h"

namespace {

XQtApplication& App() {
    return th::test::FrameworkApp("controls");
}

XParamDesc IntDesc(const char* name, double min, double max, double def = 0) {
    return th::test::ParamRow(name, kXUnitInteger, min, max, def);
}

// Counts the value updates that reach the control.
class CountingControl : public XControl {
public:
    void SetValue(int v) override {
        ++setCalls;
        XControl::SetValue(v);
    }
    int setCalls = 0;
};

class Controls : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        XView::ResetTemplateDefaults();
        SetInputSource(&input);
    }
    void TearDown() override { SetInputSource(nullptr); }
    th::test::FakeInput input;
};

TEST_F(Controls, BoundControlsTakeTheirValueInSteps) {
    const XParamDesc desc = IntDesc("level", 0, 3);
    XNumericParam level(&desc);
    level.SetValue(2, false);
    XControl c;
    c.SetFrame(XRect(0, 0, 100, 20));
    EXPECT_EQ(c.StepCount(), 100u);
    c.SetParam(&level);
    EXPECT_EQ(c.Param(), &level);
    EXPECT_EQ(c.Value(), 50);  // 100 * 2 / 4
    level.SetValue(3, true);
    EXPECT_EQ(c.Value(), 75);
    c.SetParam(nullptr);
    EXPECT_EQ(c.Value(), 0);
    level.SetValue(1, true);
    EXPECT_EQ(c.Value(), 0);

    // A parameter without steps (an integer range with a negative maximum) gives 0, not a
    // division by zero.
    const XParamDesc broken = IntDesc("broken", 0, -5);
    XNumericParam none(&broken);
    ASSERT_EQ(none.StepCount(), 0u);
    EXPECT_EQ(c.StepsFromParam(&none), 0);
    c.SetParam(&none);
    EXPECT_EQ(c.Value(), 0);
    c.SetParam(nullptr);
}

TEST_F(Controls, SteppingWrapsTwoStateControlsAndStopsOthers) {
    struct Case {
        int width, start, step, expected;
    };
    const Case cases[] = {
        {1, 1, 1, 0}, {1, 0, -1, 1}, {100, 98, 5, 100}, {100, 3, -5, 0}, {100, 50, 0, 50}, {100, 50, -7, 43},
    };
    for (const Case& k : cases) {
        XControl c;
        c.SetFrame(XRect(0, 0, k.width, 1));
        c.SetValue(k.start);
        c.StepBy(k.step);
        EXPECT_EQ(c.Value(), k.expected) << k.width << " " << k.start << " " << k.step;
    }
}

TEST_F(Controls, DisableRulesFromTemplates) {
    const XParamDesc desc = IntDesc("mode", 0, 9);
    XNumericParam mode(&desc);
    mode.SetValue(0, false);
    {
        XControl c;
        XMessage attrs(0);
        attrs.AddPointer("disableparam", &mode);
        c.Configure(attrs);
        EXPECT_FALSE(c.IsEnabled());  // no "disableVals": disabled while 0
        mode.SetValue(2, true);
        EXPECT_TRUE(c.IsEnabled());
    }
    {
        XControl c;
        XMessage attrs(0);
        attrs.AddPointer("disableparam", &mode);
        attrs.AddString("disableVals", "1, 3,x,4");
        c.Configure(attrs);
        ASSERT_NE(c.DisableValues(), nullptr);
        EXPECT_EQ(*c.DisableValues(), (std::vector<int32>{1, 3}));
        for (int v : {0, 1, 2, 3, 4}) {
            mode.SetValue(v, true);
            EXPECT_EQ(c.IsEnabled(), v != 1 && v != 3) << v;
        }
        c.SetEnabled(false);
        mode.SetValue(0, true);
        EXPECT_FALSE(c.IsEnabled());
        c.SetEnabled(true);
    }
    // The disable parameter going away leaves the control's own flag.
    auto* temporary = new XNumericParam(&desc);
    temporary->SetValue(0, false);
    XControl c;
    c.SetDisableParam(temporary);
    c.AddDisableValue(0);
    EXPECT_FALSE(c.IsEnabled());
    delete temporary;
    EXPECT_EQ(c.DisableParam(), nullptr);
    EXPECT_TRUE(c.IsEnabled());
}

TEST_F(Controls, StyleWordsMessagesAndParameterPaths) {
    const XParamDesc desc = IntDesc("gain", 0, 10, 7);
    XNumericParam gain(&desc);
    ASSERT_TRUE(gain.Register("test\\controls\\gain"));
    XControl c;
    XMessage attrs(0);
    attrs.AddString("param", "TEST\\Controls\\Gain");
    attrs.AddString("style", "NoTouch, softfocus");
    attrs.AddString("style", "inputdisabled,disabled");
    attrs.AddInt32("message", 4711);
    attrs.AddString("messageArgs", "channel=3,name=left,mask=ff");
    attrs.AddFloat("paramDelta", 0.25f);
    c.Configure(attrs);
    EXPECT_EQ(c.Param(), &gain);
    EXPECT_FALSE(c.TapRequest());
    EXPECT_TRUE(c.SoftFocus());
    EXPECT_TRUE(c.InputDisabled());
    EXPECT_FALSE(c.EnabledFlag());
    EXPECT_FLOAT_EQ(c.ParamDelta(), 0.25f);
    ASSERT_NE(c.Message(), nullptr);
    EXPECT_EQ(c.Message()->What(), 4711);
    EXPECT_EQ(c.Message()->GetInt32("channel"), 3);
    EXPECT_STREQ(c.Message()->GetString("name"), "left");
    EXPECT_EQ(c.Message()->GetInt32("mask"), 255);

    // A command replaces the message.
    XMessage cmd(0);
    cmd.AddString("command", "quit");
    c.Configure(cmd);
    EXPECT_EQ(c.Message()->What(), kXMsgRunCommand);
    EXPECT_STREQ(c.Message()->GetString("commandname"), "quit");
}

TEST_F(Controls, ControlPressSetsTheDefaultAndTheWheelSteps) {
    const XParamDesc desc = IntDesc("pan", 0, 100, 40);
    XNumericParam pan(&desc);
    pan.SetValue(10, false);
    XControl c;
    c.SetFrame(XRect(0, 0, 101, 10));
    c.SetParam(&pan);
    EXPECT_TRUE(c.MouseDown(XPoint(1, 1), 1));
    EXPECT_EQ(pan.Value(), 10);
    input.control = true;
    c.MouseDown(XPoint(1, 1), 1);
    EXPECT_EQ(pan.Value(), 40);
    input.control = false;
    c.MouseWheel(XPoint(1, 1), 120);
    EXPECT_EQ(pan.Value(), 55);
    input.alt = true;
    c.MouseWheel(XPoint(1, 1), -120);
    EXPECT_EQ(pan.Value(), 53);
    input.alt = false;
    // A disabled control does not act.
    c.SetEnabled(false);
    input.control = true;
    c.MouseDown(XPoint(1, 1), 1);
    EXPECT_EQ(pan.Value(), 53);
    input.control = false;
    c.SetParam(nullptr);
}

TEST_F(Controls, QuietChangesCoalesceIntoOneIdleUpdate) {
    const XParamDesc desc = IntDesc("meter", 0, 99);
    XNumericParam meter(&desc);
    CountingControl c;
    c.SetFrame(XRect(0, 0, 100, 10));
    c.SetParam(&meter);
    c.setCalls = 0;
    for (int i = 1; i <= 50; ++i) meter.SetValueQuietly(i, true);
    EXPECT_EQ(c.setCalls, 0);
    EXPECT_TRUE(c.IsPending());
    EXPECT_EQ(XControl::PendingCount(), 1);
    XControl::FlushPendingUpdates();
    EXPECT_EQ(c.setCalls, 1);
    EXPECT_EQ(c.Value(), 50);
    EXPECT_FALSE(c.IsPending());

    // From another thread the control is only queued.
    std::thread t([&] {
        for (int i = 0; i < 20; ++i) meter.SetValueQuietly(60 + i, true);
    });
    t.join();
    EXPECT_EQ(XControl::PendingCount(), 1);
    XControl::FlushPendingUpdates();
    EXPECT_EQ(c.setCalls, 2);
    EXPECT_EQ(c.Value(), 79);

    // Ordinary changes update at once, every time.
    c.setCalls = 0;
    for (int i = 0; i < 50; ++i) meter.SetValue(i, true);
    EXPECT_EQ(c.setCalls, 50);
    EXPECT_EQ(XControl::PendingCount(), 0);

    // A hidden control is not queued.
    c.SetVisible(false);
    meter.SetValueQuietly(5, true);
    EXPECT_EQ(XControl::PendingCount(), 0);
    c.SetVisible(true);

    // A control destroyed while queued is dropped from the list.
    auto* gone = new XControl();
    gone->SetParam(&meter);
    meter.SetValueQuietly(7, true);
    EXPECT_EQ(XControl::PendingCount(), 2);
    delete gone;
    EXPECT_EQ(XControl::PendingCount(), 1);
    XControl::FlushPendingUpdates();
    c.SetParam(nullptr);
}

struct Catcher : XHandler {
    Catcher() : XHandler("catcher") {}
    void MessageReceived(XMessage* m) override {
        what = m->What();
        source = m->GetPointer("source");
        value = m->GetInt32("value");
        sources = m->CountItems(kXTypePointer, "source");
        hasWidget = m->FindField("pWidget", kXTypePointer) != nullptr;
    }
    int32 what = 0, value = -1, sources = 0;
    void* source = nullptr;
    bool hasWidget = false;
};

TEST_F(Controls, InvokeSendsTheControlAndItsValue) {
    Catcher catcher;
    App().AddHandler(&catcher);
    XControl c;
    EXPECT_EQ(c.Invoke(), kXErrFailed);
    EXPECT_EQ(kXOk, c.SetMessage(new XMessage(777)));
    EXPECT_EQ(kXOk, c.SetTarget(&catcher, &App()));
    c.SetValue(12);
    EXPECT_EQ(c.Invoke(), kXOk);
    for (int i = 0; i < 5 && catcher.what == 0; ++i) App().DispatchOnce(false);
    EXPECT_EQ(catcher.what, 777);
    EXPECT_EQ(catcher.value, 12);
    EXPECT_EQ(catcher.source, static_cast<XHandler*>(&c));
    EXPECT_EQ(catcher.sources, 2);
    EXPECT_TRUE(catcher.hasWidget);
    App().RemoveHandler(&catcher);
}

TEST_F(Controls, LabelMessageRelabels) {
    XControl c;
    XMessage m(kXMsgLabel);
    m.AddString("label", "Volume");
    c.MessageReceived(&m);
    EXPECT_EQ(c.Label(), QString("Volume"));
    EXPECT_STREQ(c.metaObject()->className(), "XView");
}

}  // namespace
