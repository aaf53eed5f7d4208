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
