/*
 * Keeps a control's displayed step in line with its bound parameter. Mouse input here changes the
 * parameter, not the displayed step; the change comes back through Notify, which queues the
 * control, or through ParamChanged, which calls SetValue. SetValue repaints only when the model
 * asks for it. Parameter values become steps in StepsFromParam, whose range follows the control's
 * pixel size.
 */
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
    model_.Binding().Release(this);
}

void XControl::SetEnabled(bool enabled) {
    if (model_.TakeEnabled(enabled)) InvalidateBounds();
}

bool XControl::IsEnabled() {
    return model_.IsEnabled();
}

void XControl::SetValue(int32 value) {
    if (IsQuitting()) return;
    if (model_.TakeValue(value, isVisible())) InvalidateBounds();
}

void XControl::StepBy(int32 steps) {
    if (steps == 0) return;
    SetValue(XParamBinding::WrapStep(model_.Value(), steps, StepCount()));
}

uint32 XControl::StepCount() {
    // The longer side sets the resolution, one step per pixel: a control of 40 by 120 has 120
    // steps, so resizing changes what a step value means.
    return static_cast<uint32>(std::max(getWidth(), getHeight()));
}

int32 XControl::StepsFromParam(XParam* param) {
    return XParamBinding::StepsFromParam(param, StepCount());
}

float XControl::StepScale() {
    return model_.StepScale(StepCount(), IsShiftDown());
}

void XControl::SetParam(XParam* param) {
    // When Bind returns false the displayed value stays untouched. Unbinding resets it to 0, while
    // a newly bound parameter's value is not read here.
    if (!model_.Binding().Bind(param, this, ShowParam())) return;
    if (!param) SetValue(0);
}

void XControl::SetDisableParam(XParam* param) {
    model_.Binding().BindDisable(param, this);
}

void XControl::Attached() {
    // A target set before attachment is kept; the root view is only the fallback for an invalid
    // messenger.
    XView::Attached();
    // Attached: the root view is in its window's looper.
    if (!Messenger().IsValid()) (void)SetTarget(RootView(), nullptr);
    SetValue(StepsFromParam(Param()));
}

void XControl::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    model_.Configure(attrs, *this, *this);
}

bool XControl::MouseDown(const XPoint& p, int32 button) {
    if (!IsEnabled() || model_.InputDisabled()) return XView::MouseDown(p, button);
    XParam* param = Param();
    if (button == 1 && IsControlDown() && param) param->SetValueApproved(param->DefaultValue(), true);
    if (button == 2) return ShowContextMenu(p);
    return true;
}

bool XControl::MouseWheel(const XPoint& p, int32 delta) {
    XParam* param = Param();
    if (!IsEnabled() || !param) return XView::MouseWheel(p, delta);
    if (delta == 0) return true;
    // Only the sign of delta counts: -3 and -120 both move the parameter 15 steps down, or 2 with
    // Alt held.
    const int32 steps = IsAltDown() ? 2 : 15;
    param->StepBy(delta < 0 ? -steps : steps, true);
    return true;
}

void XControl::SetFocus(bool on) {
    XView::SetFocus(on);
    if (!model_.SoftFocus()) return;
    if (XApplication* app = GetApplication()) {
        XMessage m(kXMsgSoftFocus);
        m.AddPointer("pParam", Param());
        if (app->PostMessage(&m) != kXOk) LogPrintf("XControl: the soft focus could not be posted");
    }
}

void XControl::Show() {
    XView::Show();
    // Notify drops parameter changes while the control is hidden, so the current value has to be
    // fetched here.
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
        // The base class must hear of the change too when the same parameter also governs showing.
        if (source == ShowParam()) XView::ParamChanged(code, source, userData);
        return;
    }
    if (change && source == model_.Binding().DisableParam() && model_.Binding().DisableValues()) {
        if (isVisible()) {
            // A transparent control shows its parent behind it, so the parent has to redraw that
            // area first.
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
        // For this code, source is the parameter to bind next, not one already bound.
        SetParam(source);
        return;
    }
    if (code == kXParamGoingAway) {
        // The departing parameter can fill several roles at once, so each is tested on its own
        // rather than stopping at the first match.
        if (source == Param()) SetParam(nullptr);
        model_.Binding().ForgetDisable(source);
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
    // The extra fields go into a copy; added to the stored message, they would pile up with each
    // invocation.
    XMessage copy(*source);
    copy.AddPointer("source", static_cast<XView*>(this));
    copy.AddInt32("value", model_.Value());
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
