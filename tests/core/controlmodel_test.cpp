// The toolkit-free state of a control both editions share: the order in which a template
// reaches the control's own operations, the style flags and parameter step it keeps, the
// value and enabled rules, and the scale of a drag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/XHandler.h"
#include "core/XInvoker.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XParamBinding.h"

namespace {

// A control's operations that log each call and bind through the model, as both editions do.
class LoggingControl : public XHandler, public XControlOperations {
public:
    LoggingControl() : XHandler("control") {}
    void SetEnabled(bool enabled) override {
        log.push_back(enabled ? "enable" : "disable");
        // TakeEnabled stores the state and returns true when it changed, so "redraw" is logged
        // only for a real change.
        if (model.TakeEnabled(enabled)) log.push_back("redraw");
    }
    void SetParam(XParam* p) override {
        log.push_back("param");
        model.Binding().Bind(p, this, nullptr);
    }
    void SetDisableParam(XParam* p) override {
        log.push_back("disableparam");
        model.Binding().BindDisable(p, this);
    }
    // The parameters in these tests outlive the control, so the binding has to be released while
    // the control still exists.
    ~LoggingControl() override { model.Binding().Release(this); }

    XControlModel model;
    XInvoker invoker{nullptr};
    std::vector<std::string> log;
};

TEST(ControlModel, ATemplateReachesTheControlInOrder) {
    XParamDesc desc;
    desc.max = 5;
    desc.steps = 6;
    XNumericParam bound(&desc), disable(&desc);
    struct Case {
        const char* what;
        bool withParam, withDisable;
        const char* style;
        // The calls expected, in order. The disabling parameter comes first, then the enabled
        // state, and the control's own parameter last.
        std::vector<std::string> log;
    } cases[] = {
        {"nothing", false, false, nullptr, {}},
        {"all of it", true, true, "disabled", {"disableparam", "disable", "redraw", "param"}},
        {"a parameter only", true, false, "", {"param"}},
        {"the style only", false, false, "Disabled", {"disable", "redraw"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new control for each row starts with an empty log, no bindings and the enabled state,
        // so rows do not affect each other.
        LoggingControl control;
        XMessage attrs;
        if (c.withParam) attrs.AddPointer("param", &bound);
        if (c.withDisable) {
            attrs.AddPointer("disableparam", &disable);
            // The values at which the parameter disables the control, as a comma separated list.
            // Setting it to 3 below matches the second entry.
            attrs.AddString("disableVals", "2,3");
        }
        if (c.style) attrs.AddString("style", c.style);
        control.model.Configure(attrs, control.invoker, control);
        EXPECT_EQ(control.log, c.log);
        // Without a field in the template, the binding stays null.
        EXPECT_EQ(control.model.Binding().Param(), c.withParam ? &bound : nullptr);
        EXPECT_EQ(control.model.Binding().DisableParam(), c.withDisable ? &disable : nullptr);
        if (c.withDisable) {
            disable.SetValue(3, false);
            EXPECT_TRUE(control.model.Binding().IsDisabledByParam());
        }
    }
}

TEST(ControlModel, StyleFlagsAndParamDeltaAccumulate) {
    LoggingControl control;
    XMessage first;
    // Flags are separated by commas, and the spaces around them are ignored.
    first.AddString("style", " softfocus , notouch");
    first.AddFloat("paramDelta", 0.25f);
    first.AddInt32("message", 1234);
    control.model.Configure(first, control.invoker, control);
    EXPECT_TRUE(control.model.SoftFocus());
    EXPECT_FALSE(control.model.Touchable());
    EXPECT_FALSE(control.model.InputDisabled());
    EXPECT_FLOAT_EQ(control.model.ParamDelta(), 0.25f);
    // The invoker was built without a message, so this one comes from the number in the template.
    ASSERT_NE(control.invoker.Message(), nullptr);
    EXPECT_EQ(control.invoker.Message()->What(), 1234);

    // A second template adds flags and never clears them; without "paramDelta" the step stays.
    XMessage second;
    second.AddString("style", "inputDisabled");
    // Adds a second "style" field next to the first. Both are read, and upper case is accepted.
    second.AddString("style", "OUTPUTDISABLED");
    control.model.Configure(second, control.invoker, control);
    EXPECT_TRUE(control.model.SoftFocus());
    EXPECT_FALSE(control.model.Touchable());
    EXPECT_TRUE(control.model.InputDisabled());
    EXPECT_TRUE(control.model.OutputDisabled());
    EXPECT_FLOAT_EQ(control.model.ParamDelta(), 0.25f);
    // These flags are kept in the model alone: neither template made a call to the control's own
    // operations.
    EXPECT_TRUE(control.log.empty());
}

TEST(ControlModel, ValueAndEnabledRules) {
    // The steps run on one model, so each row starts from the state the row before it left. The
    // drawn value moves only in the hidden row, from 0 to 7, since nothing here reports a finished
    // drawing. That is why showing 8 at the end still leaves 7 as drawn.
    struct Step {
        int32 value;
        bool showing;
        bool redraw;
        int32 drawnAfter;
    } steps[] = {
        {0, true, false, 0},   // the value it has: nothing
        {5, true, true, 0},    // new and shown: redrawn, drawn later
        {5, true, false, 0},   // unchanged
        {0, true, false, 0},   // back to the drawn value: no redraw
        {7, false, false, 7},  // hidden: counts as drawn at once
        {7, true, false, 7},  {8, true, true, 7},
    };
    XControlModel model;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.value);
        EXPECT_EQ(model.TakeValue(s.value, s.showing), s.redraw);
        EXPECT_EQ(model.Value(), s.value);
        EXPECT_EQ(model.DrawnValue(), s.drawnAfter);
    }

    XParamDesc desc;
    desc.max = 1;
    desc.steps = 2;
    XNumericParam disable(&desc);
    XHandler observer("observer");
    // The model starts out enabled, so enabling it again reports no change.
    EXPECT_FALSE(model.TakeEnabled(true));
    EXPECT_TRUE(model.IsEnabled());
    model.Binding().BindDisable(&disable, &observer);
    model.Binding().AddDisableValue(1);
    disable.SetValue(1, false);
    // IsEnabled needs both the control's own flag and a parameter that is not at a disabling
    // value. At 1 the parameter blocks it while the flag stays true, so going back to 0 enables
    // the control without another call.
    EXPECT_FALSE(model.IsEnabled());
    EXPECT_TRUE(model.EnabledFlag());
    disable.SetValue(0, false);
    EXPECT_TRUE(model.IsEnabled());
    // Now the flag is off, which disables the control even though the parameter allows it.
    EXPECT_TRUE(model.TakeEnabled(false));
    EXPECT_FALSE(model.IsEnabled());
    // The observer is declared after the model and so is destroyed before it. Releasing here ends
    // the binding while both still exist.
    model.Binding().Release(&observer);
}

TEST(ControlModel, StepScaleFollowsTheBoundParameter) {
    XParamDesc desc;
    desc.max = 99;
    desc.steps = 100;
    XNumericParam p(&desc);
    XHandler observer("observer");
    XControlModel model;
    // Without a bound parameter the scale is 1.
    EXPECT_FLOAT_EQ(model.StepScale(50, false), 1.0f);
    model.Binding().Bind(&p, &observer, nullptr);
    // The parameter has 100 steps, so a length of 50 gives 100 / 50 = 2 and a length of 100 gives
    // 1. Passing true keeps the scale at 1 even for the short length.
    EXPECT_FLOAT_EQ(model.StepScale(50, false), 2.0f);
    EXPECT_FLOAT_EQ(model.StepScale(50, true), 1.0f);
    EXPECT_FLOAT_EQ(model.StepScale(100, false), 1.0f);
    model.Binding().Release(&observer);
}

}  // namespace
