// XControlModel: the toolkit-free state of a control in both editions, the operations of the
// control its template sequence calls, and what the control does with its parameters'
// notifications.
#pragma once

#include "core/XTypes.h"
#include "models/XParamBinding.h"

class XInvoker;
class XMessage;
class XParam;
class XPendingUpdate;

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

// What a control does with one of its parameters' notifications (XControlModel::ParamChange),
// in the order of the fields.
struct XParamChangeSteps {
    // Binds the notifying parameter (a rebind): the control's SetParam(p).
    bool bind = false;
    // Unbinds the control (its bound parameter goes away): the control's SetParam(nullptr).
    bool unbind = false;
    // Takes the bound parameter's value: SetValue(StepsFromParam(p)).
    bool takeValue = false;
    // Redraws the control after its disable parameter changed (a transparent control through
    // its parent).
    bool redrawForDisable = false;
    // Hands the notification on to the view's own handling.
    bool pass = false;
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

    // What the control does with a parameter's notification, given the view's show parameter
    // (which the view observes itself) and whether the control shows: a rebind binds p; p
    // going away is unbound (the bound one) and forgotten here (the disable one); a change
    // of the bound parameter takes its value, one of the disable parameter (with disable
    // values) redraws a showing control. The show parameter's changes and all the rest also
    // reach the view.
    XParamChangeSteps ParamChange(int32 code, XParam* p, XParam* showParam, bool showing);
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
