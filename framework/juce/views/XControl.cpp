/*
 * Keeps a control's value, counted in steps, in line with the parameter it is bound to. The state
 * and most decisions sit in model_; the methods here pass it what the view knows, such as
 * visibility and modifier keys, and carry out what it answers. Parameter changes arrive through
 * ParamChanged, are converted by StepsFromParam and end in the virtual SetValue, so a subclass
 * that overrides SetValue or StepCount affects all these paths.
 */
#include "juce/views/XControl.h"

#include <cstdlib>
#include <string>

#include "core/XApplication.h"
#include "models/XInputState.h"
#include "core/XLooper.h"
#include "core/XParam.h"
#include "models/XTemplateParser.h"
#include "core/XThreads.h"
#include "editions/XJuceEdition.h"

inline namespace juce_edition {

XControl::XControl() : XInvoker(nullptr) {}

XControl::~XControl() {
    Withdraw();
    // Releases the parameters' hold on this control, so that they do not notify a deleted object.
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
    // The model takes the value and says whether a redraw is due.
    if (model_.TakeValue(value, isVisible())) InvalidateBounds();
}

void XControl::StepBy(int32 steps) {
    if (steps == 0) return;
    SetValue(XParamBinding::WrapStep(model_.Value(), steps, StepCount()));
}

uint32 XControl::StepCount() {
    // One step per pixel of the longer side: a control 20 wide and 100 high has 100 steps.
    // Subclasses override this where size is not the measure.
    return static_cast<uint32>(std::max(getWidth(), getHeight()));
}

int32 XControl::StepsFromParam(XParam* param) {
    return XParamBinding::StepsFromParam(param, StepCount());
}

float XControl::StepScale() {
    return model_.StepScale(StepCount(), IsShiftDown());
}

void XControl::SetParam(XParam* param) {
    if (!model_.Binding().Bind(param, this, ShowParam())) return;
    // Only unbinding resets the value; when Bind returns false, the value stays as it was.
    if (!param) SetValue(0);
}

void XControl::SetDisableParam(XParam* param) {
    model_.Binding().BindDisable(param, this);
}

void XControl::Attached() {
    // A target set before attachment is kept; the root view is only the default. The value is
    // worked out again at the end because the step count can depend on the control's size.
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
    // A control-click resets the parameter and still counts as handled.
    if (button == 1 && IsControlDown()) model_.ResetParamToDefault();
    if (button == 2) return ShowContextMenu(p);
    return true;
}

bool XControl::MouseWheel(const XPoint& p, int32 delta) {
    XParam* param = Param();
    if (!IsEnabled() || !param) return XView::MouseWheel(p, delta);
    if (delta == 0) return true;
    // The wheel steps the parameter, not the control's own value. A zero delta is consumed above
    // without a step.
    param->StepBy(XControlModel::WheelSteps(delta, IsAltDown()), true);
    return true;
}

void XControl::SetFocus(bool on) {
    XView::SetFocus(on);
    model_.PostSoftFocus();
}

void XControl::Show() {
    XView::Show();
    // Without a parameter the control keeps its own value when shown again.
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
    // The model only names the steps; their order here matters. Binding comes before taking the
    // value, because StepCount may ask the bound parameter, as the colour picker does.
    const XParamChangeSteps steps = model_.ParamChange(code, source, ShowParam(), isVisible());
    if (steps.bind) SetParam(source);
    if (steps.unbind) SetParam(nullptr);
    if (steps.takeValue) SetValue(StepsFromParam(source));
    if (steps.redrawForDisable) RedrawForDisable();
    if (steps.pass) XView::ParamChanged(code, source, userData);
}

void XControl::Notify(int32 code, XParam* source, int32 userData) {
    if (!model_.TakeQuietChange(code, source, isVisible(), *this)) XView::Notify(code, source, userData);
}

void XControl::RedrawForDisable() {
    // A transparent control shows what lies behind it, so the parent must repaint that area, given
    // by Frame in the parent's coordinates.
    if (IsTransparent() && ParentView())
        ParentView()->InvalidateRect(Frame());
    else
        InvalidateBounds();
}

XResult XControl::Invoke(XMessage* message) {
    XMessage copy;
    // The model fills the local copy, and that copy is what gets sent; when it declines, nothing
    // is sent.
    if (!model_.InvokeMessage(message, Message(), static_cast<XView*>(this), kJuceWindowField, RootView(), copy))
        return kXErrFailed;
    return XInvoker::Invoke(&copy);
}

void XControl::RefreshFromParam() {
    SetValue(StepsFromParam(Param()));
}

void XControl::FlushPendingUpdates() {
    // Static: this flushes the whole queue, not the updates of one control.
    XPendingUpdate::FlushAll();
}

int32 XControl::PendingCount() {
    return XPendingUpdate::QueuedCount();
}

}  // namespace juce_edition
