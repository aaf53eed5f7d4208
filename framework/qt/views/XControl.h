// XControl: the interactive view.
//
// A control is a view bound to a parameter whose value it shows and changes, with an
// invoker that sends a message when the control is used, an enabled state that a second
// parameter (the disable parameter) can override, and a position measured in steps. The
// control keeps its value in its own steps (by default one per pixel of its longer side);
// the parameter keeps its own units; the two are converted through step counts.
//
// Parameter changes made quietly (SetValueQuietly), which may come from any thread, are not
// applied at once: the control queues itself in the process-wide pending list and the GUI
// idle work brings it up to date (FlushPendingUpdates), at most once per idle period
// however often the parameter changed. Ordinary changes reach ParamChanged on the GUI
// thread at once.
//
// GUI thread only, except the quiet-change entry (Notify), which only queues the control.
#pragma once

#include <functional>
#include <vector>

#include "core/XInvoker.h"
#include "core/XTypes.h"
#include "models/XControlModel.h"
#include "models/XParamBinding.h"
#include "qt/views/XView.h"

class XParam;

// Like every view without a meta-object of its own, a control answers the class name "XView".
class XControl : public XView, public XInvoker, protected XPendingUpdate, protected XControlOperations {
public:
    XControl();
    ~XControl() override;

    // ---- XView overrides ----
    bool IsEnabled() override;
    XParam* Param() override { return model_.Binding().Param(); }
    void Attached() override;
    void SetFocus(bool focus) override;
    bool MouseDown(const XPoint& p, int button) override;
    bool MouseWheel(const XPoint& p, int delta) override;
    void Configure(const XMessage& attrs) override;

    // ---- virtual operations added by controls, in slot order ----
    void SetEnabled(bool enabled) override;
    virtual void SetValue(int v);
    virtual void StepBy(int n);
    virtual int Value() { return model_.Value(); }
    // The longer side of the frame in pixels.
    virtual unsigned StepCount();
    void SetParam(XParam* p) override;
    void SetDisableParam(XParam* p) override;
    virtual XParam* DisableParam() { return model_.Binding().DisableParam(); }
    virtual void AddDisableValue(int v);
    virtual void ClearDisableValues();
    // StepCount() * step of the parameter's value / the parameter's step count, truncated;
    // 0 for null and for a parameter without steps.
    virtual int StepsFromParam(XParam* p);

    // ---- handler and invoker ----
    void MessageReceived(XMessage* message) override;
    void ParamChanged(int32 code, XParam* source, int32 userData) override;
    // Quiet changes of the bound parameter queue the control; the rest goes the normal way.
    void Notify(int32 code, XParam* source, int32 userData) override;
    // Sends a copy of m (or of the invoker's message) with "source" (the control's handler
    // part), "value" and "pWidget" added; kXErrFailed without any message.
    XResult Invoke(XMessage* m = nullptr) override;

    // ---- non-virtual ----
    float ParamDelta() const { return model_.ParamDelta(); }
    void SetParamDelta(float d) { model_.SetParamDelta(d); }
    bool IsDisabledByParam() const;
    // The factor widgets multiply pixel movements by.
    float StepScale();
    bool EnabledFlag() const { return model_.EnabledFlag(); }
    int ShownValue() const { return model_.DrawnValue(); }
    void SetShownValue(int v) { model_.SetDrawnValue(v); }
    bool TapRequest() const { return model_.Touchable(); }
    void SetTapRequest(bool on) { model_.SetTouchable(on); }
    bool SoftFocus() const { return model_.SoftFocus(); }
    bool InputDisabled() const { return model_.InputDisabled(); }
    bool OutputDisabled() const { return model_.OutputDisabled(); }
    bool IsPending() const { return IsQueued(); }
    const std::vector<int32>* DisableValues() const { return model_.Binding().DisableValues(); }

    // Brings every queued control up to date from its parameter (the GUI idle work).
    static void FlushPendingUpdates();
    static int32 PendingCount();

protected:
    // Calls fn for each comma-separated word (blanks trimmed, empty words skipped) of every
    // "style" entry of attrs.
    static void ForEachStyleWord(const XMessage& attrs, const std::function<void(const char*)>& fn);

private:
    // SetValue (StepsFromParam) of the bound parameter: the pending list's refresh.
    void RefreshFromParam() override;
    // Redraws the control after its disable parameter changed (a transparent control through
    // its parent).
    void RedrawForDisable();

    XControlModel model_;
};
