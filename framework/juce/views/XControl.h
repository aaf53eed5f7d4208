// XControl on JUCE: the interactive view, bound to a parameter.
//
// A control shows its bound parameter as a step position ("value", 0 to its step count),
// sends its invoker's message when used, is disabled by the style word "disabled" or
// while its disable parameter holds one of the disable values, and turns its parameter
// with the wheel. Quiet changes of the bound parameter only queue the control; the
// application's idle work refreshes every queued control at once (FlushPendingUpdates).
//
// GUI thread only, except Notify, which only queues the control.
#pragma once

#include "core/XInvoker.h"
#include "models/XControlModel.h"
#include "models/XParamBinding.h"
#include "juce/views/XView.h"

inline namespace juce_edition {

class XControl : public XView, public XInvoker, protected XPendingUpdate, protected XControlOperations {
public:
    XControl();
    ~XControl() override;

    // ---- own virtual operations ----
    void SetEnabled(bool enabled) override;
    virtual void SetValue(int32 value);
    virtual void StepBy(int32 steps);
    virtual int32 Value() { return model_.Value(); }
    // The frame's longer side in pixels.
    virtual uint32 StepCount();
    void SetParam(XParam* param) override;
    void SetDisableParam(XParam* param) override;
    virtual XParam* DisableParam() { return model_.Binding().DisableParam(); }
    virtual void AddDisableValue(int32 value) { model_.Binding().AddDisableValue(value); }
    virtual void ClearDisableValues() { model_.Binding().ClearDisableValues(); }
    virtual int32 StepsFromParam(XParam* param);
    // Parameter steps per control step: 1 without a parameter or while Shift is held.
    float StepScale();

    // ---- view overrides ----
    void Attached() override;
    void Configure(const XMessage& attrs) override;
    bool IsEnabled() override;
    XParam* Param() override { return model_.Binding().Param(); }
    bool MouseDown(const XPoint& p, int32 button) override;
    bool MouseWheel(const XPoint& p, int32 delta) override;
    void SetFocus(bool on) override;
    // A control hidden while its parameter changed was not queued: it takes the
    // parameter's value when it shows again.
    void Show() override;

    // ---- handler and invoker ----
    void MessageReceived(XMessage* message) override;
    void ParamChanged(int32 code, XParam* source, int32 userData) override;
    // Quiet changes of the bound parameter queue a visible control; every other
    // notification goes the usual way.
    void Notify(int32 code, XParam* source, int32 userData) override;
    // Sends a copy of message (or of the invoker's) with "source", "value" and "pView"
    // added; kXErrFailed without any message.
    XResult Invoke(XMessage* message = nullptr) override;

    // ---- non-virtual ----
    bool IsQueuedForUpdate() const { return IsQueued(); }
    int32 DrawnValue() const { return model_.DrawnValue(); }
    void SetDrawnValue(int32 v) { model_.SetDrawnValue(v); }
    bool IsTouchable() const { return model_.Touchable(); }
    bool HasSoftFocus() const { return model_.SoftFocus(); }
    bool IsInputDisabled() const { return model_.InputDisabled(); }
    bool IsOutputDisabled() const { return model_.OutputDisabled(); }
    float ParamStep() const { return model_.ParamDelta(); }
    bool IsDisabledByParam() const { return model_.Binding().IsDisabledByParam(); }

    // Refreshes every queued control from its parameter (the idle work, every 100 ms).
    static void FlushPendingUpdates();
    static int32 PendingCount();

protected:
    void RefreshFromParam() override;
    void SetTouchable(bool on) { model_.SetTouchable(on); }

private:
    // Redraws the control after its disable parameter changed (a transparent control through
    // its parent).
    void RedrawForDisable();

    XControlModel model_;
};

}  // namespace juce_edition
