// XControl: parameter binding, disable rules, stepping, invoking and the pending list.
#include "qt/views/XControl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/XApplication.h"
#include "models/XInputState.h"
#include "core/XLooper.h"
#include "core/XMessage.h"
#include "core/XMessenger.h"
#include "core/XParam.h"
#include "core/XString.h"
#include "models/XTemplateParser.h"
#include "editions/XQtEdition.h"

void XControl::ForEachStyleWord(const XMessage& attrs, const std::function<void(const char*)>& fn) {
    ForEachTemplateStyleWord(attrs, fn);
}

XControl::XControl() : XView(), XInvoker(nullptr) {
    if (XApplication* app = GetApplication()) (void)SetTarget(nullptr, app);  // the application's port is always open
}

XControl::~XControl() {
    // Done in the destructor body, while the control is still whole; its members and base classes
    // are destroyed only afterwards.
    model_.Binding().Release(this);
}

// ---- enabled state ----------------------------------------------------------------------------

bool XControl::IsDisabledByParam() const {
    return model_.Binding().IsDisabledByParam();
}

bool XControl::IsEnabled() {
    return model_.IsEnabled();
}

void XControl::SetEnabled(bool enabled) {
    if (model_.TakeEnabled(enabled)) InvalidateRect(Bounds(true));
}

void XControl::AddDisableValue(int v) {
    model_.Binding().AddDisableValue(v);
}

void XControl::ClearDisableValues() {
    model_.Binding().ClearDisableValues();
}

// ---- values -----------------------------------------------------------------------------------

void XControl::SetValue(int v) {
    if (model_.TakeValue(v, !IsHidden())) InvalidateRect(Bounds(true));
}

void XControl::StepBy(int n) {
    if (n == 0) return;
    // StepCount() is virtual, so a subclass with its own range, such as the colour picker, wraps
    // within that range.
    SetValue(XParamBinding::WrapStep(Value(), n, StepCount()));
}

unsigned XControl::StepCount() {
    const XRect f = Frame();
    // abs() keeps the count positive for a reversed frame. A frame from 10 to 110 across and 0 to
    // 20 down gives 100 steps.
    const int32 w = std::abs(f.right - f.left);
    const int32 h = std::abs(f.bottom - f.top);
    return static_cast<unsigned>(w >= h ? w : h);
}

int XControl::StepsFromParam(XParam* p) {
    return XParamBinding::StepsFromParam(p, StepCount());
}

float XControl::StepScale() {
    return model_.StepScale(StepCount(), IsShiftDown());
}

// ---- binding ----------------------------------------------------------------------------------

void XControl::SetParam(XParam* p) {
    // When Bind() answers false the shown value is left alone. Unbinding returns the control to
    // step 0; the value of a new parameter is taken in Attached() or ParamChanged().
    if (!model_.Binding().Bind(p, this, ShowParam())) return;
    if (!p) SetValue(0);
}

void XControl::SetDisableParam(XParam* p) {
    model_.Binding().BindDisable(p, this);
}

void XControl::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    model_.Configure(attrs, *this, *this);
}

void XControl::Attached() {
    const bool first = !WasAttached();
    XView::Attached();
    // The constructor may have set the application as target. Only a target that is still invalid
    // is replaced, and only after XView::Attached(), when there is a root view to name.
    XMessenger target = Messenger();
    // Attached: the root view is in its window's looper.
    if (!target.IsValid()) (void)SetTarget(RootView(), nullptr);
    // By default the step count depends on the frame, so the parameter's value is converted again
    // now that the control is in place.
    if (first && Param()) SetValue(StepsFromParam(Param()));
}

// ---- input ------------------------------------------------------------------------------------

void XControl::SetFocus(bool focus) {
    XView::SetFocus(focus);
    model_.PostSoftFocus();
}

bool XControl::MouseDown(const XPoint& p, int button) {
    if (!IsEnabled() || model_.InputDisabled()) return XView::MouseDown(p, button);
    if (button == 1) {
        // A left press with Control held resets the parameter; the press counts as handled with or
        // without it.
        if (IsControlDown()) model_.ResetParamToDefault();
        return true;
    }
    if (button == 2) return XView::MouseDown(p, 2);  // the context menu
    return true;
}

bool XControl::MouseWheel(const XPoint& p, int delta) {
    XParam* param = Param();
    if (!IsEnabled() || !param) return XView::MouseWheel(p, delta);
    // Steps the parameter, not the control's own value; the control then follows through
    // ParamChanged().
    param->StepBy(XControlModel::WheelSteps(delta, IsAltDown()), true);
    return true;
}

// ---- handler and invoker ----------------------------------------------------------------------

XResult XControl::Invoke(XMessage* m) {
    // The extra fields go into a local copy, so the invoker's stored message stays unchanged for
    // the next use.
    XMessage copy;
    // With several base classes the handler part may lie at another address than the control, so
    // the cast fixes which pointer receivers find in "source".
    if (!model_.InvokeMessage(m, Message(), static_cast<XHandler*>(this), kQtWindowField, TopLevelWidget(), copy))
        return kXErrFailed;
    return XInvoker::Invoke(&copy);
}

void XControl::MessageReceived(XMessage* message) {
    if (message && message->What() == kXMsgLabel) {
        SetLabelTranslated(message->GetString("label"));
        Invalidate();
        return;
    }
    XView::MessageReceived(message);
}

void XControl::Notify(int32 code, XParam* source, int32 userData) {
    // Quiet changes may arrive on any thread, so one that the model takes must not touch the view
    // here; the idle work does that later.
    if (!model_.TakeQuietChange(code, source, !IsHidden(), *this)) XView::Notify(code, source, userData);
}

void XControl::ParamChanged(int32 code, XParam* p, int32 userData) {
    // The model settles all steps before the first one runs, so SetParam() cannot alter the
    // decision midway. Binding comes before the value is taken, and passing on to the view comes
    // last.
    const XParamChangeSteps steps = model_.ParamChange(code, p, ShowParam(), !IsHidden());
    if (steps.bind) SetParam(p);
    if (steps.unbind) SetParam(nullptr);
    if (steps.takeValue) SetValue(StepsFromParam(p));
    if (steps.redrawForDisable) RedrawForDisable();
    if (steps.pass) XView::ParamChanged(code, p, userData);
}

void XControl::RedrawForDisable() {
    // A transparent control does not cover its background, so the parent must repaint the area.
    // Frame() is in the parent's coordinates.
    if (IsTransparent() && Parent())
        Parent()->InvalidateRect(Frame());
    else
        Invalidate();
}

void XControl::RefreshFromParam() {
    // Reads the parameter as it is now, so several quiet changes since the last idle period end in
    // one update with the latest value.
    SetValue(StepsFromParam(Param()));
}

void XControl::FlushPendingUpdates() {
    XPendingUpdate::FlushAll();
}

int32 XControl::PendingCount() {
    return XPendingUpdate::QueuedCount();
}
