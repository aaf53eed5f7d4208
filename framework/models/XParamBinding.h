// XParamBinding: how a control is bound to its parameters, in both toolkit editions.
//
// A control shows one parameter (the bound parameter) in its own steps and may be
// disabled by a second one (the disable parameter) while that parameter's value is one
// of the disable values. The binding keeps both pointers (not owned) and the disable
// values, and observes the parameters through the control's handler part.
//
// Steps: the control's value runs from 0 to its step count; the parameter's value maps
// onto it through the parameter's own steps (StepsFromParam). Stepping past either end
// wraps the way the controls expect (WrapStep).
//
// Quiet changes (which may come from any thread) do not reach the control at once: the
// control queues itself in the process-wide pending list (XPendingUpdate) and the GUI
// idle work brings every queued control up to date at once.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "core/XTypes.h"

class XHandler;
class XInvoker;
class XMessage;
class XParam;
class XPendingUpdate;

// The parameter a template or message names under name (the index-th value): a non-null
// pointer, else a non-empty path looked up with FindParam; null when neither finds one.
XParam* TemplateParam(const XMessage& attrs, const char* name, int32 index = 0);
// Calls fn for each comma-separated word (blanks trimmed, empty words skipped) of every
// "style" entry of attrs.
void ForEachTemplateStyleWord(const XMessage& attrs, const std::function<void(const char*)>& fn);
// Parameter steps per control step for a drag: 1 when the counts agree or the parameter
// has none; a one-step parameter counts as two.
float ControlStepScale(uint32 paramSteps, uint32 controlSteps);
// A tracking text view dragged by (dx, dy) pixels at scale parameter steps a pixel: moving up
// steps the parameter up; a view taller than wide also takes the sideways move while it
// moves up or down, which goes to stepControl (the control's own steps) without a parameter.
void StepTextDrag(XParam* param, float scale, int32 dx, int32 dy, bool tall,
                  const std::function<void(int32)>& stepControl);

// A control's style words in a template ("style", any case): "disabled", "notouch",
// "softfocus", "inputDisabled", "outputDisabled".
struct XControlStyle {
    bool disabled = false;
    bool noTouch = false;
    bool softFocus = false;
    bool inputDisabled = false;
    bool outputDisabled = false;
    static XControlStyle Read(const XMessage& attrs);
};
// A control's invoker from its template: "message" (a number: the message code, filled
// from the "messageArgs" text) sent to "target" (the looper's name, a backslash and the
// handler's name; the looper it names when no handler is found, else the application);
// "cmd", or when empty "command", makes the message 20000025 with "commandname".
void ReadInvokerAttributes(XInvoker& invoker, const XMessage& attrs);

class XParamBinding {
public:
    XParamBinding() = default;
    XParamBinding(const XParamBinding&) = delete;
    XParamBinding& operator=(const XParamBinding&) = delete;
    ~XParamBinding();

    XParam* Param() const { return param_; }
    XParam* DisableParam() const { return disableParam_; }

    // Binds p: false when it is bound already. The observer stops observing the old
    // parameter and observes the new one, unless it observes that one already (the
    // show parameter, observedAlready).
    bool Bind(XParam* p, XHandler* observer, XParam* observedAlready);
    // Binds the disable parameter: false when unchanged; else the disable values are
    // emptied.
    bool BindDisable(XParam* p, XHandler* observer);
    // Stops observing both parameters (the control goes away).
    void Release(XHandler* observer);
    // A parameter going away: forgets it as the disable parameter (the caller unbinds
    // the bound one itself).
    void ForgetDisable(XParam* p);

    void AddDisableValue(int32 v);
    void ClearDisableValues();
    // Null before the first disable value or ClearDisableValues.
    const std::vector<int32>* DisableValues() const { return disableValues_.get(); }
    // The disable parameter's value is one of the disable values.
    bool IsDisabledByParam() const;
    // The disable values of a template: "disableVals" as text, a comma-separated list of
    // decimal numbers (reading stops at the first item that is empty or not a 32-bit
    // number); when the text is missing or empty, the number "disableVals" (0 when
    // missing).
    void ReadDisableValues(const XMessage& attrs);

    // The control's position for p's value: stepCount × p's step index / p's step count,
    // truncated; 0 for a null parameter or one without steps.
    static int StepsFromParam(XParam* p, unsigned stepCount);
    // value + n held within 0..count: past the bottom count when count is below 2, else
    // 0; past the top 0 when count is below 2, else count.
    static int WrapStep(int value, int n, unsigned count);

private:
    XParam* param_ = nullptr;
    XParam* disableParam_ = nullptr;
    std::unique_ptr<std::vector<int32>> disableValues_;
};

// The operations of a control that its template sequence calls: the control's own virtual
// operations, which a widget may override.
class XControlOperations {
public:
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetParam(XParam* p) = 0;
    virtual void SetDisableParam(XParam* p) = 0;

protected:
    ~XControlOperations() = default;
};

