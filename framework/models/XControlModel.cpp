// XControlModel: the control's state, template and parameter notifications.
#include "models/XControlModel.h"

#include "core/XApplication.h"
#include "core/XInvoker.h"
#include "core/XLog.h"
#include "core/XLooper.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "models/XShowRule.h"
#include "models/XTemplateParser.h"

// ---- control state -----------------------------------------------------------------------------

void XControlModel::Configure(const XMessage& attrs, XInvoker& invoker, XControlOperations& control) {
    // Looked up first but bound last, so the control's SetParam runs with the disable parameter,
    // the style flags and the parameter step already in place.
    XParam* bound = TemplateParam(attrs, "param");
    if (XParam* disable = TemplateParam(attrs, "disableparam")) {
        control.SetDisableParam(disable);
        binding_.ReadDisableValues(attrs);
    }

    const XControlStyle style = XControlStyle::Read(attrs);
    // The style words work one way: a template without them neither enables the control nor makes
    // it touchable again, and the flags below, once set, stay set.
    if (style.disabled) control.SetEnabled(false);
    if (style.noTouch) touchable_ = false;
    softFocus_ = softFocus_ || style.softFocus;
    inputDisabled_ = inputDisabled_ || style.inputDisabled;
    outputDisabled_ = outputDisabled_ || style.outputDisabled;
    ReadInvokerAttributes(invoker, attrs);

    float delta = 0.0f;
    if (attrs.FindFloat("paramDelta", &delta) == kXOk) paramDelta_ = delta;
    if (bound) control.SetParam(bound);
}

XParamChangeSteps XControlModel::ParamChange(int32 code, XParam* p, XParam* showParam, bool showing) {
    XParamChangeSteps steps;
    if (!p) return steps;
    if (code == kXParamRebind) {
        steps.bind = true;
        return steps;
    }
    if (code == kXParamGoingAway) {
        // Nothing is unbound here: the caller carries out the steps. Forgetting the disable
        // parameter below is the one change this method makes itself.
        steps.unbind = p == binding_.Param();
        // Forgotten before the control unbinds: one parameter both bound and disabling is
        // then let go like a bound one alone.
        binding_.ForgetDisable(p);
        steps.pass = p == showParam;
        return steps;
    }
    const bool change = code == kXParamChanged || code == kXParamChangedApproved;
    if (change && p == binding_.Param()) {
        steps.takeValue = true;
        // A parameter that is both bound and the show parameter has two jobs, so the view must
        // hear of the change as well.
        steps.pass = p == showParam;
        return steps;
    }
    // A parameter both bound and disabling was already answered above as the bound one. A change
    // of the disable parameter while the control is hidden, or without disable values, falls
    // through to the view.
    if (change && p == binding_.DisableParam() && binding_.DisableValues() && showing) {
        steps.redrawForDisable = true;
        return steps;
    }
    steps.pass = true;
    return steps;
}

bool XControlModel::TakeQuietChange(int32 code, XParam* p, bool showing, XPendingUpdate& pending) const {
    if ((code != kXParamChanged && code != kXParamChangedApproved) || !p || p != binding_.Param()) return false;
    // A hidden control queues nothing, yet the answer is still true, because the notification was
    // the bound parameter's.
    if (showing) pending.Queue();
    return true;
}

bool XControlModel::InvokeMessage(XMessage* message, XMessage* own, const void* source, const char* viewEntry,
                                  const void* view, XMessage& out) const {
    XMessage* from = message ? message : own;
    if (!from) return false;
    // The entries are added to the copy, so neither the caller's message nor the invoker's own
    // collects them from one send to the next.
    out = *from;
    out.AddPointer("source", source);
    out.AddInt32("value", value_);
    out.AddPointer(viewEntry, view);
    return true;
}

void XControlModel::PostSoftFocus() const {
    if (!softFocus_) return;
    if (XApplication* app = GetApplication()) {
        XMessage m(kXMsgSoftFocus);
        m.AddPointer("pParam", binding_.Param());
        if (app->PostMessage(&m) != kXOk) LogPrintf("XControl: the soft focus could not be posted");
    }
}

void XControlModel::ResetParamToDefault() const {
    if (XParam* param = binding_.Param()) param->SetValueApproved(param->DefaultValue(), true);
}

int32 XControlModel::WheelSteps(int32 delta, bool alt) {
    // Only the sign of delta counts, not its size: -120 without Alt gives -15, and -240 gives the
    // same. A delta of 0 counts as up.
    const int32 steps = alt ? 2 : 15;
    return delta < 0 ? -steps : steps;
}

bool XControlModel::TakeValue(int32 v, bool showing) {
    if (v == value_) return false;
    value_ = v;
    // The value can return to what is on screen before a redraw: drawn 5, set to 7, then back to 5
    // needs no drawing. While showing, drawnValue_ is left alone here and changes through
    // SetDrawnValue.
    if (v == drawnValue_) return false;
    if (showing) return true;
    drawnValue_ = v;
    return false;
}

float XControlModel::StepScale(uint32 stepCount, bool shift) const {
    XParam* param = binding_.Param();
    // Checked first, so the parameter's step count is read only when there is a parameter and
    // Shift is up.
    if (!param || shift) return 1.0f;
    return ControlStepScale(param->StepCount(), stepCount);
}

bool XControlModel::TakeEnabled(bool enabled) {
    if (enabled == enabled_) return false;
    enabled_ = enabled;
    return true;
}
