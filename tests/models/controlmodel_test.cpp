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
#include "core/XNumericParam.h"
#include "models/XControlModel.h"
#include "models/XParamBinding.h"

namespace {

// A control's operations that log each call and bind through the model, as both editions do.
class LoggingControl : public XHandler, public XControlOperations {
public:
    LoggingControl() : XHandler("control") {}
    // The call is logged before the model is asked, and "redraw" follows only when the model
    // reports a change. The log can thus tell a call from its effect.
    void SetEnabled(bool enabled) override {
        log.push_back(enabled ? "enable" : "disable");
        if (model.TakeEnabled(enabled)) log.push_back("redraw");
    }
    // The control registers itself as the observer. Null is a valid argument and leaves the
    // control unbound, which is how a parameter going away is handled.
    void SetParam(XParam* p) override {
        log.push_back("param");
        model.Binding().Bind(p, this, nullptr);
    }
    void SetDisableParam(XParam* p) override {
        log.push_back("disableparam");
        model.Binding().BindDisable(p, this);
    }
    // Releasing here takes the control off the parameters' observer lists, so no parameter is left
    // pointing at a destroyed control. The parameters must therefore outlive the control.
    ~LoggingControl() override { model.Binding().Release(this); }

    XControlModel model;
    // Starts without a message; Configure gives it one when the template has a "message" field.
    XInvoker invoker{nullptr};
    std::vector<std::string> log;
};

// Whatever the order of the template's fields, the disabling parameter is set first, then the
// style is applied, and the bound parameter comes last. Here "param" is added first and still
// arrives last.
TEST(ControlModel, ATemplateReachesTheControlInOrder) {
    XParamDesc desc;
    desc.max = 5;
    desc.steps = 6;
    // Declared outside the loop so that both outlive the control made for each case, whose
    // destructor still reaches them.
    XNumericParam bound(&desc), disable(&desc);
    struct Case {
        const char* what;
        bool withParam, withDisable;
        const char* style;
        std::vector<std::string> log;
    } cases[] = {
        {"nothing", false, false, nullptr, {}},
        {"all of it", true, true, "disabled", {"disableparam", "disable", "redraw", "param"}},
        {"a parameter only", true, false, "", {"param"}},
        {"the style only", false, false, "Disabled", {"disable", "redraw"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a new control, because flags and bindings from an earlier template would
        // stay.
        LoggingControl control;
        XMessage attrs;
        // Fields are added only when the case asks for them: a missing field must cause no call at
        // all, not a call with null.
        if (c.withParam) attrs.AddPointer("param", &bound);
        if (c.withDisable) {
            attrs.AddPointer("disableparam", &disable);
            // The list is text, split at the commas into the values that disable the control.
            attrs.AddString("disableVals", "2,3");
        }
        if (c.style) attrs.AddString("style", c.style);
        control.model.Configure(attrs, control.invoker, control);
        EXPECT_EQ(control.log, c.log);
        EXPECT_EQ(control.model.Binding().Param(), c.withParam ? &bound : nullptr);
        EXPECT_EQ(control.model.Binding().DisableParam(), c.withDisable ? &disable : nullptr);
        if (c.withDisable) {
            // 3 is the second entry of "2,3", so a parser that stopped after the first would fail
            // here.
            disable.SetValue(3, false);
            EXPECT_TRUE(control.model.Binding().IsDisabledByParam());
        }
    }
}

TEST(ControlModel, StyleFlagsAndParamDeltaAccumulate) {
    LoggingControl control;
    XMessage first;
    // The blanks around the words and the comma have to be dropped for either flag to be found.
    first.AddString("style", " softfocus , notouch");
    first.AddFloat("paramDelta", 0.25f);
    first.AddInt32("message", 1234);
    control.model.Configure(first, control.invoker, control);
    EXPECT_TRUE(control.model.SoftFocus());
    EXPECT_FALSE(control.model.Touchable());
    EXPECT_FALSE(control.model.InputDisabled());
    EXPECT_FLOAT_EQ(control.model.ParamDelta(), 0.25f);
    // An assert, because the next line reads through the pointer.
    ASSERT_NE(control.invoker.Message(), nullptr);
    EXPECT_EQ(control.invoker.Message()->What(), 1234);

    // A second template adds flags and never clears them; without "paramDelta" the step stays.
    XMessage second;
    second.AddString("style", "inputDisabled");
    // A second entry under the same field name: Configure has to walk all "style" strings, not
    // just the first, and ignore case.
    second.AddString("style", "OUTPUTDISABLED");
    control.model.Configure(second, control.invoker, control);
    EXPECT_TRUE(control.model.SoftFocus());
    EXPECT_FALSE(control.model.Touchable());
    EXPECT_TRUE(control.model.InputDisabled());
    EXPECT_TRUE(control.model.OutputDisabled());
    EXPECT_FLOAT_EQ(control.model.ParamDelta(), 0.25f);
    // These words and the step are kept in the model alone, so none of the control's own
    // operations is called.
    EXPECT_TRUE(control.log.empty());
}

TEST(ControlModel, ValueAndEnabledRules) {
    struct Step {
        int32 value;
        bool showing;
        bool redraw;
        // The drawn value is kept apart from the current one. Nothing draws in this test, so it
        // moves only when a value is taken while hidden: it stays 0 while 5 is shown, then becomes
        // 7.
        int32 drawnAfter;
    } steps[] = {
        {0, true, false, 0},   // the value it has: nothing
        {5, true, true, 0},    // new and shown: redrawn, drawn later
        {5, true, false, 0},   // unchanged
        {0, true, false, 0},   // back to the drawn value: no redraw
        {7, false, false, 7},  // hidden: counts as drawn at once
        {7, true, false, 7},  {8, true, true, 7},
    };
    // One model runs through all the steps, so each row starts from the state the row before left
    // and the rows cannot be reordered.
    XControlModel model;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.value);
        // A redraw is asked for only when the value is new, differs from the drawn one and the
        // control shows. After 5, going back to 0 needs none, because 0 is what was last drawn.
        EXPECT_EQ(model.TakeValue(s.value, s.showing), s.redraw);
        EXPECT_EQ(model.Value(), s.value);
        EXPECT_EQ(model.DrawnValue(), s.drawnAfter);
    }

    XParamDesc desc;
    desc.max = 1;
    desc.steps = 2;
    XNumericParam disable(&desc);
    XHandler observer("observer");
    // A model starts enabled, so enabling it again is no change and asks for no redraw.
    EXPECT_FALSE(model.TakeEnabled(true));
    EXPECT_TRUE(model.IsEnabled());
    model.Binding().BindDisable(&disable, &observer);
    model.Binding().AddDisableValue(1);
    disable.SetValue(1, false);
    // Being enabled takes both the control's own flag and a disabling parameter that is not at one
    // of its values. At 1 the parameter disables the control while the flag stays true, so leaving
    // 1 brings the control back without touching the flag.
    EXPECT_FALSE(model.IsEnabled());
    EXPECT_TRUE(model.EnabledFlag());
    disable.SetValue(0, false);
    EXPECT_TRUE(model.IsEnabled());
    // The parameter is at 0 by now, so only the flag turns the control off here.
    EXPECT_TRUE(model.TakeEnabled(false));
    EXPECT_FALSE(model.IsEnabled());
    // The observer and the parameter are destroyed before the model, so the binding is undone
    // while all three still exist.
    model.Binding().Release(&observer);
}

TEST(ControlModel, StepScaleFollowsTheBoundParameter) {
    XParamDesc desc;
    desc.max = 99;
    desc.steps = 100;
    XNumericParam p(&desc);
    XHandler observer("observer");
    XControlModel model;
    // With nothing bound there is no step count to scale by, and the factor is 1.
    EXPECT_FLOAT_EQ(model.StepScale(50, false), 1.0f);
    model.Binding().Bind(&p, &observer, nullptr);
    // The factor is the step count over the length: 100 steps over 50 give 2, and over 100 give 1.
    // It uses the 100 steps, not the maximum of 99, which would give 1.98.
    EXPECT_FLOAT_EQ(model.StepScale(50, false), 2.0f);
    // With the second argument true the factor stays 1, though the length of 50 would give 2.
    EXPECT_FLOAT_EQ(model.StepScale(50, true), 1.0f);
    EXPECT_FLOAT_EQ(model.StepScale(100, false), 1.0f);
    model.Binding().Release(&observer);
}

// Does what the model answers, as a control does, logging each step.
void ApplySteps(const XParamChangeSteps& steps, int32 code, XParam* p, XParam* bound, LoggingControl& control,
                std::vector<std::string>& log) {
    // The answers are separate flags, not one choice, so several may apply to one notification: an
    // approved change of a shown parameter both takes the value and passes the code on.
    if (steps.bind) control.SetParam(p);
    if (steps.unbind) control.SetParam(nullptr);
    // A value taken from a parameter other than the bound one is logged as "value?", which no case
    // expects, so it fails the comparison.
    if (steps.takeValue) log.push_back(p == bound ? "value" : "value?");
    if (steps.redrawForDisable) log.push_back("redraw");
    if (steps.pass) log.push_back("view " + std::to_string(code));
}

TEST(ControlModel, ParameterNotificationsReachTheControlAndTheView) {
    XParamDesc desc;
    desc.max = 5;
    desc.steps = 6;
    XNumericParam bound(&desc), disable(&desc), other(&desc);
    enum Which { kBound, kDisable, kOther, kNone };
    struct Case {
        const char* what;
        int32 code;
        Which which;
        // The second flag hands the bound parameter to the model as the one the view itself shows.
        // The view then gets the notification too, beside what the control does with it.
        bool showing, showIsBound;
        std::vector<std::string> log;
        bool boundAfter, disableAfter;
    } cases[] = {
        {"the bound one changes", kXParamChanged, kBound, true, false, {"value"}, true, true},
        {"approved, and it is shown too",
         kXParamChangedApproved,
         kBound,
         true,
         true,
         {"value", "view 1000001"},
         true,
         true},
        {"hidden, it still takes the value", kXParamChanged, kBound, false, false, {"value"}, true, true},
        {"the disable one changes", kXParamChanged, kDisable, true, false, {"redraw"}, true, true},
        {"the disable one, hidden", kXParamChanged, kDisable, false, false, {"view 1000000"}, true, true},
        {"another parameter", kXParamChanged, kOther, true, false, {"view 1000000"}, true, true},
        {"a rebind binds it", kXParamRebind, kOther, true, false, {"param"}, true, true},
        {"the bound one goes away", kXParamGoingAway, kBound, true, false, {"param"}, false, true},
        {"the shown bound one goes away", kXParamGoingAway, kBound, true, true, {"param", "view 1000006"}, false, true},
        {"the disable one goes away", kXParamGoingAway, kDisable, true, false, {}, true, false},
        {"another code", 42, kBound, true, false, {"view 42"}, true, true},
        {"no parameter", kXParamChanged, kNone, true, false, {}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoggingControl control;
        // Bound through the model rather than by SetParam, so the control's log is still empty
        // when the notification arrives.
        control.model.Binding().Bind(&bound, &control, nullptr);
        control.model.Binding().BindDisable(&disable, &control);
        control.model.Binding().AddDisableValue(2);
        std::vector<std::string> log;
        XParam* p = c.which == kBound ? &bound : c.which == kDisable ? &disable : c.which == kOther ? &other : nullptr;
        const XParamChangeSteps steps =
            control.model.ParamChange(c.code, p, c.showIsBound ? &bound : nullptr, c.showing);
        ApplySteps(steps, c.code, p, &bound, control, log);
        // Binding and unbinding are logged by the control, the rest in the local log. ApplySteps
        // does the binding first, so putting the control's log in front gives the true order.
        std::vector<std::string> all = control.log;
        all.insert(all.end(), log.begin(), log.end());
        EXPECT_EQ(all, c.log);
        // After a rebind the case's flag cannot tell which parameter is bound, so the new one is
        // checked for by address.
        if (c.code == kXParamRebind) {
            EXPECT_EQ(control.model.Binding().Param(), &other);
        } else {
            EXPECT_EQ(control.model.Binding().Param(), c.boundAfter ? &bound : nullptr);
        }
        EXPECT_EQ(control.model.Binding().DisableParam(), c.disableAfter ? &disable : nullptr);
        // A going-away case leaves the control observing a parameter that in truth stays:
        // the control goes before the parameters do.
        for (XParam* q : {&bound, &disable, &other})
            for (int32 n = q->CountObservers(); n > 0; --n) q->RemoveObserver(&control);
    }
}

// Counts its refreshes, so that a test can tell an update that was queued from one that was also
// run.
class CountingPending : public XPendingUpdate {
public:
    void RefreshFromParam() override { ++refreshed; }
    int refreshed = 0;
};

// Taking a change and queueing a refresh are separate answers: a hidden control takes the change
// but queues nothing, while another parameter, a null one or a going-away code is not taken at
// all.
TEST(ControlModel, QuietChangesOfTheBoundParameterQueueAShowingControl) {
    XParamDesc desc;
    XNumericParam bound(&desc), other(&desc);
    XHandler observer("observer");
    XControlModel model;
    model.Binding().Bind(&bound, &observer, nullptr);
    struct Case {
        int32 code;
        XParam* p;
        bool showing, taken, queued;
    } cases[] = {
        {kXParamChanged, &bound, true, true, true},     {kXParamChangedApproved, &bound, true, true, true},
        {kXParamChanged, &bound, false, true, false},   {kXParamChanged, &other, true, false, false},
        {kXParamGoingAway, &bound, true, false, false}, {kXParamChanged, nullptr, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        CountingPending pending;
        EXPECT_EQ(model.TakeQuietChange(c.code, c.p, c.showing, pending), c.taken);
        EXPECT_EQ(pending.IsQueued(), c.queued);
        // Flushed within the loop, while the pending object still exists. A queued update must run
        // exactly once and one that was not queued must not run.
        XPendingUpdate::FlushAll();
        EXPECT_EQ(pending.refreshed, c.queued ? 1 : 0);
    }
    model.Binding().Release(&observer);
}

TEST(ControlModel, TheMessageSentCarriesSourceValueAndView) {
    XControlModel model;
    (void)model.TakeValue(7, false);
    XMessage given(11), own(22);
    given.AddString("kept", "yes");
    int source = 0, view = 0;
    XMessage out;
    // The message passed in wins over the control's own, so 11 is sent and not 22. The source,
    // value and view are added to the copy in out.
    ASSERT_TRUE(model.InvokeMessage(&given, &own, &source, "pWidget", &view, out));
    EXPECT_EQ(out.What(), 11);
    EXPECT_STREQ(out.GetString("kept"), "yes");
    EXPECT_EQ(out.GetInt32("value"), 7);
    void* pointer = nullptr;
    ASSERT_EQ(out.FindPointer("source", &pointer), kXOk);
    EXPECT_EQ(pointer, &source);
    ASSERT_EQ(out.FindPointer("pWidget", &pointer), kXOk);
    EXPECT_EQ(pointer, &view);
    int32 unused = 0;
    EXPECT_NE(given.FindInt32("value", &unused), kXOk);  // the given message stays as it was

    XMessage fromOwn;
    // With no message passed in, the control's own is used. The caller chooses the field name for
    // the view, here "pView" instead of "pWidget".
    ASSERT_TRUE(model.InvokeMessage(nullptr, &own, &source, "pView", &view, fromOwn));
    EXPECT_EQ(fromOwn.What(), 22);
    ASSERT_EQ(fromOwn.FindPointer("pView", &pointer), kXOk);
    XMessage none;
    // With neither message there is nothing to send, and the false result tells the caller so.
    EXPECT_FALSE(model.InvokeMessage(nullptr, nullptr, &source, "pView", &view, none));
}

TEST(ControlModel, WheelStepsAndTheDefaultOnAControlClick) {
    struct Case {
        int32 delta;
        bool alt;
        int32 steps;
    } cases[] = {{120, false, 15}, {-120, false, -15}, {1, true, 2}, {-1, true, -2}, {0, false, 15}};
    // Only the sign of the delta counts, not its size: it gives 15 steps, or 2 with the second
    // argument true. A delta of 0 counts as upwards and gives 15.
    for (const Case& c : cases) EXPECT_EQ(XControlModel::WheelSteps(c.delta, c.alt), c.steps) << c.delta;

    XParamDesc desc;
    desc.max = 10;
    desc.steps = 11;
    desc.defaultValue = 4;
    XNumericParam p(&desc);
    LoggingControl control;
    control.model.ResetParamToDefault();  // nothing bound: nothing happens
    control.model.Binding().Bind(&p, &control, nullptr);
    // Moved off the default of 4 first, so that the reset has something to change.
    p.SetValue(9, false);
    control.model.ResetParamToDefault();
    EXPECT_EQ(p.Value(), 4.0);
}

}  // namespace