// The view side of a control that its parameters' notifications reach: what the toolkit's
// view does.
class XControlViewSide {
public:
    // The value for p: SetValue(StepsFromParam(p)).
    virtual void TakeParamValue(XParam* p) = 0;
    // The view's show parameter, which the view observes itself.
    virtual XParam* ObservedShowParam() = 0;
    // The control shows (is not hidden).
    virtual bool ControlShowing() = 0;
    // Redraws the control after its disable parameter changed (a transparent control through
    // its parent).
    virtual void RedrawForDisable() = 0;
    // The view's own handling of a parameter notification.
    virtual void PassParamChange(int32 code, XParam* p, int32 userData) = 0;

protected:
    ~XControlViewSide() = default;
};

// The toolkit-free state of a control in both editions: the binding, the value in the
// control's steps and the value last drawn, the enabled flag and the template's style
// flags and parameter step.
class XControlModel {
public:
    XParamBinding& Binding() { return binding_; }
    const XParamBinding& Binding() const { return binding_; }

    // A control's template, after the view's own keys: the disable parameter ("disableparam",
    // then its disable values), the style words, the invoker's message and target,
    // "paramDelta", and last the bound parameter ("param"), each only where given.
    void Configure(const XMessage& attrs, XInvoker& invoker, XControlOperations& control);

    // A parameter's notification: a rebind binds p (control.SetParam); p going away is
    // unbound (the bound one) and forgotten (the disable one); a change of the bound
    // parameter takes its value, one of the disable parameter (with disable values) redraws
    // a showing control. The show parameter's changes and all the rest also reach the view.
    void ParamChanged(int32 code, XParam* p, int32 userData, XControlOperations& control, XControlViewSide& view);
    // A quiet change of the bound parameter (from any thread) queues a showing control
    // (pending); true when code and p were one, false for every other notification.
    bool TakeQuietChange(int32 code, XParam* p, bool showing, XPendingUpdate& pending) const;
    // The message a control sends: a copy of message (null: of own, the invoker's) with
    // "source", "value" and the edition's view entry added; false without any message.
    bool InvokeMessage(XMessage* message, XMessage* own, const void* source, const char* viewEntry, const void* view,
                       XMessage& out) const;
    // With the soft focus style, posts kXMsgSoftFocus ("pParam": the bound parameter) to the
    // application, logging a failure.
    void PostSoftFocus() const;
    // A click with Control held sets the bound parameter to its default (approved).
    void ResetParamToDefault() const;
    // The parameter steps of a wheel turn: 15 a notch, 2 with Alt, down for a negative delta.
    static int32 WheelSteps(int32 delta, bool alt);

    // ---- value ----
    int32 Value() const { return value_; }
    // Takes v as the value: true when the control must be redrawn, that is when v is new and
    // not the value drawn while the control shows; a hidden control counts it as drawn.
    bool TakeValue(int32 v, bool showing);
    int32 DrawnValue() const { return drawnValue_; }
    void SetDrawnValue(int32 v) { drawnValue_ = v; }
    // Parameter steps per control step: 1 without a parameter or while Shift is held.
    float StepScale(uint32 stepCount, bool shift) const;

    // ---- enabled state ----
    // Takes the flag: true when it changed.
    bool TakeEnabled(bool enabled);
    bool EnabledFlag() const { return enabled_; }
    // The flag, unless the disable parameter holds a disable value.
    bool IsEnabled() const { return !binding_.IsDisabledByParam() && enabled_; }

    // ---- style ----
    bool Touchable() const { return touchable_; }
    void SetTouchable(bool on) { touchable_ = on; }
    bool SoftFocus() const { return softFocus_; }
    bool InputDisabled() const { return inputDisabled_; }
    bool OutputDisabled() const { return outputDisabled_; }
    float ParamDelta() const { return paramDelta_; }
    void SetParamDelta(float d) { paramDelta_ = d; }

private:
    int32 drawnValue_ = 0;
    int32 value_ = 0;
    bool enabled_ = true;
    bool touchable_ = true;
    bool softFocus_ = false;
    float paramDelta_ = 1.0f;
    bool inputDisabled_ = false;
    bool outputDisabled_ = false;
    XParamBinding binding_;
};

// A control that can wait in the pending-update list.
class XPendingUpdate {
public:
    // Leaves the list (a control destroyed while queued is never refreshed).
    virtual ~XPendingUpdate();

    // Brings the control up to date from its parameter (GUI thread, from FlushAll).
    virtual void RefreshFromParam() = 0;

    bool IsQueued() const { return queued_.load(); }
    // Appends the control once; any thread.
    void Queue();
    // Takes the control out of the list.
    void Withdraw();

    // Takes the whole list, empties it and refreshes each control in order.
    static void FlushAll();
    static int32 QueuedCount();

private:
    std::atomic<bool> queued_{false};
};
