#include "juce/XControl.h"

#include <cstdlib>
#include <string>

#include "core/XApplication.h"
#include "core/XInputState.h"
#include "core/XLog.h"
#include "core/XLooper.h"
#include "core/XParam.h"
#include "core/XTemplateParser.h"
#include "core/XThreads.h"

inline namespace juce_edition {

XControl::XControl() : XInvoker(nullptr) {}

XControl::~XControl() {
    Withdraw();
    binding_.Release(this);
}

void XControl::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    InvalidateBounds();
}

bool XControl::IsEnabled() {
    return binding_.IsDisabledByParam() ? false : enabled_;
}

void XControl::SetValue(int32 value) {
    if (IsQuitting() || value == value_) return;
    value_ = value;
    if (value == drawnValue_) return;
    if (isVisible())
        InvalidateBounds();
    else
        drawnValue_ = value;
}

void XControl::StepBy(int32 steps) {
    if (steps == 0) return;
    SetValue(XParamBinding::WrapStep(value_, steps, StepCount()));
}

uint32 XControl::StepCount() {
    return static_cast<uint32>(std::max(getWidth(), getHeight()));
}

int32 XControl::StepsFromParam(XParam* param) {
    return XParamBinding::StepsFromParam(param, StepCount());
}

float XControl::StepScale() {
    XParam* param = Param();
    if (!param || IsShiftDown()) return 1.0f;
    return ControlStepScale(param->StepCount(), StepCount());
}

void XControl::SetParam(XParam* param) {
    if (!binding_.Bind(param, this, ShowParam())) return;
    if (!param) SetValue(0);
}

void XControl::SetDisableParam(XParam* param) {
    binding_.BindDisable(param, this);
}

void XControl::Attached() {
    XView::Attached();
    // Attached: the root view is in its window's looper.
    if (!Messenger().IsValid()) (void)SetTarget(RootView(), nullptr);
    SetValue(StepsFromParam(Param()));
}

void XControl::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    XParam* bound = TemplateParam(attrs, "param");
    if (XParam* disable = TemplateParam(attrs, "disableparam")) {
        SetDisableParam(disable);
        binding_.ReadDisableValues(attrs);
    }

    const XControlStyle style = XControlStyle::Read(attrs);
    if (style.disabled) SetEnabled(false);
    if (style.noTouch) touchable_ = false;
    softFocus_ = softFocus_ || style.softFocus;
    inputDisabled_ = inputDisabled_ || style.inputDisabled;
    outputDisabled_ = outputDisabled_ || style.outputDisabled;
    ReadInvokerAttributes(*this, attrs);

    float step = 0.0f;
    if (attrs.FindFloat("paramDelta", &step) == kXOk) paramStep_ = step;
    if (bound) SetParam(bound);
}

bool XControl::MouseDown(const XPoint& p, int32 button) {
    if (!IsEnabled() || inputDisabled_) return XView::MouseDown(p, button);
    XParam* param = Param();
    if (button == 1 && IsControlDown() && param) param->SetValueApproved(param->DefaultValue(), true);
    if (button == 2) return ShowContextMenu(p);
    return true;
}

bool XControl::MouseWheel(const XPoint& p, int32 delta) {
    XParam* param = Param();
    if (!IsEnabled() || !param) return XView::MouseWheel(p, delta);
    if (delta == 0) return true;
    const int32 steps = IsAltDown() ? 2 : 15;
    param->StepBy(delta < 0 ? -steps : steps, true);
    return true;
}

void XControl::SetFocus(bool on) {
    XView::SetFocus(on);
    if (!softFocus_) return;
    if (XApplication* app = GetApplication()) {
        XMessage m(kXMsgSoftFocus);
        m.AddPointer("pParam", Param());
        if (app->PostMessage(&m) != kXOk) LogPrintf("XControl: the soft focus could not be posted");
    }
}

void XControl::Show() {
    XView::Show();
    if (Param()) SetValue(StepsFromParam(Param()));
}

void XControl::MessageReceived(XMessage* message) {
    if (message && message->What() == kXMsgLabel) {
        SetLabelTranslated(message->GetString("label"), 0);
        InvalidateBounds();
        return;
    }
    XView::MessageReceived(message);
}

void XControl::ParamChanged(int32 code, XParam* source, int32 userData) {
    if (!source) return;
    const bool change = code == kXParamChanged || code == kXParamChangedApproved;
    if (change && source == Param()) {
        SetValue(StepsFromParam(source));
        if (source == ShowParam()) XView::ParamChanged(code, source, userData);
        return;
    }
    if (change && source == binding_.DisableParam() && binding_.DisableValues()) {
        if (isVisible()) {
            if (IsTransparent() && ParentView())
                ParentView()->InvalidateRect(Frame());
            else
                InvalidateBounds();
            return;
        }
        XView::ParamChanged(code, source, userData);
        return;
    }
    if (code == kXParamRebind) {
        SetParam(source);
        return;
    }
    if (code == kXParamGoingAway) {
        if (source == Param()) SetParam(nullptr);
        binding_.ForgetDisable(source);
        if (source == ShowParam()) XView::ParamChanged(code, source, userData);
        return;
    }
    XView::ParamChanged(code, source, userData);
}

void XControl::Notify(int32 code, XParam* source, int32 userData) {
    if ((code == kXParamChanged || code == kXParamChangedApproved) && source && source == Param()) {
        if (isVisible()) Queue();
        return;
    }
    XView::Notify(code, source, userData);
}

XResult XControl::Invoke(XMessage* message) {
    XMessage* source = message ? message : Message();
    if (!source) return kXErrFailed;
    XMessage copy(*source);
    copy.AddPointer("source", static_cast<XView*>(this));
    copy.AddInt32("value", value_);
    copy.AddPointer("pView", RootView());
    return XInvoker::Invoke(&copy);
}

void XControl::RefreshFromParam() {
    SetValue(StepsFromParam(Param()));
}

void XControl::FlushPendingUpdates() {
    XPendingUpdate::FlushAll();
}

int32 XControl::PendingCount() {
    return XPendingUpdate::QueuedCount();
}

}  // namespace juce_edition
